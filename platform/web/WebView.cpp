#include "platform/web/WebView.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/web/CorvaneSchemeHandler.h"
#include "platform/web/WebBridge.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebProfile.h"
#include "platform/web/WebSetup.h"
#include "platform/web/WebViewDelegate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebChannel>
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
    if (kind === 'post') bridge.post(a, b, token); else bridge.linkClicked(a, token);
  }
  Object.defineProperty(window, 'vellorance', { value: Object.freeze({
    token: token,
    post: function (name, value) {
      send('post', String(name), JSON.stringify(value === undefined ? null : value));
    }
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
    m_page = new WebPage(WebProfile::shared(), m_engineView);
    m_engineView->setPage(m_page);
    m_engineView->setContextMenuPolicy(Qt::NoContextMenu);
    m_page->setBackgroundColor(m_groundColor);
    m_page->scripts().insert(bootstrapScript());

    m_bridge = new WebBridge(m_engineView);
    m_channel = new QWebChannel(m_engineView);
    m_channel->registerObject(QStringLiteral("vellorance"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
    m_bridge->setReceiver(
        [this](const WebBridge::Call &call) { receiveFromPage(call.kind, call.name, call.token); });

    m_page->setDecision([this](const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame) {
        return decideNavigation(url, int(type), isMainFrame);
    });
    QObject::connect(
        m_page, &QWebEnginePage::loadingChanged, m_engineView, [this](const QWebEngineLoadingInfo &info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                m_loading = true;
                if (m_delegate)
                    m_delegate->webViewDidStartLoad(this);
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                m_loading = false;
                if (m_delegate)
                    m_delegate->webViewDidFinishLoad(this);
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
            case QWebEngineLoadingInfo::LoadFailedStatus:
                m_loading = false;
                if (m_delegate)
                    m_delegate->webViewDidFailLoad(this, info.errorString());
                break;
            }
        });
    QObject::connect(m_page, &QWebEnginePage::urlChanged, m_engineView, [this](const QUrl &url) {
        dropSitesBut(url.scheme() == QLatin1String("corvane") ? url.host() : QString());
    });
    setWidget(m_engineView);
}

WebView::~WebView()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_bridge->setReceiver(nullptr);
    m_page->setDecision(nullptr);
    QObject::disconnect(m_page, nullptr, m_engineView, nullptr);
    dropSitesBut(QString());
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
    runOrDefer([this, url] { m_page->load(url); });
}

void WebView::loadHtmlString(const QString &html, const QString &baseFile)
{
    const QString base = baseFile.isEmpty() ? QStringLiteral("/corvane-string/index.html") : baseFile;
    const QByteArray bytes = html.toUtf8();
    runOrDefer([this, base, bytes] {
        const QString token = WebProfile::schemeHandler()->addSite(base, bytes);
        loadSite(token, base);
    });
}

void WebView::loadFile(const QString &path)
{
    runOrDefer([this, path] {
        const QString token = WebProfile::schemeHandler()->addSite(path, QByteArray());
        loadSite(token, path);
    });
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

void WebView::receiveFromPage(const QString &kind, const QString &name, const QString &token)
{
    // Only the page we loaded, under its current token, speaks for us.
    if (!isOurPage() || token != m_page->url().host())
        return;
    if (kind == QLatin1String("link"))
        onLinkClicked(QUrl(name));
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
