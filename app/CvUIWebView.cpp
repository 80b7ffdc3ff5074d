/*
 * Runs the library's home web view: it acts on the links of the generated pages, follows the state
 * of device sharing, shows load progress and starts book downloads. Navigation passes through
 * webViewShouldStartLoad(), which turns book and friend links into notifications, loads generated
 * pages for the index links and registers outside pages with the request protocol. Sharing
 * notifications update the peer address and the service list, then ask for a refresh; the friends
 * page and the friend links read that same state. A download is stored first and run later from
 * the main queue, so it checks that the view still exists. Load progress and prompts share one
 * display, and each new one replaces the last.
 */
#include "app/CvUIWebView.h"

#include "app/AppNotifications.h"
#include "app/HomePageBuilder.h"
#include "base/Localized.h"
#include "epub/WebBookDownload.h"
#include "library/BookCover.h"
#include "library/LibraryNotifications.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/ScreenSaverInhibitor.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/Window.h"
#include "reader/ReaderNotifications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcHome, "vellorance.home")

const QString kActionBase = QStringLiteral("corvane://corvane/");
// These strings are built from kActionBase when the program starts, so they must stay below it:
// initialisation within one source file follows the order of definition.
const QString kBookPrefix = kActionBase + QStringLiteral("book/");
const QString kFriendPrefix = kActionBase + QStringLiteral("friend/");
const QString kFriendsIndex = kActionBase + QStringLiteral("friendsindex");
const QString kHomeIndex = kActionBase + QStringLiteral("homeindex");
const QString kBooksView = kActionBase + QStringLiteral("booksview");

} // namespace

CvUIWebView::CvUIWebView(const QRectF &frame)
    : ui::WebView(frame)
    , m_navigationURL(QUrl())
{
    setDelegate(this);
    TKAURLProtocol::registerProtocol();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // Callbacks hold this weak pointer next to `this` and do nothing once it has expired, so a
    // late call does not touch a destroyed view.
    const std::weak_ptr<bool> alive = m_alive;
    const auto observe = [&](const QString &name, void (CvUIWebView::*handler)(const fnd::Notification &)) {
        // The returned ids are kept because the destructor needs them to remove the handlers.
        m_observers.push_back(
            center.addHandler(name, nullptr, [this, alive, handler](const fnd::Notification &n) {
                if (alive.lock())
                    (this->*handler)(n);
            }));
    };
    observe(notif::kBonjourConnectionOpen, &CvUIWebView::BonjourConnectionOpen);
    observe(notif::kBonjourConnectionClose, &CvUIWebView::BonjourConnectionClose);
    observe(notif::kBonjourServicesUpdate, &CvUIWebView::BonjourServicesUpdate);
    observe(notif::kRefreshBookThumbmails, &CvUIWebView::RefreshBookThumbmails);
}

CvUIWebView::~CvUIWebView()
{
    *m_alive = false;
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    for (quint64 id : m_observers)
        center.removeObserverById(id);
    if (m_hud)
        m_hud->removeFromSuperview();
    // The last outside page is still registered with this view, so it is taken out before the
    // protocol itself is unregistered.
    if (!m_mainRequest.isEmpty())
        TKAURLProtocol::removePage(m_mainRequest);
    TKAURLProtocol::unregisterProtocol();
    setDelegate(nullptr);
}

QRectF CvUIWebView::widgetRect() const
{
    const qreal border = layer()->borderWidth();
    // The area inside the border: with a border of 2, bounds of 100 by 50 at the origin become 96
    // by 46 at (2, 2).
    return bounds().adjusted(border, border, -border, -border);
}

// ---- Sharing ------------------------------------------------------------------------------------

void CvUIWebView::postRefresh()
{
    // A hidden view asks for no refresh, but its handlers have already stored the new address or
    // services by then, so the next page built uses them.
    if (!isHidden())
        fnd::NotificationCenter::defaultCenter().post(
            notif::kRefreshHomeWebView, static_cast<const void *>(this));
}

void CvUIWebView::BonjourConnectionOpen(const fnd::Notification &n)
{
    m_friendsIP = n.value(QStringLiteral("IP")).toString();
    postRefresh();
}

void CvUIWebView::BonjourConnectionClose(const fnd::Notification &)
{
    m_friendsIP.clear();
    postRefresh();
}

void CvUIWebView::BonjourServicesUpdate(const fnd::Notification &n)
{
    m_services = n.value(QStringLiteral("services")).toList();
    postRefresh();
}

// New covers arrive after the library pass that found their books has already refreshed the page.
void CvUIWebView::RefreshBookThumbmails(const fnd::Notification &)
{
    postRefresh();
}

// ---- Link dispatch ------------------------------------------------------------------------------

bool CvUIWebView::isOwnClick(ui::WebNavigationType type) const
{
    // Both conditions are needed: a link click, and a page loaded with a token. Without them a
    // book or friend link is swallowed and has no effect.
    return type == ui::WebNavigationType::LinkClicked && !loadToken().isEmpty();
}

bool CvUIWebView::webViewShouldStartLoad(ui::WebView *, const QUrl &url, ui::WebNavigationType type)
{
    // The prefix tests below compare against the fully encoded form, so what follows a prefix may
    // still hold percent escapes.
    const QString address = url.toString(QUrl::FullyEncoded);
    // 1. Paths and queries may carry personal data: the scheme and host are enough to follow a
    //    session.
    qCInfo(lcHome).noquote() << QStringLiteral("URL:%1://%2").arg(url.scheme(), url.host());
    // 2.
    if (!address.startsWith(kActionBase)) {
        // A corvane address outside the action base is let through without being registered as an
        // outside page.
        if (url.scheme() != QLatin1String("corvane")) {
            // Outside pages go through the request protocol; our generated pages need none.
            if (!m_mainRequest.isEmpty())
                TKAURLProtocol::removePage(m_mainRequest);
            // Only one outside page is registered at a time: the previous one is removed above
            // before its address is overwritten here, as it could not be found for removal
            // afterwards.
            m_mainRequest = url;
            TKAURLProtocol::addPage(this, this, m_mainRequest);
        }
        return true;
    }
    // 3.
    if (address.startsWith(kBookPrefix)) {
        if (isOwnClick(type)) {
            fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookByInfo,
                static_cast<const void *>(this),
                { { QStringLiteral("bookmd5"), address.mid(kBookPrefix.size()) },
                    { QStringLiteral("clearhis"), false } });
        }
        return false;
    }
    // 4.
    if (address.startsWith(kFriendPrefix)) {
        bool ok = false;
        // The text after the prefix is a position in m_services. "friend/2" gives 2, while
        // "friend/x" leaves ok false and connects to nothing.
        const int index = QUrl::fromPercentEncoding(address.mid(kFriendPrefix.size()).toUtf8()).toInt(&ok);
        // The list may have shrunk since the page was built, so the index is checked against the
        // current one: with three services, 0 to 2 are accepted and 3 is ignored.
        if (isOwnClick(type) && ok && index >= 0 && index < m_services.size()) {
            fnd::NotificationCenter::defaultCenter().post(notif::kConnectToBonjourService,
                static_cast<const void *>(this), { { QStringLiteral("service"), m_services[index] } });
        }
        return false;
    }
    // 5.
    if (address == kFriendsIndex) {
        openFriendsPage();
    } else if (address == kHomeIndex) {
        loadHtmlString(
            HomePageBuilder::homePage(), HomePageBuilder::baseFile(QStringLiteral("corvane_home.html")));
    } else if (address == kBooksView) {
        loadHtmlString(
            HomePageBuilder::booksPage(), HomePageBuilder::baseFile(QStringLiteral("booksview.html")));
    }
    // Only the index links and unrecognised actions get here, as book and friend links have
    // returned. The corvane address is what is remembered and announced, even when the friends
    // link has opened a peer's page over http.
    m_navigationURL = url;
    fnd::NotificationCenter::defaultCenter().post(
        notif::kSetHomeWebViewURL, static_cast<const void *>(this), { { QStringLiteral("URL"), url } });
    return true;
}

void CvUIWebView::openFriendsPage()
{
    // Only an address literal goes into the URL: a name would let the peer choose any host (or
    // smuggle a path) through the sharing handshake.
    const QHostAddress peer(m_friendsIP);
    if (!m_friendsIP.isEmpty() && !peer.isNull()) {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(peer.toString());
        url.setPort(kFriendPort);
        url.setPath(QStringLiteral("/corvane_home.html"));
        loadRequest(url);
        return;
    }
    loadHtmlString(HomePageBuilder::friendsPage(m_services),
        HomePageBuilder::baseFile(QStringLiteral("friendsindex.html")));
}

QString CvUIWebView::getBookListString(const QList<std::shared_ptr<CvBook>> &books, int offset, int maxCnt)
{
    return HomePageBuilder::getBookListString(books, offset, maxCnt);
}

QString CvUIWebView::getBookFile(const std::shared_ptr<CvBook> &book)
{
    return BookCover::getBookFile(book);
}

// ---- Progress display ---------------------------------------------------------------------------

void CvUIWebView::hideDisplay(bool animated)
{
    if (!m_hud)
        return;
    // Moving the pointer out leaves m_hud empty at once, so a new display can be set up while the
    // old one is still fading.
    std::shared_ptr<ui::ProgressHud> hud = std::move(m_hud);
    // The handler is set before hide() so that it is in place however soon the hiding ends; it
    // takes the view out of its parent.
    hud->setWasHiddenHandler([](ui::ProgressHud &h) { h.removeFromSuperview(); });
    hud->hide(animated);
}

void CvUIWebView::webViewDidStartLoad(ui::WebView *)
{
    // A load can start while an earlier display is still up, so that one goes without animation
    // before the new one is added.
    hideDisplay(false);
    m_hud = std::make_shared<ui::ProgressHud>(this);
    m_hud->setUserInteractionEnabled(false);
    addSubview(m_hud);
    m_hud->show(true);
}

void CvUIWebView::webViewDidFinishLoad(ui::WebView *)
{
    hideDisplay(true);
    // The pending prompt is emptied as it is taken, so it shows once and not after every later
    // load. A failed load does not use it up.
    if (!m_loadedPrompt.isEmpty())
        showPrompt(std::exchange(m_loadedPrompt, QString()));
}

void CvUIWebView::webViewDidFailLoad(ui::WebView *, const QString &)
{
    hideDisplay(true);
}

void CvUIWebView::showPrompt(const QString &text)
{
    hideDisplay(false);
    m_hud = std::make_shared<ui::ProgressHud>(this);
    m_hud->setMode(ui::ProgressHud::Mode::Text);
    m_hud->setLabelText(text);
    const QRectF b = bounds();
    // The prompt is placed in the upper half of the view: bounds of 400 by 600 give it a height of
    // 300.
    m_hud->setFrame(QRectF(b.x(), b.y(), b.width(), b.height() / 2));
    m_hud->setUserInteractionEnabled(false);
    addSubview(m_hud);
    m_hud->show(true);
    m_hud->setWasHiddenHandler([](ui::ProgressHud &h) { h.removeFromSuperview(); });
    // The prompt hides itself after kPromptSeconds, but m_hud keeps pointing to it until the next
    // hideDisplay() call.
    m_hud->hide(true, kPromptSeconds);
}

// ---- Downloads ----------------------------------------------------------------------------------

void CvUIWebView::webViewOffersDownload(ui::WebView *, const ui::WebDownloadCandidate &candidate)
{
    presentDownloadDialog(candidate);
}

bool CvUIWebView::presentDownloadDialog(const ui::WebDownloadCandidate &candidate)
{
    // Types the view can display are left to load as pages, and false tells the caller that no
    // download was started.
    if (WebBookDownload::isShownType(candidate.mimeType))
        return false;
    m_download = candidate;
    const std::weak_ptr<bool> alive = m_alive;
    // The download is queued, not run here, so that this load is stopped first. The view may be
    // gone by the time the queue reaches it, hence the check.
    fnd::MainThread::async([this, alive] {
        if (alive.lock())
            DoDownload();
    });
    stopLoading();
    return true;
}

bool CvUIWebView::willDownloadFile(const QString &bookmd5)
{
    // Without an observer every download is allowed; otherwise the observer decides by the book's
    // checksum.
    return !m_observer || m_observer->webViewWillDownloadFile(*this, bookmd5);
}

void CvUIWebView::DoDownload()
{
    if (!m_download)
        return;
    // Taking the candidate empties m_download, so each one runs at most once. If two offers arrive
    // before the queue runs, the later replaces the earlier and the second queued call finds
    // nothing to do.
    const ui::WebDownloadCandidate candidate = *std::exchange(m_download, std::nullopt);
    if (!WebBookDownload::isBookName(candidate.safeName))
        return;
    const std::weak_ptr<bool> alive = m_alive;
    // The inhibitor works by its lifetime: it has to stay a named local so that it lasts until
    // this method returns.
    const services::ScreenSaverInhibitor awake(QStringLiteral("Downloading a book"));
    WebBookDownload download(*this, candidate);
    download.setDelegate(this);
    const WebBookDownload::Outcome outcome = download.run();
    // The view can be destroyed while run() is working, so no member may be used after it until
    // this check has passed.
    if (!alive.lock())
        return;
    switch (outcome.result) {
    case WebBookDownload::Result::Placed:
        if (m_observer)
            m_observer->webViewDownloadOK(*this, outcome.md5);
        break;
    case WebBookDownload::Result::Refused: // the observer tells the user itself
    case WebBookDownload::Result::NotABook:
        break;
    case WebBookDownload::Result::Failed:
    case WebBookDownload::Result::Busy:
        showAlert(localized("CannotDownload"));
        break;
    }
}

void CvUIWebView::showAlert(const QString &message)
{
    // Without a window there is nowhere to present the alert, so the message is dropped.
    ui::Window *w = window();
    if (!w)
        return;
    auto alert = ui::AlertController::alertControllerWithTitle(QString(), message);
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
    if (alert->showInWindow(w))
        m_alert = alert;
}
