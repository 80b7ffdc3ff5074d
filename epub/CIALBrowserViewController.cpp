/*
 * Drives a web view with an address field and two bars around it. Before the view exists an
 * address is only kept; loadView builds the parts, then viewDidLoad connects the delegate and
 * opens the kept address after a probe. The web view's callbacks decide what may load and refresh
 * the field, the buttons and the load display. With downloads enabled, an admitted navigation
 * registers its page with TKAURLProtocol, and an accepted file waits in m_download for DoDownload.
 * Callbacks that may outlive the browser check m_alive first; delayed calls are cancelled in the
 * destructor instead.
 */
#include "epub/CIALBrowserViewController.h"

#include "base/CallTrace.h"
#include "base/Localized.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/JCDHTTPConnection.h"
#include "base/views/ResearchAddress.h"
#include "epub/BrowserAddBookmarkController.h"
#include "epub/BrowserAddress.h"
#include "epub/BrowserBookmarkListController.h"
#include "epub/BrowserCredentialDialog.h"
#include "epub/WebBookDownload.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/ScreenSaverInhibitor.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebView.h"

#include <QDesktopServices>
#include <QNetworkRequest>

namespace {

// Posted by Close; the opener takes the browser away.
const QString kStopWebDownload = QStringLiteral("StopWebDownload");
// The two faces of the one button in the address field; updateLoadingStatus picks between them by
// whether the web view is loading.
const QString kStopImage = QStringLiteral("CIALBrowser.bundle/images/AddressViewStop.png");
const QString kReloadImage = QStringLiteral("CIALBrowser.bundle/images/AddressViewReload.png");
// Place of the field inside its container: with a top of 10 and a height of 25 in a bar 44 high, 9
// stay free below it. The width is only the starting one, since the field stretches with the
// container, which layoutBars resizes.
constexpr qreal kFieldWidth = 246;
constexpr qreal kFieldHeight = 25;
constexpr qreal kFieldTop = 10;
constexpr qreal kFieldX = 37;
const QColor kFieldTextColor { 0x66, 0x66, 0x66 };

// Holds the replacement for the desktop's browser, one for all browser instances. Being a static
// inside a function, it is built on first use, so it does not depend on the order in which static
// objects are set up. Empty means no replacement.
std::function<bool(const QUrl &)> &systemBrowser()
{
    static std::function<bool(const QUrl &)> open;
    return open;
}

// Holds the extra filter that addressAllowed applies, shared by all instances in the same way as
// systemBrowser. An empty function means no filter, so callers must test it before calling:
// calling an empty std::function throws.
std::function<bool(const QUrl &)> &addressGate()
{
    static std::function<bool(const QUrl &)> gate;
    return gate;
}

// The host of a look-up service's base address, lower-cased.
QString serviceHost(const QString &service)
{
    return QUrl(research::host(service)).host().toLower();
}

} // namespace

void CIALBrowserViewController::setSystemBrowser(std::function<bool(const QUrl &)> open)
{
    systemBrowser() = std::move(open);
}

void CIALBrowserViewController::setAddressGate(std::function<bool(const QUrl &)> gate)
{
    addressGate() = std::move(gate);
}

bool CIALBrowserViewController::addressAllowed(const QUrl &url)
{
    // The order matters to the gate: it is asked only about addresses that already passed as web
    // addresses, so it need not handle other schemes.
    return browser::isWebAddress(url) && (!addressGate() || addressGate()(url));
}

CIALBrowserViewController::CIALBrowserViewController() = default;

CIALBrowserViewController::CIALBrowserViewController(const QUrl &url)
{
    setURL(url);
}

CIALBrowserViewController::~CIALBrowserViewController()
{
    *m_alive = false;
    // The delayed refreshes capture this without checking m_alive, so they must be cancelled
    // before the members they use go away.
    fnd::DelayedCalls::cancelAll(this);
    // Dropping the pointer does not end the load, because the connection holds itself until it is
    // done. Its late callbacks find the m_alive token expired and return before touching a member.
    m_probe.reset();
    removeLoadingDisplay();
    for (const auto &popover : { m_bookmarkPopover, m_addBookmarkPopover }) {
        if (popover) {
            // The delegate goes first, so that closing the popover here cannot call back into a
            // browser that is being destroyed.
            popover->setDelegate(nullptr);
            popover->dismissPopoverAnimated(false);
        }
    }
    // An open certificate question is closed on its cancel button, the one whose action answers
    // false, so that a browser going away never counts as trust.
    if (m_certificateAlert)
        m_certificateAlert->dismissWithButtonIndex(m_certificateAlert->cancelButtonIndex());
    // TKAURLProtocol was given raw pointers to this object and its web view, so the page must be
    // removed while both still exist, and before the protocol itself is unregistered.
    forgetPage();
    if (m_registered)
        TKAURLProtocol::unregisterProtocol();
    if (m_webView) {
        m_webView->stopLoading();
        m_webView->setDelegate(nullptr);
    }
    if (m_locationField)
        m_locationField->setDelegate(nullptr);
}

// ---- Addresses ----------------------------------------------------------------------------------

void CIALBrowserViewController::setURL(const QUrl &url)
{
    if (url.isEmpty())
        return;
    // Only an address without a scheme goes through the text conversion; one that has a scheme is
    // kept unchanged, even if it is not a web address. Such an address is refused later, in
    // loadURL.
    m_startURL = url.scheme().isEmpty() ? browser::addressFromText(url.toString()) : url;
}

QUrl CIALBrowserViewController::url() const
{
    // The source changes once the view is built: from then on the field is the truth, including
    // text the user has typed but not yet loaded.
    if (!m_locationField)
        return m_startURL;
    return browser::addressFromText(m_locationField->text());
}

// Puts the address into the field itself, because webViewShouldStartLoad does so only for clicked
// links. The gate is not asked here, only the scheme: an address the gate refuses therefore shows
// in the field and is stopped when the web view asks whether it may load.
void CIALBrowserViewController::loadURL(const QUrl &url)
{
    CallTrace::record(QStringLiteral("CIALBrowserViewController::loadURL:"), { { "url", url.toString() } });
    if (!m_webView) {
        setURL(url);
        return;
    }
    if (!browser::isWebAddress(url))
        return;
    m_locationField->setText(url.toString());
    // Replaced on each call, also by an empty fragment, so that the fragment of an earlier address
    // is not applied to this page by webViewDidFinishLoad.
    m_fragment = url.fragment();
    m_webView->loadRequest(url);
    m_webView->becomeFirstResponder();
}

// Sends the typed text down the same path as any other address. Text that yields no web address
// loads nothing and stays in the field, but the field gives up the focus either way.
bool CIALBrowserViewController::textFieldShouldReturn(ui::TextField *field)
{
    loadURL(browser::addressFromText(field->text()));
    field->resignFirstResponder();
    return true;
}

// ---- Building -----------------------------------------------------------------------------------

void CIALBrowserViewController::loadView()
{
    TKAURLProtocol::registerProtocol();
    // Remembers that this instance registered, so that the destructor unregisters only if loadView
    // ran. A browser whose view was never loaded must not take back a registration it did not
    // make.
    m_registered = true;
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 768, 1004));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root->setBackgroundColor(Qt::white);
    root->setClipsToBounds(true);
    setView(root);

    // The address field with the reload/stop button at its right while it is not edited.
    m_locationContainer = std::make_shared<ui::View>(QRectF(kFieldX, 0, kFieldWidth, kBarHeight));
    m_locationContainer->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_locationField = std::make_shared<ui::TextField>(QRectF(0, kFieldTop, kFieldWidth, kFieldHeight));
    m_locationField->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_locationField->layer()->setCornerRadius(5);
    m_locationField->layer()->setBorderWidth(1);
    m_locationField->layer()->setBorderColor(QColor(0xb8, 0xb8, 0xb8));
    m_locationField->setBackgroundColor(Qt::white);
    m_locationField->setTextColor(kFieldTextColor);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(15);
    m_locationField->setFont(font);
    m_locationField->setClearButtonMode(ui::TextField::ViewMode::WhileEditing);
    m_locationField->setPlaceholder(localized("BrowserAddressPlaceholder"));
    m_locationField->setDelegate(this);
    m_stopReloadButton = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_stopReloadButton->setFrame(QRectF(0, 0, 26, 30));
    m_stopReloadButton->setImage(ui::Image::imageNamed(kReloadImage), ui::ControlStateNormal);
    ui::ToolTip::setFor(*m_stopReloadButton, localized("BrowserReload"));
    // A weak reference, because the button's handler is a stored closure: if something else keeps
    // the button longer than the browser, the lock fails and nothing is called.
    const std::weak_ptr<bool> alive = m_alive;
    m_stopReloadButton->addTarget(
        [this, alive](ui::Control &, ui::Event *) {
            if (alive.lock())
                reloadOrStop();
        },
        ui::ControlEventTouchUpInside);
    m_locationField->setRightView(m_stopReloadButton);
    m_locationField->setRightViewMode(ui::TextField::ViewMode::UnlessEditing);
    m_locationContainer->addSubview(m_locationField);

    // Needs m_locationContainer, which becomes the title view of the navigation bar, so the field
    // has to be complete by now.
    buildBars();

    // Created after the field and the bars on purpose: a non-null m_webView tells the other
    // methods that the field, the stop button, both bars and the back and forward items exist too.
    // The notebook, add and bookmarks items are optional and need their own null checks.
    m_webView = std::make_shared<ui::WebView>(QRectF());
    m_webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_webView->setScalesPageToFit(true);
    root->addSubview(m_webView);
    layoutBars();
}

void CIALBrowserViewController::buildBars()
{
    ui::View *root = view();
    const std::weak_ptr<bool> alive = m_alive;
    // Turns a member function into a handler for a bar item, with the check of m_alive built in,
    // so that each item below gets the same protection.
    const auto act = [this, alive](void (CIALBrowserViewController::*fn)()) {
        return [this, alive, fn](ui::BarButtonItem &) {
            if (alive.lock())
                (this->*fn)();
        };
    };
    // Attaches a tooltip only when the item has a view to carry it, and passes the item through so
    // that it can wrap the creation.
    const auto named = [](const ui::BarButtonItemPtr &item, const char *key) {
        if (ui::View *v = item->view())
            ui::ToolTip::setFor(*v, localized(key));
        return item;
    };

    m_navigationBar = std::make_shared<ui::NavigationBar>(QRectF(0, 0, root->bounds().width(), kBarHeight));
    m_navigationBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    std::shared_ptr<ui::NavigationItem> item = sharedNavigationItem();
    item->setTitleView(m_locationContainer);
    item->setRightBarButtonItem(ui::BarButtonItem::withTitle(localized("Close"),
        ui::BarButtonItem::Style::Bordered, act(&CIALBrowserViewController::closeWebView)));
    // The notebook button only while the workspace shows: it moves the browser between the reader
    // pane and the whole workspace.
    if (region(CIALBrowserObserver::Region::Workspace)) {
        m_notebookItem = named(
            ui::BarButtonItem::withImage(ui::Image::imageNamed(m_fullScreenMode ? QStringLiteral("collapse50")
                                                                                : QStringLiteral("expand50")),
                ui::BarButtonItem::Style::Plain, act(&CIALBrowserViewController::goNotebook)),
            "BrowserWholeWorkspace");
        item->setLeftBarButtonItem(m_notebookItem);
    }
    m_navigationBar->showItem(item, QString(), QString());
    root->addSubview(m_navigationBar);

    m_backItem = named(ui::BarButtonItem::withImage(ui::Image::imageNamed(QStringLiteral("left50")),
                           ui::BarButtonItem::Style::Plain, act(&CIALBrowserViewController::goBack)),
        "Go back");
    m_forwardItem = named(ui::BarButtonItem::withImage(ui::Image::imageNamed(QStringLiteral("right50")),
                              ui::BarButtonItem::Style::Plain, act(&CIALBrowserViewController::goForward)),
        "Go forward");
    auto safari = named(ui::BarButtonItem::withImage(ui::Image::imageNamed(QStringLiteral("safari50")),
                            ui::BarButtonItem::Style::Plain, act(&CIALBrowserViewController::openSafari)),
        "BrowserOpenOutside");
    QList<ui::BarButtonItemPtr> items { ui::BarButtonItem::flexibleSpace(), m_backItem,
        ui::BarButtonItem::flexibleSpace(), m_forwardItem, ui::BarButtonItem::flexibleSpace(), safari };
    // Over the narrow note line the bookmarks stay away.
    if (m_browserMode != 2) {
        // Decided once, while the bars are built: the mode has to be set before the view loads. A
        // later change of mode, also the fallback from 2 to 1 in updateFrame, neither adds nor
        // removes these buttons.
        m_addItem = named(ui::BarButtonItem::withSystemItem(ui::BarButtonItem::SystemItem::Add,
                              act(&CIALBrowserViewController::actionButton)),
            "Add bookmark");
        m_bookmarksItem = named(ui::BarButtonItem::withSystemItem(ui::BarButtonItem::SystemItem::Bookmarks,
                                    act(&CIALBrowserViewController::viewBookmark)),
            "BrowserBookmarks");
        items << ui::BarButtonItem::flexibleSpace() << m_addItem << ui::BarButtonItem::flexibleSpace()
              << m_bookmarksItem;
    }
    items.append(ui::BarButtonItem::flexibleSpace());
    m_toolbar = std::make_shared<ui::Toolbar>(QRectF(0, 0, root->bounds().width(), kBarHeight));
    m_toolbar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_toolbar->setItems(items);
    root->addSubview(m_toolbar);
}

void CIALBrowserViewController::viewDidLayoutSubviews()
{
    layoutBars();
}

void CIALBrowserViewController::layoutBars()
{
    // Layout can be asked for before loadView has built the parts; without this check the pointers
    // below would be null.
    if (!m_webView)
        return;
    const QRectF b = view()->bounds();
    // The field takes what the bar leaves beside its buttons.
    m_locationContainer->setFrame(QRectF(kFieldX, 0, b.width(), kBarHeight));
    m_navigationBar->setFrame(QRectF(b.left(), b.top(), b.width(), kBarHeight));
    m_navigationBar->setNeedsLayout();
    m_toolbar->setFrame(QRectF(b.left(), b.bottom() - kBarHeight, b.width(), kBarHeight));
    // Takes the height the two bars leave. In a view of 768 by 1004 the page starts at 44 and is
    // 1004 - 88 = 916 high, ending at 960, where the toolbar begins.
    m_webView->setFrame(QRectF(b.left(), b.top() + kBarHeight, b.width(), b.height() - 2 * kBarHeight));
}

void CIALBrowserViewController::viewDidLoad()
{
    // Connected only now, when all parts the callbacks touch have been built. No page is requested
    // before this point, so no callback is missed.
    m_webView->setDelegate(this);
    updateLoadingStatus();
    if (m_startURL.isEmpty()) {
        m_locationField->becomeFirstResponder();
        return;
    }
    m_locationField->setText(m_startURL.toString());
    probeAndOpen(m_startURL);
}

// Asks the server what the start address delivers before the page opens. Each way out ends in
// openStart: no probe allowed, probe not started, answer received or load failed. A probe can thus
// delay the page but not prevent it.
void CIALBrowserViewController::probeAndOpen(const QUrl &start)
{
    const QUrl probe = browser::probeAddress(start);
    // Both addresses are tested because the probe address can differ from the start address and
    // the gate may judge them differently. If either is refused no probe request is made;
    // openStart then still shows a web address in the field.
    if (!addressAllowed(probe) || !addressAllowed(start)) {
        openStart(start);
        return;
    }
    QNetworkRequest request(probe);
    // A server that never answers the https handshake must not keep the page from opening.
    request.setTransferTimeout(kProbeTimeoutMs);
    m_probe = JCDHTTPConnection::initWithRequest(request);
    const std::weak_ptr<bool> alive = m_alive;
    // Either answer ends the probe: the response is all it is for.
    const auto finish = [this, alive, start](const QUrl &address) {
        // A non-null m_probe also marks the probe as unanswered. The first callback clears it, so
        // a later success or failure of the same load returns here instead of opening the page
        // twice. The token is tested first, since m_probe may no longer exist.
        if (!alive.lock() || !m_probe)
            return;
        // The connection keeps itself alive until its load has ended.
        m_probe.reset();
        openStart(address);
    };
    const bool started = m_probe->executeRequestOnSuccess(
        [finish, start](const HTTPURLResponse &, const QByteArray &) { finish(start); },
        [finish, start](
            const std::optional<HTTPURLResponse> &, const QByteArray &, const URLError &) { finish(start); },
        {},
        [finish, start](const HTTPURLResponse &response) {
            // The name is taken from the response and not from the start address, so a file behind
            // an address that does not look like one is noticed as well. For a response named
            // book.pdf the site's front page opens; for index.html the start address does.
            const QString name = browser::suggestedFileName(response.headers, response.url);
            finish(browser::isBookFileName(name) ? browser::hostAddress(start) : start);
            return false;
        });
    if (!started) {
        m_probe.reset();
        openStart(start);
    }
}

void CIALBrowserViewController::openStart(const QUrl &address)
{
    // The start address has served its purpose; from here on url() reads the field and m_fragment
    // carries what is needed after the load.
    m_startURL = QUrl();
    loadURL(address);
}

// ---- Navigation ---------------------------------------------------------------------------------

bool CIALBrowserViewController::webViewShouldStartLoad(
    ui::WebView *, const QUrl &url, ui::WebNavigationType type)
{
    // 1.
    if (url.toString() == QLatin1String("about:blank"))
        return false;
    // Refused before any state changes: the stored translation language, the registered page and
    // the text of the field stay as they were.
    if (!addressAllowed(url))
        return false;
    // 2.
    if (type == ui::WebNavigationType::Other)
        rememberTranslationTarget(url);
    // 3.
    m_currentRequest = url;
    // 4.
    if (m_enableWebDownload)
        registerPage(url);
    // 5.
    if (type == ui::WebNavigationType::LinkClicked && !browser::isBookFileName(url.fileName()))
        m_locationField->setText(url.toString());
    return true;
}

void CIALBrowserViewController::rememberTranslationTarget(const QUrl &url)
{
    const QString host = url.host().toLower();
    // The empty host is ruled out first, since serviceHost also gives an empty string for a base
    // address without a host, and the two would then match. Both sides are lower-cased, so the
    // comparison ignores case.
    if (host.isEmpty()
        || (host != serviceHost(QStringLiteral("translate"))
            && host != serviceHost(QStringLiteral("translatecn"))))
        return;
    const QString code = browser::translationTarget(url.toString());
    // An address without a target language leaves the stored choice alone rather than clearing it.
    if (code.isEmpty())
        return;
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setObject(code, research::kTranslatePrefKey);
    defaults.synchronize();
}

void CIALBrowserViewController::goBack()
{
    if (!m_webView)
        return;
    m_webView->goBack();
    // Removes a refresh still waiting, so that several quick steps back lead to one update,
    // kFieldRefreshMs after the last. The name has to match the one used in goForward and
    // scheduleRefresh, because the cancelling goes by it.
    fnd::DelayedCalls::cancel(this, "updateLocationField", QVariant());
    fnd::DelayedCalls::perform(
        this, "updateLocationField", QVariant(), kFieldRefreshMs, [this] { updateLocationField(); });
}

void CIALBrowserViewController::goForward()
{
    if (!m_webView)
        return;
    m_webView->goForward();
    fnd::DelayedCalls::cancel(this, "updateLocationField", QVariant());
    fnd::DelayedCalls::perform(
        this, "updateLocationField", QVariant(), kFieldRefreshMs, [this] { updateLocationField(); });
}

void CIALBrowserViewController::reloadOrStop()
{
    if (!m_webView)
        return;
    // Asks the web view at the moment of the click and not the button's image, which changes only
    // when updateLoadingStatus runs and may lag behind.
    if (m_webView->isLoading())
        m_webView->stopLoading();
    else
        m_webView->reload();
}

void CIALBrowserViewController::updateLocationField()
{
    if (!m_webView)
        return;
    const QUrl shown = m_webView->url();
    // While the web view has no web address to show, the field keeps its text, so an address that
    // failed to load can still be corrected there.
    if (!shown.isEmpty() && browser::isWebAddress(shown))
        m_locationField->setText(shown.toString());
}

void CIALBrowserViewController::updateLoadingStatus()
{
    if (!m_webView)
        return;
    const bool loading = m_webView->isLoading();
    m_stopReloadButton->setImage(
        ui::Image::imageNamed(loading ? kStopImage : kReloadImage), ui::ControlStateNormal);
    ui::ToolTip::setFor(*m_stopReloadButton, localized(loading ? "BrowserStop" : "BrowserReload"));
    m_backItem->setEnabled(m_webView->canGoBack());
    m_forwardItem->setEnabled(m_webView->canGoForward());
}

// Restarts both waiting refreshes, so a run of loads ending shortly after one another gives a
// single update after the last of them. It also replaces the field refresh that goBack or
// goForward may have queued under the same name.
void CIALBrowserViewController::scheduleRefresh()
{
    for (const char *action : { "updateLocationField", "updateLoadingStatus" })
        fnd::DelayedCalls::cancel(this, action, QVariant());
    fnd::DelayedCalls::perform(
        this, "updateLocationField", QVariant(), kFieldRefreshMs, [this] { updateLocationField(); });
    fnd::DelayedCalls::perform(
        this, "updateLoadingStatus", QVariant(), kFieldRefreshMs, [this] { updateLoadingStatus(); });
}

// ---- Load display -------------------------------------------------------------------------------

void CIALBrowserViewController::removeLoadingDisplay()
{
    if (!m_loadingDisplay)
        return;
    // Moved into a local first: m_loadingDisplay is already null when the hidden handler runs,
    // while the local keeps the display alive through hide().
    std::shared_ptr<ui::ProgressHud> hud = std::move(m_loadingDisplay);
    hud->setWasHiddenHandler([](ui::ProgressHud &h) { h.removeFromSuperview(); });
    hud->hide(false);
}

void CIALBrowserViewController::webViewDidStartLoad(ui::WebView *)
{
    updateLoadingStatus();
    // A load can start before the previous one has reported its end; without this the older
    // display would stay over the page with nothing left to remove it.
    removeLoadingDisplay();
    m_loadingDisplay = std::make_shared<ui::ProgressHud>(view());
    // Touches go through to the page and the bars while it loads.
    m_loadingDisplay->setUserInteractionEnabled(false);
    view()->addSubview(m_loadingDisplay);
    m_loadingDisplay->show(true);
}

// Example for the fragment: after loading an address ending in #ch2 the page reports no fragment,
// so its location is set to #ch2. When that navigation finishes, the fragments are equal and no
// further call is made, which ends the cycle.
void CIALBrowserViewController::webViewDidFinishLoad(ui::WebView *)
{
    removeLoadingDisplay();
    scheduleRefresh();
    updateLoadingStatus();
    // Once per page: the fragment's own navigation finishes a load too.
    if (!m_fragment.isEmpty() && m_webView->url().fragment() != m_fragment)
        m_webView->call(QStringLiteral("window.location.assign"), { QStringLiteral("#") + m_fragment });
}

void CIALBrowserViewController::webViewDidFailLoad(ui::WebView *, const QString &)
{
    removeLoadingDisplay();
    scheduleRefresh();
    updateLoadingStatus();
}

// ---- Outside, closing, placement ----------------------------------------------------------------

void CIALBrowserViewController::openSafari()
{
    // Takes the address from the field, so text that was typed but not loaded is what opens
    // outside.
    const QUrl address = url();
    if (!browser::isWebAddress(address))
        return;
    if (systemBrowser())
        systemBrowser()(address);
    else
        QDesktopServices::openUrl(address);
}

void CIALBrowserViewController::closeWebView()
{
    // Set before cancelling: DoDownload is still waiting inside run() further down the call stack
    // and reads this flag as soon as run() returns.
    m_closed = true;
    if (m_runningDownload)
        m_runningDownload->cancel();
    // Posted last, because a receiver may let go of the browser; no member is touched afterwards.
    fnd::NotificationCenter::defaultCenter().post(kStopWebDownload, static_cast<const void *>(this));
}

void CIALBrowserViewController::goNotebook()
{
    m_fullScreenMode = !m_fullScreenMode;
    if (m_notebookItem)
        m_notebookItem->setImage(ui::Image::imageNamed(
            m_fullScreenMode ? QStringLiteral("collapse50") : QStringLiteral("expand50")));
    updateFrame();
}

void CIALBrowserViewController::setBrowserMode(int mode)
{
    // Only stores the mode; the view moves at the next updateFrame.
    m_browserMode = mode;
}

std::optional<QRectF> CIALBrowserViewController::region(CIALBrowserObserver::Region which)
{
    // Without an observer no region exists: buildBars then leaves out the notebook button and
    // updateFrame leaves the view where it is.
    return m_observer ? m_observer->browserRegion(*this, which) : std::nullopt;
}

void CIALBrowserViewController::updateFrame()
{
    if (!isViewLoaded())
        return;
    using Region = CIALBrowserObserver::Region;
    std::optional<QRectF> frame;
    // Full screen wins over the mode. Otherwise, a view in no window is not placed at all. If mode
    // 2 finds no note line, the mode becomes 1 and the next test places the view over the reader
    // pane in the same call; if it finds one, neither later branch runs and that frame is kept.
    if (m_fullScreenMode) {
        frame = region(Region::Workspace);
    } else if (view()->window()) {
        if (m_browserMode == 2) {
            frame = region(Region::NoteLine);
            if (!frame)
                m_browserMode = 1;
        }
        if (m_browserMode == 1)
            frame = region(Region::ReaderPane);
        else if (m_browserMode != 2)
            frame = region(Region::ReaderPaneBesideMargin);
    }
    if (frame)
        view()->setFrame(*frame);
}

void CIALBrowserViewController::viewWillDisappear(bool)
{
    forgetPage();
}

// ---- Downloads ----------------------------------------------------------------------------------

namespace {

} // namespace

void CIALBrowserViewController::webViewOffersDownload(
    ui::WebView *, const ui::WebDownloadCandidate &candidate)
{
    // Without downloads the page keeps what it showed: the engine writes nothing.
    if (!m_enableWebDownload)
        return;
    // Passes the registered page along with the candidate, so the protocol can tell which page the
    // response belongs to.
    TKAURLProtocol::classifyResponse(candidate, m_mainRequest);
}

bool CIALBrowserViewController::presentDownloadDialog(const ui::WebDownloadCandidate &candidate)
{
    if (WebBookDownload::isShownType(candidate.mimeType))
        return false;
    // Holds one candidate only. If another arrives before the queued DoDownload runs, it replaces
    // this one, and the second queued call finds nothing and returns.
    m_download = candidate;
    const std::weak_ptr<bool> alive = m_alive;
    // Queued instead of called, because DoDownload does not return before the download has ended,
    // and the web view's callback must not be held up that long.
    fnd::MainThread::async([this, alive] {
        if (alive.lock())
            DoDownload();
    });
    if (m_webView)
        m_webView->stopLoading();
    return true;
}

bool CIALBrowserViewController::willDownloadFile(const QString &bookmd5)
{
    return !m_observer || m_observer->webViewWillDownloadFile(*this, bookmd5);
}

void CIALBrowserViewController::DoDownload()
{
    if (!m_download || !m_webView)
        return;
    // Emptied as it is taken, so that a candidate is downloaded once at most.
    const ui::WebDownloadCandidate candidate = *std::exchange(m_download, std::nullopt);
    // 1.
    if (!WebBookDownload::isBookName(candidate.safeName))
        return;
    // The browser stays while its download runs, whatever its opener does meanwhile.
    const std::shared_ptr<ui::ViewController> keep = shared_from_this();
    // The window outlives the browser's view, which its opener may take away meanwhile.
    const std::weak_ptr<ui::View> window
        = view()->window() ? view()->window()->weak_from_this() : std::weak_ptr<ui::View>();
    // The download shows itself in the root controller's view, or in the window itself when there
    // is no root controller. Without a window the host is null.
    ui::Window *shown = view()->window();
    ui::View *host = shown && shown->rootViewController() ? shown->rootViewController()->view() : shown;
    // 2.-4.
    const services::ScreenSaverInhibitor awake(QStringLiteral("Downloading a book"));
    WebBookDownload download(*m_webView, candidate);
    download.setDelegate(this);
    download.setDisplayHost(host);
    // Points to an object on this stack frame, so it must be set only while run() is active.
    // closeWebView uses it to cancel from inside that wait.
    m_runningDownload = &download;
    const WebBookDownload::Outcome outcome = download.run();
    m_runningDownload = nullptr;
    // Closed during its download: nothing stays and nobody is told.
    if (m_closed)
        return;
    // 5., 6.
    if (outcome.result == WebBookDownload::Result::Placed) {
        if (m_observer)
            m_observer->webViewDownloadOK(*this, outcome.md5);
    } else if (outcome.result != WebBookDownload::Result::NotABook) {
        // A file that turned out not to be a book ends silently; the other failures are reported.
        // The alert uses the window remembered before the download, since the view may have left
        // it by now. The cast holds because the weak pointer was taken from a window.
        if (const std::shared_ptr<ui::View> w = window.lock())
            showAlert(localized("CannotDownload"), static_cast<ui::Window *>(w.get()));
    }
}

void CIALBrowserViewController::showAlert(const QString &message, ui::Window *window)
{
    if (!window)
        return;
    auto alert = ui::AlertController::alertControllerWithTitle(QString(), message);
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
    if (alert->showInWindow(window))
        m_alert = alert;
}

// ---- Bookmarks ----------------------------------------------------------------------------------

void CIALBrowserViewController::actionButton()
{
    if (!url().isEmpty())
        addBookmark();
}

void CIALBrowserViewController::addBookmark()
{
    // The add item is missing over the note line, and the popover needs it as its anchor.
    if (!m_webView || !m_addItem)
        return;
    dismissAddBookmMarkViewController();
    const std::weak_ptr<bool> alive = m_alive;
    // Title and address are copied into the form when it opens, so the bookmark does not change if
    // the page moves on behind it.
    auto form = std::make_shared<BrowserAddBookmarkController>(m_webView->title(), url(), [this, alive] {
        if (alive.lock())
            dismissAddBookmMarkViewController();
    });
    m_addBookmarkPopover = std::make_shared<CvUIPopoverController>(form);
    m_addBookmarkPopover->setDelegate(this);
    m_addBookmarkPopover->setPopoverPreferContentSize(QSizeF(320, 150));
    m_addBookmarkPopover->presentPopoverFromBarButtonItem(
        m_addItem.get(), ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown, true);
}

void CIALBrowserViewController::viewBookmark()
{
    if (!m_bookmarksItem)
        return;
    dismissAddBookmMarkViewController();
    // The same button opens and closes the list, and m_bookmarkPopover is the only record of which
    // state it is in. Each way of closing the list must therefore clear it.
    if (m_bookmarkPopover) {
        dismissViewBookmMarkViewController();
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    auto list = std::make_shared<BrowserBookmarkListController>([this, alive](const QUrl &address) {
        if (!alive.lock())
            return;
        dismissViewBookmMarkViewController();
        openThisURL(address);
    });
    m_bookmarkPopover = std::make_shared<CvUIPopoverController>(list);
    m_bookmarkPopover->setDelegate(this);
    m_bookmarkPopover->setPopoverPreferContentSize(QSizeF(320, 150));
    m_bookmarkPopover->presentPopoverFromBarButtonItem(
        m_bookmarksItem.get(), ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown, true);
}

void CIALBrowserViewController::dismissViewBookmMarkViewController()
{
    // Moving the pointer out marks the popover as closed before it is dismissed. It then goes to
    // releaseLater instead of being dropped, because this can be called from a callback of the
    // list inside that very popover.
    if (std::shared_ptr<CvUIPopoverController> popover = std::move(m_bookmarkPopover)) {
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(true);
        CvUIPopoverController::releaseLater(popover);
    }
}

void CIALBrowserViewController::dismissAddBookmMarkViewController()
{
    if (std::shared_ptr<CvUIPopoverController> popover = std::move(m_addBookmarkPopover)) {
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(true);
        CvUIPopoverController::releaseLater(popover);
    }
}

// Handles a popover that closed without the two dismiss methods, which detach the delegate first.
// Clearing the matching member lets the next tap on the bookmarks button open the list again.
void CIALBrowserViewController::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    if (m_bookmarkPopover.get() == &popover)
        CvUIPopoverController::releaseLater(std::move(m_bookmarkPopover));
    if (m_addBookmarkPopover.get() == &popover)
        CvUIPopoverController::releaseLater(std::move(m_addBookmarkPopover));
}

// ---- The request protocol -----------------------------------------------------------------------

void CIALBrowserViewController::registerPage(const QUrl &url)
{
    // The old entry has to go before m_mainRequest is overwritten, since removePage finds it by
    // that address.
    forgetPage();
    m_mainRequest = url;
    TKAURLProtocol::addPage(this, m_webView.get(), m_mainRequest);
}

void CIALBrowserViewController::forgetPage()
{
    // An empty address means nothing is registered, so repeated calls, from viewWillDisappear and
    // then the destructor, do no harm.
    if (m_mainRequest.isEmpty())
        return;
    TKAURLProtocol::removePage(m_mainRequest);
    m_mainRequest = QUrl();
}

std::optional<ui::WebCredential> CIALBrowserViewController::webViewNeedsCredential(
    ui::WebView *, const ui::WebChallenge &challenge)
{
    bool cancel = false;
    if (!TKAURLProtocol::shouldPresentLoginDialog(m_mainRequest, cancel))
        return std::nullopt;
    const std::weak_ptr<bool> alive = m_alive;
    std::optional<ui::WebCredential> credential = BrowserCredentialDialog::ask(view()->window(), challenge);
    // The event loop turns while the dialog waits, so the browser may have been destroyed in the
    // meantime. Nothing of this object may be used after ask() until the token has been checked.
    if (!alive.lock())
        return std::nullopt;
    return credential;
}

void CIALBrowserViewController::webViewCertificateProblem(
    ui::WebView *, const ui::WebCertificateProblem &problem, std::function<void(bool trust)> answer)
{
    // Only the user's own word lets an untrusted certificate through, for this host and this
    // certificate, for this run; the alert names both.
    ui::Window *w = view()->window();
    // One question at a time: with no window to ask in, or while another certificate question is
    // open, the answer is no at once. The web view gets an answer in either case.
    if (!w || m_certificateAlert) {
        answer(false);
        return;
    }
    // Written as two upper-case hex digits per byte, joined by colons: the bytes 10 and 255 give
    // 0A:FF. The cast to quint8 keeps bytes above 127 from turning into negative numbers.
    QString fingerprint;
    for (int i = 0; i < problem.fingerprint.size(); ++i)
        fingerprint += (i ? QStringLiteral(":") : QString())
            + QString::number(quint8(problem.fingerprint.at(i)), 16)
                  .rightJustified(2, QLatin1Char('0'))
                  .toUpper();
    QString host = problem.host;
    if (problem.port > 0)
        host += QLatin1Char(':') + QString::number(problem.port);
    // All three texts go into one arg() call, which fills the places in a single pass. With
    // chained calls a percent sign followed by a digit in the certificate's description could be
    // taken for a place to fill.
    auto alert = ui::AlertController::alertControllerWithTitle(localized("BrowserCertificateTitle"),
        localized("BrowserCertificateMessage").arg(host, problem.description, fingerprint));
    const std::weak_ptr<bool> alive = m_alive;
    // Shared by both buttons and the failure path below. The function is emptied before it is
    // called, so the web view receives exactly one answer even if reply runs again.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answer));
    const auto reply = [this, alive, once](bool trust) {
        if (*once)
            std::exchange(*once, {})(trust);
        if (alive.lock())
            m_certificateAlert.reset();
    };
    alert->addAction(
        { localized("Cancel"), ui::AlertController::ActionStyle::Cancel, [reply] { reply(false); } });
    alert->addAction({ localized("BrowserCertificateTrust"), ui::AlertController::ActionStyle::Default,
        [reply] { reply(true); } });
    // An alert that could not be shown counts as a refusal; otherwise the web view would wait for
    // an answer nobody can give.
    if (!alert->showInWindow(w)) {
        reply(false);
        return;
    }
    m_certificateAlert = alert;
}
