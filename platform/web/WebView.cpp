#include "platform/web/WebView.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/MenuController.h"
#include "platform/web/CertificateExceptions.h"
#include "platform/web/CorvanePath.h"
#include "platform/web/CorvaneSchemeHandler.h"
#include "platform/web/GuardedWait.h"
#include "platform/web/WebCredentials.h"
#include "platform/web/WebDownload.h"
#include "platform/web/WebInputRouter.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebProfile.h"
#include "platform/web/WebRequestGuard.h"
#include "platform/web/WebScriptCall.h"
#include "platform/web/WebScrollProxy.h"
#include "platform/web/WebSetup.h"
#include "platform/web/WebViewDelegate.h"

#include <QAuthenticator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSslCertificate>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace ui {

namespace {

// Runs in the main frame of every page before its own scripts, and does its work only on our
// pages: the channel to WebBridge as `window.vellorance` (post(name, value) queues until the
// channel is up) and the link listener. The listener runs in the bubbling phase, so a page
// handler that prevents the default keeps the click to itself.
const char kBootstrap[] = R"JS(
(function () {
  if (location.protocol !== 'corvane:' || window.vellorance) return;
  var token = location.host, bridge = null, queue = [];
  function send(kind, a, b) {
    if (!bridge) { queue.push([kind, a, b]); return; }
    if (kind === 'post') bridge.post(a, b, token);
    else if (kind === 'mirror') bridge.mirror(a, b, token);
    else if (kind === 'applied') bridge.applied(a, token);
    else if (kind === 'editing') bridge.editing(a, token);
    else bridge.linkClicked(a, token);
  }
  function json(value) { return JSON.stringify(value === undefined ? null : value); }
  // The window's size and scroll offset are mirrored as they change, and before a setter is
  // acknowledged, so a read after a setter that scrolled sees where it scrolled to.
  var sent = {};
  function metric(name, value) {
    var text = json(value);
    if (sent[name] === text) return;
    sent[name] = text;
    send('mirror', name, text);
  }
  function metrics() {
    metric('windowSize', [window.innerWidth | 0, window.innerHeight | 0]);
    metric('scrollOffset', [window.pageXOffset | 0, window.pageYOffset | 0]);
  }
  // Whether typing goes into the page: an editable element (or a frame of the page showing one)
  // has the focus while the page itself has it. Focus moving between two editable elements
  // reports nothing, as the keyboard stays up.
  function editable(el) {
    if (!el) return false;
    if (el.isContentEditable) return true;
    var tag = el.tagName;
    if (tag === 'TEXTAREA') return !el.readOnly && !el.disabled;
    if (tag === 'INPUT')
      return !el.readOnly && !el.disabled && /^(text|search|email|url|tel|password|number)$/.test((el.type || 'text').toLowerCase());
    if (tag === 'IFRAME' || tag === 'FRAME') {
      try {
        var d = el.contentDocument;
        return !!d && (d.designMode === 'on' || editable(d.activeElement));
      } catch (e) { return false; }
    }
    return false;
  }
  var editing = false;
  function setEditing(on) {
    if (on === editing) return;
    editing = on;
    send('editing', on ? '1' : '0');
  }
  document.addEventListener('focusin', function (e) { setEditing(editable(e.target)); }, true);
  document.addEventListener('focusout', function (e) { if (!editable(e.relatedTarget)) setEditing(false); }, true);
  window.addEventListener('blur', function (e) { if (e.target === window) setEditing(false); });
  window.addEventListener('focus', function (e) { if (e.target === window) setEditing(editable(document.activeElement)); });
  window.addEventListener('resize', metrics);
  window.addEventListener('scroll', metrics, { passive: true });
  window.addEventListener('DOMContentLoaded', metrics);
  window.addEventListener('load', metrics);
  Object.defineProperty(window, 'vellorance', { value: Object.freeze({
    token: token,
    post: function (name) { send('post', String(name), json(Array.prototype.slice.call(arguments, 1))); },
    mirror: function (name, value) { send('mirror', String(name), json(value)); },
    applied: function (sequence) { metrics(); send('applied', String(sequence)); }
  }) });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.vellorance;
    var pending = queue; queue = [];
    pending.forEach(function (q) { send(q[0], q[1], q[2]); });
  });
  document.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (!a || (a.target && a.target !== '_self')) return;
    e.preventDefault();
    send('link', a.href);
  });
})();
)JS";

// Our measuring scripts run in their own world, so a page that redefines getSelection or the
// document's sizes cannot answer for them. Both work with the page's scripts turned off.
const char kSelectionRects[] = R"JS(
(function () {
  var s = window.getSelection(), out = [];
  if (!s || s.isCollapsed) return out;
  for (var i = 0; i < s.rangeCount; ++i) {
    var rs = s.getRangeAt(i).getClientRects();
    for (var j = 0; j < rs.length; ++j)
      if (rs[j].width > 0 && rs[j].height > 0) out.push([rs[j].left, rs[j].top, rs[j].width, rs[j].height]);
  }
  return out;
})()
)JS";

const char kPageWidths[] = R"JS(
(function () {
  var d = document.documentElement;
  if (!d) return [0, 0];
  return [Math.max(d.scrollWidth, document.body ? document.body.scrollWidth : 0), window.innerWidth];
})()
)JS";

constexpr qreal kMinimumFitZoom = 0.25; // the engine's own lower bound

QWebEngineScript bootstrapScript()
{
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelJs.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("vellorance-bootstrap"));
    script.setSourceCode(QString::fromUtf8(channelJs.readAll()) + QString::fromUtf8(kBootstrap));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

WebView::WebView(const QRectF &frame)
    : NativeWidgetView(frame)
{
    m_engineView = new QWebEngineView;
    // The page, its channel and the bridge are not children of the engine view: the view may be
    // deleted from inside a page message (a handler closing its pane), and they are then still
    // on the stack. They are deleted a turn later instead.
    m_page = new WebPage(WebProfile::shared(), nullptr);
    m_engineView->setPage(m_page);
    m_engineView->setContextMenuPolicy(Qt::NoContextMenu);
    m_page->setBackgroundColor(m_groundColor);
    m_page->scripts().insert(bootstrapScript());
    m_guard = new WebRequestGuard(m_page);
    m_page->setUrlRequestInterceptor(m_guard);
    // PDF files are books for our reader, never pages: the engine offers them as downloads.
    m_page->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    m_page->setDownloadHandler([this](const WebDownloadCandidate &candidate) {
        deliverLater([this, candidate] {
            if (m_delegate)
                m_delegate->webViewOffersDownload(this, candidate);
        });
    });

    m_bridge = new WebBridge;
    m_channel = new QWebChannel;
    m_channel->registerObject(QStringLiteral("vellorance"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
    // Page calls and load reports arrive inside the engine's own tasks, where a nested wait could
    // never be answered; they reach us a turn later, in order, so what they start may wait.
    m_bridge->setReceiver(
        [this](const WebBridge::Call &call) { deliverLater([this, call] { receiveFromPage(call); }); });

    m_page->setDecision([this](const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame) {
        return decideNavigation(url, int(type), isMainFrame);
    });
    QObject::connect(
        m_page, &QWebEnginePage::loadingChanged, m_engineView, [this](const QWebEngineLoadingInfo &info) {
            const QWebEngineLoadingInfo::LoadStatus status = info.status();
            m_loading = status == QWebEngineLoadingInfo::LoadStartedStatus;
            if (m_scalesPageToFit && status == QWebEngineLoadingInfo::LoadStartedStatus)
                m_page->setZoomFactor(1); // each page is measured at its own size
            if (status == QWebEngineLoadingInfo::LoadSucceededStatus) {
                fitPage();
                m_scrollProxy->pageLoaded();
            }
            if (m_loading)
                m_challengeAnswers.clear();
            const QString error = info.errorString();
            deliverLater([this, status, error] {
                if (!m_delegate)
                    return;
                if (status == QWebEngineLoadingInfo::LoadStartedStatus)
                    m_delegate->webViewDidStartLoad(this);
                else if (status == QWebEngineLoadingInfo::LoadSucceededStatus)
                    m_delegate->webViewDidFinishLoad(this);
                else
                    m_delegate->webViewDidFailLoad(this, error);
            });
        });
    QObject::connect(m_page, &QWebEnginePage::urlChanged, m_engineView, [this](const QUrl &url) {
        const QString token = url.scheme() == QLatin1String("corvane") ? url.host() : QString();
        if (token != m_mirrorToken)
            resetMirror(token);
        dropSitesBut(token);
    });
    QObject::connect(m_page, &QWebEnginePage::contentsSizeChanged, m_engineView, [this] { fitPage(); });
    m_scrollProxy = std::make_shared<WebScrollProxy>(m_page);
    m_scrollProxy->setViewportSize(frame.size());
    m_inputRouter = new WebInputRouter(this, m_engineView);
    QObject::connect(m_page, &QWebEnginePage::authenticationRequired, m_engineView,
        [this](const QUrl &url, QAuthenticator *authenticator) {
            answerChallenge(url, authenticator, QString());
        });
    QObject::connect(m_page, &QWebEnginePage::proxyAuthenticationRequired, m_engineView,
        [this](const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost) {
            answerChallenge(url, authenticator, proxyHost);
        });
    QObject::connect(m_page, &QWebEnginePage::certificateError, m_engineView,
        [this](const QWebEngineCertificateError &error) { onCertificateError(error); });
    // A zero timer, not a posted event: the engine's own work is posted, and a guarded wait run
    // from inside a posted event would not see what the engine posts meanwhile.
    m_deliveryTimer.setSingleShot(true);
    QObject::connect(&m_deliveryTimer, &QTimer::timeout, [this] { runDeliveries(); });
    setWidget(m_engineView);
}

WebView::~WebView()
{
    *m_alive = false;
    Keyboard::shared().editorEnded(this);
    delete m_inputRouter.data(); // its filters go with it
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_bridge->setReceiver(nullptr);
    m_page->setDecision(nullptr);
    m_page->setDownloadHandler(nullptr);
    if (m_engineView)
        QObject::disconnect(m_page, nullptr, m_engineView, nullptr);
    dropSitesBut(QString());
    finishMirrorWaits();
    for (auto &errors : m_pendingCertificates) {
        for (QWebEngineCertificateError &error : errors)
            error.rejectCertificate();
    }
    m_pendingCertificates.clear();
    m_page->triggerAction(QWebEnginePage::Stop);
    m_page->deleteLater();
    m_channel->deleteLater();
    m_bridge->deleteLater();
}

QWebEngineView *WebView::engineView() const
{
    return m_engineView;
}

void WebView::deliverLater(std::function<void()> fn)
{
    m_deliveries.push_back(std::move(fn));
    if (!m_deliveryTimer.isActive())
        m_deliveryTimer.start(0);
}

void WebView::runDeliveries()
{
    std::shared_ptr<bool> alive = m_alive;
    while (*alive && !m_deliveries.empty()) {
        std::function<void()> fn = std::move(m_deliveries.front());
        m_deliveries.pop_front();
        fn(); // may delete the view
    }
}

void WebView::runOrDefer(std::function<void()> fn)
{
    if (m_decisionDepth == 0) {
        fn();
        return;
    }
    // A load started while the engine waits for our answer would re-enter it; it runs a turn later.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "deferredLoad", QVariant(), 0, std::move(fn));
}

void WebView::loadRequest(const QUrl &url)
{
    runOrDefer([this, url] {
        restrict(std::nullopt);
        m_page->load(url);
    });
}

void WebView::loadHtmlString(const QString &html, const QString &baseFile)
{
    const QString base = baseFile.isEmpty() ? QStringLiteral("/corvane-string/index.html") : baseFile;
    const QByteArray bytes = html.toUtf8();
    runOrDefer([this, base, bytes] {
        restrict(std::nullopt);
        const QString token = WebProfile::schemeHandler()->addSite(base, bytes);
        loadSite(token, base);
    });
}

void WebView::loadFile(const QString &path)
{
    runOrDefer([this, path] {
        restrict(std::nullopt);
        const QString token = WebProfile::schemeHandler()->addSite(path, QByteArray());
        loadSite(token, path);
    });
}

void WebView::loadRestrictedHtml(const QString &html, const QString &baseFile,
    const WebRestriction &restriction, const RestrictedSite &site)
{
    const QString base = baseFile.isEmpty() ? QStringLiteral("/corvane-string/index.html") : baseFile;
    loadRestricted(html.toUtf8(), base, restriction, site);
}

void WebView::loadRestrictedFile(const QString &path, const WebRestriction &restriction)
{
    // Served as read here, with the policy in it: a file that cannot be read shows as empty.
    QFile file(path);
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("");
    loadRestricted(bytes, path, restriction);
}

void WebView::loadRestricted(const QByteArray &page, const QString &baseFile,
    const WebRestriction &restriction, const RestrictedSite &site)
{
    runOrDefer([this, page, baseFile, restriction, site] {
        restrict(restriction);
        const QByteArray type = site.html ? QByteArrayLiteral("text/html; charset=utf-8")
                                          : CorvanePath::mimeTypeForName(baseFile);
        const bool xml = type.contains("xhtml") || type.contains("/xml");
        const QByteArray prepared = restriction.preparedPage(page, WebRestriction::newNonce(), xml);
        const QString token = WebProfile::schemeHandler()->addSite(
            baseFile, prepared, site.servedRoot, site.html ? type : QByteArray());
        loadSite(token, baseFile);
    });
}

void WebView::restrict(const std::optional<WebRestriction> &restriction)
{
    m_guard->setRestriction(restriction);
    // Unrestricted loads get the profile's defaults back.
    QWebEngineSettings *settings = m_page->settings();
    for (QWebEngineSettings::WebAttribute a :
        { QWebEngineSettings::JavascriptEnabled, QWebEngineSettings::LocalContentCanAccessFileUrls,
            QWebEngineSettings::LocalContentCanAccessRemoteUrls })
        settings->resetAttribute(a);
    if (!restriction)
        return;
    settings->setAttribute(
        QWebEngineSettings::JavascriptEnabled, restriction->scripts == WebRestriction::Scripts::Bundled);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

void WebView::loadSite(const QString &token, const QString &baseFile)
{
    m_siteTokens.append(token);
    m_page->load(CorvaneSchemeHandler::siteUrl(token, baseFile));
}

void WebView::dropSitesBut(const QString &keep)
{
    for (qsizetype i = m_siteTokens.size() - 1; i >= 0; --i) {
        if (m_siteTokens[i] == keep)
            continue;
        // A site still loading (the newest token) is kept until it shows or is refused.
        if (!keep.isEmpty() && i == m_siteTokens.size() - 1 && m_loading)
            continue;
        if (WebProfile::schemeHandler())
            WebProfile::schemeHandler()->removeSite(m_siteTokens[i]);
        m_siteTokens.removeAt(i);
    }
}

void WebView::stopLoading()
{
    runOrDefer([this] { m_page->triggerAction(QWebEnginePage::Stop); });
}

void WebView::reload()
{
    runOrDefer([this] { m_page->triggerAction(QWebEnginePage::Reload); });
}

void WebView::goBack()
{
    runOrDefer([this] { m_page->triggerAction(QWebEnginePage::Back); });
}

void WebView::goForward()
{
    runOrDefer([this] { m_page->triggerAction(QWebEnginePage::Forward); });
}

bool WebView::canGoBack() const
{
    return m_page->history()->canGoBack();
}

bool WebView::canGoForward() const
{
    return m_page->history()->canGoForward();
}

QUrl WebView::url() const
{
    return m_page->url();
}

QString WebView::title() const
{
    return m_page->title();
}

QString WebView::loadToken() const
{
    return isOurPage() ? m_page->url().host() : QString();
}

bool WebView::isOurPage() const
{
    const QUrl current = m_page->url();
    return current.scheme() == QLatin1String("corvane") && m_siteTokens.contains(current.host());
}

std::unique_ptr<WebDownload> WebView::takeDownload(const WebDownloadCandidate &candidate) const
{
    auto download = std::make_unique<WebDownload>(candidate);
    download->setCookies(WebProfile::cookies());
    const QUrl &url = candidate.url;
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    for (const Answered &answered : m_answered) {
        if (!answered.space.proxy && answered.space.host == url.host().toLower()
            && answered.space.port == port && answered.space.scheme == url.scheme()) {
            download->setCredential(answered.credential.user, answered.credential.password);
            break;
        }
    }
    return download;
}

void WebView::answerChallenge(const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost)
{
    WebProtectionSpace space;
    space.proxy = !proxyHost.isEmpty();
    space.scheme = url.scheme();
    space.host = space.proxy ? proxyHost.toLower() : url.host().toLower();
    space.port = space.proxy ? -1 : url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    space.realm = authenticator->realm();
    const QString key = space.key();
    const int failures = m_challengeAnswers.value(key);

    std::optional<WebCredential> credential;
    if (failures == 0) {
        credential = WebCredentials::find(space);
    } else {
        WebCredentials::forgetForSession(space); // refused: the user is asked again
        m_answered.remove(key);
    }
    if (!credential && m_delegate) {
        std::shared_ptr<bool> alive = m_alive;
        ++m_decisionDepth; // loads the delegate starts run a turn later
        credential = m_delegate->webViewNeedsCredential(this, { space, failures });
        if (!*alive)
            return; // closed while asking: the engine cancels with the page
        --m_decisionDepth;
        if (credential)
            WebCredentials::keep(space, *credential);
    }
    if (!credential || credential->user.isEmpty()) {
        *authenticator = QAuthenticator(); // a null answer cancels the challenge
        return;
    }
    m_challengeAnswers.insert(key, failures + 1);
    m_answered.insert(key, { space, *credential });
    authenticator->setUser(credential->user);
    authenticator->setPassword(credential->password);
}

void WebView::onCertificateError(const QWebEngineCertificateError &error)
{
    const QUrl url = error.url();
    const QString host = url.host().toLower();
    const QList<QSslCertificate> chain = error.certificateChain();
    const QSslCertificate leaf = chain.value(0);
    const QByteArray fingerprint = CertificateExceptions::fingerprint(leaf);
    QWebEngineCertificateError held = error;
    if (CertificateExceptions::contains(host, fingerprint)) {
        held.acceptCertificate();
        return;
    }
    if (!error.isOverridable() || fingerprint.isEmpty() || !m_delegate) {
        held.rejectCertificate();
        return;
    }
    held.defer();
    const QString key = host + QLatin1Char('|') + QString::fromLatin1(fingerprint.toHex());
    const bool asking = m_pendingCertificates.contains(key);
    m_pendingCertificates[key].append(held);
    if (asking)
        return; // one question per host and certificate

    WebCertificateProblem problem;
    problem.host = host;
    problem.port = url.port(443);
    problem.description = error.description();
    problem.subject = leaf.subjectInfo(QSslCertificate::CommonName).join(QStringLiteral(", "));
    problem.issuer = leaf.issuerInfo(QSslCertificate::CommonName).join(QStringLiteral(", "));
    problem.fingerprint = fingerprint;
    // Asked a turn later: the engine's call is no place for the delegate's alert.
    deliverLater([this, problem, key] {
        if (!m_delegate) {
            settleCertificate(key, false);
            return;
        }
        std::shared_ptr<bool> alive = m_alive;
        auto answered = std::make_shared<bool>(false);
        m_delegate->webViewCertificateProblem(
            this, problem, [this, alive, answered, problem, key](bool trust) {
                if (!*alive || *answered)
                    return;
                *answered = true;
                if (trust)
                    CertificateExceptions::add(problem.host, problem.fingerprint);
                settleCertificate(key, trust);
            });
    });
}

void WebView::settleCertificate(const QString &key, bool trust)
{
    QList<QWebEngineCertificateError> errors = m_pendingCertificates.take(key);
    for (QWebEngineCertificateError &error : errors) {
        if (trust)
            error.acceptCertificate();
        else
            error.rejectCertificate();
    }
}

void WebView::setGroundColor(const QColor &color)
{
    if (color == m_groundColor)
        return;
    m_groundColor = color;
    m_page->setBackgroundColor(color);
}

QString WebView::selectedText() const
{
    return m_page->selectedText();
}

void WebView::setScalesPageToFit(bool on)
{
    if (on == m_scalesPageToFit)
        return;
    m_scalesPageToFit = on;
    m_page->setZoomFactor(1);
    m_fitWidth = -1;
    fitPage();
}

void WebView::pageSizeChanged()
{
    if (m_engineView)
        m_scrollProxy->setViewportSize(m_engineView->size());
    if (!m_scalesPageToFit || !m_engineView || m_engineView->width() == m_fitWidth)
        return;
    // A wider view may fit the page at a larger zoom: measure again from the page's own size.
    m_page->setZoomFactor(1);
    fitPage();
}

void WebView::fitPage()
{
    if (!m_scalesPageToFit)
        return;
    std::shared_ptr<bool> alive = m_alive;
    m_page->runJavaScript(QString::fromLatin1(kPageWidths), QWebEngineScript::ApplicationWorld,
        [this, alive](const QVariant &result) {
            if (!*alive || !m_scalesPageToFit || !m_engineView)
                return;
            const QVariantList widths = result.toList();
            if (widths.size() != 2)
                return;
            const qreal content = widths[0].toDouble(), inner = widths[1].toDouble();
            m_fitWidth = m_engineView->width();
            // The page fits once its content is no wider than the viewport; a page that fits is
            // left as it is (fluid pages always do).
            if (content <= inner + 0.5 || content <= 0 || inner <= 0)
                return;
            // The content's width in CSS pixels does not depend on the zoom (the viewport's does),
            // so the zoom follows from it and the widget's width alone, however stale `inner` is.
            const qreal zoom = qBound(kMinimumFitZoom, m_engineView->width() / content, 1.0);
            if (qAbs(zoom - m_page->zoomFactor()) > 0.001)
                m_page->setZoomFactor(zoom);
        });
}

void WebView::selectionRects(RectsResult done)
{
    std::shared_ptr<bool> alive = m_alive;
    m_page->runJavaScript(QString::fromLatin1(kSelectionRects), QWebEngineScript::ApplicationWorld,
        [this, alive, done = std::move(done)](const QVariant &result) {
            if (!*alive || !done)
                return;
            // CSS pixels of the viewport; the view's points are those times the zoom.
            const qreal zoom = m_page->zoomFactor();
            QList<QRectF> rects;
            for (const QVariant &v : result.toList()) {
                const QVariantList r = v.toList();
                if (r.size() == 4)
                    rects.append(QRectF(r[0].toDouble() * zoom, r[1].toDouble() * zoom,
                        r[2].toDouble() * zoom, r[3].toDouble() * zoom));
            }
            done(rects);
        });
}

QImage WebView::snapshot() const
{
    if (!m_engineView || !m_engineView->isVisible())
        return {};
    QImage image = m_engineView->grab().toImage();
    image.setDevicePixelRatio(m_engineView->devicePixelRatioF());
    return image;
}

void WebView::showOffScreen(const QSizeF &size, qreal scale)
{
    if (scale <= 0)
        scale = 1;
    setFrame(QRectF(QPointF(), size));
    QWebEngineView *w = m_engineView;
    if (!w)
        return;
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->resize((size * scale).toSize().expandedTo(QSize(1, 1)));
    w->show();
    // The page lays out at the size in points and draws at the scale.
    m_page->setZoomFactor(scale);
}

namespace {

// Counts two animation frames in the page's own world; the answer is polled, since the engine
// answers scripts at once and cannot wait for a frame.
const char kFramesStart[] = "(function () { window.__vlFrames = 0;"
                            " requestAnimationFrame(function () { requestAnimationFrame(function () {"
                            " window.__vlFrames = 2; }); }); })()";
// The frames, and where the page is scrolled to (CSS pixels).
const char kFramesDone[] = "[window.__vlFrames === 2, window.scrollX, window.scrollY]";

} // namespace

void WebView::whenFrameShown(std::function<void()> done)
{
    m_page->runJavaScript(QString::fromLatin1(kFramesStart), QWebEngineScript::ApplicationWorld);
    std::shared_ptr<bool> alive = m_alive;
    QTimer::singleShot(kFrameMs, [this, alive, done = std::move(done)]() mutable {
        if (*alive)
            pollFrames(1, std::move(done));
    });
}

void WebView::pollFrames(int polls, std::function<void()> done)
{
    std::shared_ptr<bool> alive = m_alive;
    m_page->runJavaScript(QString::fromLatin1(kFramesDone), QWebEngineScript::ApplicationWorld,
        [this, alive, polls, done = std::move(done)](const QVariant &v) mutable {
            if (!*alive)
                return;
            // The engine reports the scroll position of the last frame it handed over; a grab
            // shows that frame. Until it matches the page's own position, a grab would show the
            // page before its last scroll, however many grabs agree.
            const QVariantList answer = v.toList();
            bool shown = false;
            if (answer.size() == 3 && answer[0].toBool()) {
                const QPointF at(answer[1].toReal(), answer[2].toReal());
                const QPointF engine = m_page->scrollPosition();
                auto near = [](const QPointF &a, const QPointF &b) {
                    return qAbs(a.x() - b.x()) < 1 && qAbs(a.y() - b.y()) < 1;
                };
                shown = near(engine, at) || near(engine, at * m_page->zoomFactor());
            }
            if (shown || polls * kFrameMs >= kFrameWaitMs) {
                done();
                return;
            }
            QTimer::singleShot(kFrameMs, [this, alive, polls, done = std::move(done)]() mutable {
                if (*alive)
                    pollFrames(polls + 1, std::move(done));
            });
        });
}

void WebView::settledPicture(const QRectF &rect, const QSize &size, PictureResult done)
{
    std::shared_ptr<bool> alive = m_alive;
    whenFrameShown([this, alive, rect, size, done = std::move(done)]() mutable {
        grabUntilSettled(QImage(), 0, rect, size, std::move(done));
    });
}

void WebView::grabUntilSettled(
    QImage last, int grabs, const QRectF &rect, const QSize &size, PictureResult done)
{
    const QImage shot = snapshot();
    ++grabs;
    const bool agrees = !last.isNull() && shot == last;
    if (!agrees && grabs < kMaxGrabs) {
        std::shared_ptr<bool> alive = m_alive;
        QTimer::singleShot(
            kFrameMs, [this, alive, shot, grabs, rect, size, done = std::move(done)]() mutable {
                if (*alive)
                    grabUntilSettled(shot, grabs, rect, size, std::move(done));
            });
        return;
    }
    if (shot.isNull() || (rect.isEmpty() && size.isEmpty())) {
        done(shot);
        return;
    }
    // View points to the grab's pixels (the widget may be larger than the view: a render's scale).
    const QRectF whole = bounds().isEmpty() ? QRectF(QPointF(), shot.deviceIndependentSize()) : bounds();
    const QRectF area = rect.isEmpty() ? whole : rect;
    const qreal sx = shot.width() / whole.width();
    const qreal sy = shot.height() / whole.height();
    QImage part = shot.copy(QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy)
                                .toAlignedRect()
                                .intersected(shot.rect()));
    part.setDevicePixelRatio(1);
    if (!size.isEmpty() && part.size() != size)
        part = part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else if (size.isEmpty())
        part.setDevicePixelRatio(shot.devicePixelRatio());
    done(part);
}

void WebView::createPdf(const QPageLayout &layout, PdfResult done)
{
    std::shared_ptr<bool> alive = m_alive;
    m_page->printToPdf(
        [alive, done = std::move(done)](const QByteArray &pdf) {
            if (*alive && done)
                done(pdf);
        },
        layout);
}

void WebView::touchesBegan(const TouchSet &, Event &) { }

void WebView::touchesMoved(const TouchSet &, Event &) { }

void WebView::touchesEnded(const TouchSet &, Event &) { }

void WebView::touchesCancelled(const TouchSet &, Event &)
{
    if (m_inputRouter)
        m_inputRouter->touchesCancelled();
}

ScrollView *WebView::innerScrollView() const
{
    return m_scrollProxy.get();
}

bool WebView::scrollWheel(Event &event)
{
    return m_scrollProxy->scrollWheel(event) || NativeWidgetView::scrollWheel(event);
}

namespace {

// The page updates its selection as it handles the release, which may come after the answer to a
// question asked at once: no selection yet is asked again a frame or two later, `retries` times.
void askSelectionBox(WebView *view, const std::weak_ptr<bool> &alive, int retries,
    const std::function<void(const QRectF &box)> &found)
{
    view->selectionRects([view, alive, retries, found](const QList<QRectF> &rects) {
        if (rects.isEmpty()) {
            if (retries > 0) {
                QTimer::singleShot(2 * WebView::kFrameMs, [view, alive, retries, found] {
                    if (const std::shared_ptr<bool> live = alive.lock(); live && *live)
                        askSelectionBox(view, alive, retries - 1, found);
                });
            }
            return;
        }
        QRectF box;
        for (const QRectF &r : rects)
            box = box.united(r);
        found(box);
    });
}

} // namespace

void WebView::selectionMayHaveEnded()
{
    askSelectionBox(this, m_alive, 3, [this](const QRectF &box) { menuWillShow(box); });
}

void WebView::menuWillShow(const QRectF &target)
{
    if (m_delegate && !m_delegate->webViewMenuWillShow(this, target))
        return;
    if (!window())
        return;
    MenuController &menu = MenuController::shared();
    menu.setTargetRect(target, this);
    menu.setMenuVisible(true);
}

bool WebView::isActionLink(const QUrl &url) const
{
    return (url.scheme() == QLatin1String("corvane") && url.host() == CorvaneSchemeHandler::actionHost())
        || url.scheme() == QLatin1String(WebSetup::actionScheme());
}

bool WebView::askDelegate(const QUrl &url, WebNavigationType type)
{
    if (!m_delegate)
        return !isActionLink(url);
    ++m_decisionDepth;
    const bool allowed = m_delegate->webViewShouldStartLoad(this, url, type);
    --m_decisionDepth;
    return allowed && !isActionLink(url);
}

bool WebView::decideNavigation(const QUrl &url, int engineType, bool isMainFrame)
{
    if (!isMainFrame)
        return !isActionLink(url);
    if (!m_decidedUrl.isEmpty() && url == m_decidedUrl) {
        m_decidedUrl.clear();
        return true; // asked already, as the listener's click
    }
    m_decidedUrl.clear();
    WebNavigationType type = WebNavigationType::Other;
    switch (QWebEnginePage::NavigationType(engineType)) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        // Without scripts only a person can follow a link; with them the engine cannot tell a
        // click from `location = ...`, and on our pages real clicks come through the listener.
        type = m_page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled)
            ? WebNavigationType::Other
            : WebNavigationType::LinkClicked;
        break;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        type = WebNavigationType::FormSubmitted;
        break;
    case QWebEnginePage::NavigationTypeBackForward:
        type = WebNavigationType::BackForward;
        break;
    case QWebEnginePage::NavigationTypeReload:
        type = WebNavigationType::Reload;
        break;
    default:
        type = WebNavigationType::Other;
        break;
    }
    const bool allowed = askDelegate(url, type);
    if (!allowed && url.scheme() == QLatin1String("corvane") && !m_siteTokens.isEmpty()
        && m_siteTokens.last() == url.host() && url.host() != m_page->url().host()) {
        WebProfile::schemeHandler()->removeSite(url.host()); // the refused load's site
        m_siteTokens.removeLast();
    }
    return allowed;
}

void WebView::receiveFromPage(const WebBridge::Call &call)
{
    // Only the page we loaded, under its current token, speaks for us.
    if (!isOurPage() || call.token != m_page->url().host() || call.token != m_mirrorToken)
        return;
    if (call.kind == QLatin1String("link")) {
        onLinkClicked(QUrl(call.name));
    } else if (call.kind == QLatin1String("mirror")) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + call.json.toUtf8() + "]");
        if (doc.isArray() && doc.array().size() == 1)
            m_mirror.insert(call.name, doc.array().at(0));
    } else if (call.kind == QLatin1String("applied")) {
        bool ok = false;
        const quint64 sequence = call.name.toULongLong(&ok);
        if (ok)
            acknowledgeSetter(sequence);
    } else if (call.kind == QLatin1String("post")) {
        deliverMessage(call.name, call.json);
    } else if (call.kind == QLatin1String("editing")) {
        setEditing(call.name == QLatin1String("1"));
    }
}

void WebView::deliverMessage(const QString &name, const QString &json)
{
    const auto declared = m_messages.constFind(name);
    if (declared == m_messages.constEnd())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray())
        return;
    const QJsonArray args = doc.array();
    if (args.size() != declared->types.size())
        return;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i).type() != declared->types.at(i))
            return;
    }
    const MessageHandler handler = declared->handler; // the handler may redeclare or delete us
    handler(args);
}

void WebView::declareMessage(
    const QString &name, const QList<QJsonValue::Type> &types, MessageHandler handler)
{
    if (handler)
        m_messages.insert(name, { types, std::move(handler) });
    else
        m_messages.remove(name);
}

void WebView::setEditing(bool editing)
{
    // Typed into like a native editor, so observers of the keyboard see the same notices.
    if (editing && window())
        Keyboard::shared().editorBegan(this);
    else
        Keyboard::shared().editorEnded(this);
}

void WebView::didMoveToWindow()
{
    NativeWidgetView::didMoveToWindow();
    if (!window())
        setEditing(false); // out of sight, nothing is typed into it
}

void WebView::resetMirror(const QString &token)
{
    setEditing(false); // the document that had the focus is gone
    m_mirrorToken = token;
    m_mirror.clear();
    // Setters sent to the old page will never be acknowledged by the new one.
    m_appliedSequence = m_setterSequence;
    finishMirrorWaits();
}

void WebView::finishMirrorWaits()
{
    auto waits = std::move(m_mirrorWaits);
    m_mirrorWaits.clear();
    for (auto &finish : waits)
        finish(QString());
}

void WebView::call(const QString &function, const QJsonArray &args, ScriptResult done)
{
    runScript(WebScriptCall::script(function, args), function, std::move(done));
}

void WebView::callSetter(const QString &function, const QJsonArray &args)
{
    if (!WebScriptCall::isFunctionName(function))
        return;
    const quint64 sequence = ++m_setterSequence;
    std::shared_ptr<bool> alive = m_alive;
    // A setter that did not run (a page without it, or running no scripts) is never acknowledged:
    // its failure stands for the acknowledgement, so no read waits for it in vain.
    m_page->runJavaScript(WebScriptCall::setterScript(function, args, sequence),
        [this, alive, sequence](const QVariant &result) {
            if (*alive && !result.isValid())
                acknowledgeSetter(sequence);
        });
}

void WebView::acknowledgeSetter(quint64 sequence)
{
    if (sequence > m_appliedSequence && sequence <= m_setterSequence)
        m_appliedSequence = sequence;
    if (m_appliedSequence >= m_setterSequence)
        finishMirrorWaits();
}

void WebView::runScript(const QString &script, const QString &function, ScriptResult done)
{
    if (script.isEmpty()) {
        qWarning("web view: not a function name: %s", qPrintable(function.left(80)));
        if (done)
            done(QString());
        return;
    }
    std::shared_ptr<bool> alive = m_alive;
    m_page->runJavaScript(script, [alive, done = std::move(done)](const QVariant &result) {
        if (done && *alive)
            done(result.toString());
    });
}

QString WebView::callAndWait(const QString &function, const QJsonArray &args, int timeoutMs)
{
    return GuardedWait::run(
        function, timeoutMs, [&](GuardedWait::Finish finish) { call(function, args, std::move(finish)); });
}

QJsonValue WebView::mirrorValue(const QString &name)
{
    if (m_appliedSequence < m_setterSequence) {
        std::shared_ptr<bool> alive = m_alive;
        GuardedWait::run(QStringLiteral("mirror ") + name, GuardedWait::kDefaultTimeoutMs,
            [this](GuardedWait::Finish finish) { m_mirrorWaits.push_back(std::move(finish)); });
        if (!*alive)
            return {}; // deleted by an event the wait ran
    }
    return m_mirror.value(name);
}

QSize WebView::windowSize()
{
    const QJsonArray mirrored = mirrorValue(QStringLiteral("windowSize")).toArray();
    if (mirrored.size() == 2)
        return { mirrored[0].toInt(), mirrored[1].toInt() };
    // Pages that do not mirror (network pages, our pages before their first post): the engine's
    // viewport in CSS pixels.
    if (m_page->url().isEmpty() || !m_engineView)
        return { 0, 0 };
    const qreal zoom = m_page->zoomFactor() > 0 ? m_page->zoomFactor() : 1;
    return { int(m_engineView->width() / zoom), int(m_engineView->height() / zoom) };
}

QPoint WebView::scrollOffset()
{
    const QJsonArray mirrored = mirrorValue(QStringLiteral("scrollOffset")).toArray();
    if (mirrored.size() == 2)
        return { mirrored[0].toInt(), mirrored[1].toInt() };
    // The engine reports the position in view points; the page's offsets are CSS pixels.
    const qreal zoom = m_page->zoomFactor() > 0 ? m_page->zoomFactor() : 1;
    const QPointF position = m_page->scrollPosition() / zoom;
    return { int(position.x()), int(position.y()) };
}

void WebView::onLinkClicked(const QUrl &url)
{
    if (!url.isValid())
        return;
    if (!askDelegate(url, WebNavigationType::LinkClicked))
        return;
    const QUrl current = m_page->url();
    if (url.adjusted(QUrl::RemoveFragment) == current.adjusted(QUrl::RemoveFragment) && url.hasFragment()) {
        // The same document: only the position changes, the page stays.
        const QString fragment
            = QString::fromUtf8(QJsonDocument(QJsonArray { url.fragment() }).toJson(QJsonDocument::Compact));
        m_page->runJavaScript(QStringLiteral("location.hash = %1[0];").arg(fragment));
        return;
    }
    runOrDefer([this, url] {
        m_decidedUrl = url;
        m_page->load(url);
    });
}

} // namespace ui
