/*
 * Places a browser view over the root view, slides it in and out, and handles the book downloads
 * that come from it. Opening picks an address and a rectangle, starts the view one height below
 * that rectangle and animates it up. Closing runs in two steps: the slide down, then a delayed
 * call that detaches the view. While the study workspace shows, the rectangle comes from its panes
 * and the note line is refreshed after the browser arrives or goes. The download handlers close
 * the browser first and then work through the library and the progress display.
 */
#include "app/RootBrowserOverlay.h"

#include "app/CvUIProgressDisplay.h"
#include "app/RootLibrary.h"
#include "app/RootOverlays.h"
#include "app/RootPanes.h"
#include "app/RootPopoverSlot.h"
#include "base/AppServices.h"
#include "epub/CIALBrowserViewController.h"
#include "model/CvModelTool.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/RichViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QCoreApplication>

const QString RootBrowserOverlay::kDownloadUrlKey = QStringLiteral("corvane_downloadurl");
const QUrl RootBrowserOverlay::kDefaultStartPage { QStringLiteral("https://duckduckgo.com/") };

namespace {

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

} // namespace

RootBrowserOverlay::RootBrowserOverlay(const Root &root)
    : m_panes(root.panes)
    , m_overlays(root.overlays)
    , m_library(root.library)
    , m_progress(root.progress)
    , m_downloads(root.downloads)
    , m_popovers(root.popovers)
{
}

RootBrowserOverlay::~RootBrowserOverlay()
{
    // The delayed calls capture this object, so none may run after it is gone.
    fnd::DelayedCalls::cancelAll(this);
}

QUrl RootBrowserOverlay::startAddress(const QVariantMap &info)
{
    const QString url = info.value(QStringLiteral("url")).toString();
    if (!url.isEmpty())
        return QUrl(url);
    const QString stored = defaults().stringForKey(kDownloadUrlKey);
    if (!stored.isEmpty())
        return QUrl(stored);
    return kDefaultStartPage;
}

bool RootBrowserOverlay::onScreen() const
{
    return m_browser && m_browser->isViewLoaded() && m_browser->view()->window();
}

bool RootBrowserOverlay::workspaceShows() const
{
    return m_panes.workspacePane() && !m_panes.workspacePane()->view()->isHidden();
}

// Mode 2 without a note line controller falls through to the pane rectangle and, not being mode 1,
// also gives up the margin there.
QRectF RootBrowserOverlay::region(int mode) const
{
    ui::View *rootView = m_panes.rootViewController().view();
    CvUIDetailViewController *reader = m_panes.readerPane();
    if (!workspaceShows() || !reader)
        return rootView->bounds();
    // The desktop is never the phone idiom, so mode 2 always means the note line.
    if (mode == 2 && reader->fNoteLineController) {
        ui::View *line = reader->fNoteLineController->notelineView();
        return line->convertRectTo(line->bounds(), rootView);
    }
    ui::View *pane = reader->view();
    QRectF r = pane->convertRectTo(pane->bounds(), rootView);
    // A pane 800 wide with a margin of 250 leaves 550; a margin wider than the pane gives 0, not a
    // negative width. Without AppServices nothing is taken off.
    if (mode != 1 && reader->notemode() != 0) {
        const double margin = AppServices::current() ? AppServices::current()->marginPanelWidth() : 0;
        r.setWidth(qMax(0.0, r.width() - margin));
    }
    return r;
}

std::optional<QRectF> RootBrowserOverlay::browserRegion(CIALBrowserObserver::Region which) const
{
    using Region = CIALBrowserObserver::Region;
    ui::View *rootView = m_panes.rootViewController().view();
    switch (which) {
    case Region::Workspace: {
        if (!workspaceShows())
            return std::nullopt;
        ui::View *study = m_panes.workspacePane()->view();
        return study->convertRectTo(study->bounds(), rootView);
    }
    case Region::ReaderPane:
        return region(1);
    case Region::ReaderPaneBesideMargin:
        return region(0);
    case Region::NoteLine: {
        CvUIDetailViewController *reader = m_panes.readerPane();
        // Stricter than region(2), which falls back to the pane or the root bounds: here a note
        // line that is not showing yields no rectangle at all.
        if (!workspaceShows() || !reader || reader->notemode() == 0 || !reader->fNoteLineController)
            return std::nullopt;
        return region(2);
    }
    }
    return std::nullopt;
}

void RootBrowserOverlay::open(const QVariantMap &info)
{
    if (m_browser && m_browser->isViewLoaded())
        m_browser->view()->removeFromSuperview();
    m_popovers.dismiss(RootPopoverSlot::Animation::None);
    // The popover is dismissed even when the rich viewer then stops the opening.
    if (m_overlays.richViewerOnScreen())
        return;

    auto browser = std::make_shared<CIALBrowserViewController>();
    m_browser = browser;
    // Observer and download flag are set before the load begins, so they already apply to the
    // first page.
    browser->setControllerThatObserves(&m_downloads);
    browser->setEnableWebDownload(info.value(QStringLiteral("enableFileDownload")).toBool());
    browser->loadURL(startAddress(info));

    // A request without "mode" gives 0, the reader pane beside its margin.
    const int mode = info.value(QStringLiteral("mode")).toInt();
    const QRectF r = region(mode);
    if (workspaceShows()) {
        browser->setBrowserMode(mode);
        ui::Layer *layer = browser->view()->layer();
        layer->setShadowRadius(5);
        layer->setShadowOpacity(0.5);
    }
    ui::View *view = browser->view();
    // Set outside the animation block, this is the slide's starting point: a region at y 0 with
    // height 600 starts at y 600 and moves up to 0.
    view->setFrame(r.translated(0, r.height()));
    m_panes.rootViewController().view()->addSubview(browser->sharedView());
    ui::View::beginAnimations(); // the default duration
    view->setFrame(r);
    ui::View::commitAnimations();
    if (workspaceShows())
        refreshNoteline();
}

void RootBrowserOverlay::close()
{
    // This copy, also captured by the delayed call, keeps the browser alive through its slide even
    // if open() puts another into m_browser.
    std::shared_ptr<CIALBrowserViewController> browser = m_browser;
    if (!browser)
        return;
    const QString address = browser->url().toString();
    // An empty address leaves the one stored earlier in place.
    if (!address.isEmpty())
        defaults().setObject(address, kDownloadUrlKey);
    ui::View *view = browser->view();
    ui::View::beginAnimations();
    view->setFrame(view->frame().translated(0, view->frame().height()));
    ui::View::commitAnimations();
    // Each close clears its own browser: no cancellation of an earlier close.
    fnd::DelayedCalls::perform(this, "delayClearDownload", QVariant(), kClearDelayMs,
        [this, browser] { delayClearDownload(browser); });
}

void RootBrowserOverlay::delayClearDownload(const std::shared_ptr<CIALBrowserViewController> &browser)
{
    if (browser->isViewLoaded())
        browser->view()->removeFromSuperview();
    // If open() ran within the 200 ms, m_browser already holds the newer browser and must keep it;
    // only the old view is removed.
    if (m_browser == browser)
        m_browser.reset();
    if (workspaceShows())
        refreshNoteline();
}

void RootBrowserOverlay::refreshNoteline()
{
    if (!m_panes.readerPane())
        return;
    if (const std::shared_ptr<BookViewController> reader = m_panes.readerPane()->fBookViewController())
        reader->refreshNotelineAsync(
            QVariantMap { { QStringLiteral("NotesDirty"), true } }, kNotelineRefreshDelay);
}

bool RootBrowserOverlay::webViewWillDownloadFile(bool fromHomeWebView, const QString &bookmd5)
{
    // Popover and browser go away whatever the answer, before the library is asked.
    m_popovers.dismiss(RootPopoverSlot::Animation::None);
    close();
    if (!fromHomeWebView)
        return true;
    if (!CvModelTool::sharedInstance()->getBookFromMd5(bookmd5))
        return true;
    // At 300 ms the message comes after the 200 ms clearing that close() scheduled, so it does not
    // appear during the slide.
    fnd::DelayedCalls::perform(
        this, "showHUDTimer", QVariant(), kBookExistDelayMs, [this] { showHUDTimer(); });
    return false;
}

void RootBrowserOverlay::showHUDTimer()
{
    m_progress.showHUD(QCoreApplication::translate("Localizable", "BookExistPropmt"), QString(), nullptr,
        m_panes.rootViewController().view()->frame(), kBookExistSeconds);
}

void RootBrowserOverlay::webViewDownloadOK(const QString &bookmd5)
{
    // The workspace is left first when it covers the library, and the library is rebuilt before
    // the open request for the new book is queued.
    if (workspaceShows())
        m_library.goRootInner();
    m_library.populate(false);
    m_library.delayOpenBook(
        { { QStringLiteral("bookmd5"), bookmd5 }, { QStringLiteral("clearhis"), false } });
}
