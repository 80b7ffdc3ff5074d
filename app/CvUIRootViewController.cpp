/*
 * Builds the parts of the library's root screen, connects them and passes most outside calls on to
 * the part that does the work. The constructor makes the parts with references to one another and
 * to the interfaces the root implements. setPanes then supplies the study, reader and shelf
 * controllers, and loading the view finishes the page, registers the observers, shows the shelf
 * and starts the folder watch and sharing. Parts ask for the panes through the root, which answers
 * null for a pane that is not set. The root itself keeps the layout, the book-opening mark, the
 * delayed home page reload, the user guides and the storage clean-up.
 */
#include "app/CvUIRootViewController.h"

#include "app/AppNotifications.h"
#include "app/CvRootLayout.h"
#include "app/CvTempStorageCleaner.h"
#include "app/CvUIProgressDisplay.h"
#include "app/CvUIRootObserverTable.h"
#include "app/CvUIUserGuides.h"
#include "app/CvUIWebView.h"
#include "app/CvUIWindowDragging.h"
#include "app/KeyCommandDispatcher.h"
#include "app/RootBookOpening.h"
#include "app/RootBrowserOverlay.h"
#include "app/RootCloudItems.h"
#include "app/RootContentsPanel.h"
#include "app/RootDialogs.h"
#include "app/RootLibraryPage.h"
#include "app/RootLibraryScanner.h"
#include "app/RootPopoverSlot.h"
#include "app/RootRichViews.h"
#include "app/RootSharing.h"
#include "app/RootTagFilter.h"
#include "app/SharingReceive.h"
#include "base/AppServices.h"
#include "base/BookIdentity.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/JDFTooltipView.h"
#include "epub/CIALBrowserViewController.h"
#include "epub/EPubWebView.h"
#include "guides/CvCoachTaskManager.h"
#include "library/BookInfoLoader.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/LibraryPopulate.h"
#include "library/LibraryRefresh.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "notes/comments/NotePopoverEditor.h"
#include "notes/comments/RichViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/FolderWatch.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/SplitViewController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUISummaryController.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

// The key exists only while a book is marked: setBookOpening removes it for an empty identity
// instead of storing an empty string.
const QString kBookOpeningKey = QStringLiteral("corvane_bookopening");
constexpr int kRefreshWebViewDelayMs = 50;

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

} // namespace

// Members are made in the order the header declares them, and the arguments rely on it: the
// scanner exists before book opening takes it, the popover slot before the parts that present in
// it, and the sharing connection before the receiver reads its port. Moving a declaration in the
// header can hand a part a reference made from an empty pointer. The lambdas hold a bare `this`
// and look up their part only when called, which is why the page can name the tag filter before it
// exists.
CvUIRootViewController::CvUIRootViewController()
    : m_progress(std::make_unique<CvUIProgressDisplay>(
        [this]() -> ui::View * { return isViewLoaded() ? view()->window() : nullptr; }))
    , m_page(std::make_unique<RootLibraryPage>(RootLibraryPage::Actions {
          [this](ui::View *sender) { addBook(sender); },
          [this](ui::View *sender) { setting(sender); },
          [this](ui::View *sender) { userManual(sender); },
          [this](ui::View *sender) { m_tagFilter->showTags(sender); },
      }))
    , m_scanner(makeLibraryScanner())
    , m_popovers(std::make_unique<RootPopoverSlot>())
    , m_keys(std::make_unique<KeyCommandDispatcher>(
          panes(), static_cast<KeyCommandHost &>(*this), static_cast<ReaderRequests &>(*this), *m_popovers))
    , m_opening(std::make_unique<RootBookOpening>(panes(), library(), *m_scanner))
    , m_tagFilter(std::make_unique<RootTagFilter>(panes(), library(), *m_popovers))
    , m_dialogs(std::make_unique<RootDialogs>(panes(), library(), *m_popovers))
    , m_richViews(std::make_unique<RootRichViews>(panes(), overlays()))
    , m_browserOverlay(std::make_unique<RootBrowserOverlay>(
          RootBrowserOverlay::Root { panes(), overlays(), library(), *m_progress, *this, *m_popovers }))
    , m_contentsPanel(std::make_unique<RootContentsPanel>(panes(), *m_popovers))
    , m_sharing(std::make_unique<RootSharing>(*this))
    , m_receive(std::make_unique<SharingReceive>(*this, m_sharing->connection().options().sitePort))
    , m_dragging(std::make_unique<CvUIWindowDragging>(panes(), overlays(), *this))
    , m_cloudItems(std::make_unique<RootCloudItems>(static_cast<const void *>(this), panes()))
{
}

// Gives the scanner its way back to the root as a set of functions, so it needs no knowledge of
// the root's class. This runs in the middle of the constructor, before the tag filter is made, and
// the currentTag hook goes through that filter. The hooks may therefore be called only after the
// root is fully constructed.
std::unique_ptr<RootLibraryScanner> CvUIRootViewController::makeLibraryScanner()
{
    RootLibraryScanner::Hooks hooks;
    hooks.currentTag = [this] { return currentTag(); };
    // With no workspace set, the library counts as showing.
    hooks.libraryShows = [this] { return !m_workspace || m_workspace->view()->isHidden(); };
    hooks.showWait = [this] {
        // A request that comes before the view has loaded is dropped, not kept for later.
        if (isViewLoaded())
            waitHUD(view(), false, QString());
    };
    hooks.stopWait = [this] { stopWaitHUD(); };
    hooks.refreshHomePage = [this] { refreshWebView(); };
    hooks.setBookOpening = [this](const QString &md5) { setBookOpening(md5); };
    hooks.attachOpenBook = [this] { attachOpenBookToItsRecord(); };
    hooks.showRefusal = [this](const QString &message) {
        // An alert needs a window to show in; without one the refusal still leaves a trace in the
        // log.
        if (!isViewLoaded() || !view()->window()) {
            // The message is passed as an argument because a percent sign in it would be read as a
            // directive if it were the format string itself.
            qWarning("%s", qPrintable(message));
            return;
        }
        auto alert
            = ui::AlertController::alertControllerWithTitle(localized("BookIdentityClashTitle"), message);
        alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
        alert->showInWindow(view()->window());
    };
    return std::make_unique<RootLibraryScanner>(static_cast<const void *>(this), std::move(hooks));
}

CvUIRootViewController::~CvUIRootViewController()
{
    // Ending the registrations first means no notification handler can schedule another delayed
    // call after the cancellation on the next line.
    m_observerTable.reset();
    // The pending home page reload captures a bare `this` and would otherwise run on a destroyed
    // object. Delayed calls are found by owner address, and with several base classes a pointer to
    // one of them can hold a different address. Scheduling and cancelling must therefore both
    // convert `this` from this class, as they do here and in refreshWebView.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

// The interface file's part: the outlet views, made in code at the file's size.
void CvUIRootViewController::loadView()
{
    ViewController::loadView();
    ui::View *root = view();
    root->setFrame(m_initialFrame);
    root->setBackgroundColor(Qt::white);
    m_page->build(*root);
}

// All three panes are replaced together, so one left null in `panes` drops the controller held
// before. No view is added here; the shelf's view goes in when the root's view loads.
void CvUIRootViewController::setPanes(Panes panes)
{
    m_workspace = std::move(panes.workspace);
    m_reader = std::move(panes.reader);
    m_shelf = std::move(panes.shelf);
}

// The numbers below label steps and are not the running order: the page's steps up to 17 run
// before step 6. What matters is that the observers are registered before the shelf appears, the
// folder watch begins and sharing starts, so notifications those steps post find their handlers in
// place. The time given to the folder watch is read before the shelf is shown, so it is earlier
// than anything the later steps do.
void CvUIRootViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    ui::View *root = view();
    // 1.
    root->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    // 2.
    m_scanner->pendingNotebooks().clear();
    m_scanner->passwords().clear();
    // 3-5, 10-12, 15, 17.
    m_page->finish(this);
    // 6.
    m_scanner->installCoverView(*root);
    // 7. The base class lays out through viewWillLayoutSubviews itself: nothing to call here.
    // 8.
    m_observerTable = std::make_unique<CvUIRootObserverTable>(static_cast<const void *>(this),
        CvUIRootObserverTable::Targets { panes(), library(), *m_progress, *m_keys, *m_dialogs, *m_tagFilter,
            *m_richViews, *m_browserOverlay, *m_contentsPanel, *m_scanner, *m_sharing, *m_dragging,
            *m_cloudItems });
    // Asked for only after the table is registered, so a change notification that follows from it
    // is heard.
    fnd::UbiquitousKeyValueStore::defaultStore().synchronize();
    // 9.
    const QDateTime appStartTime = fnd::Clock::now();
    // 13. The shelf covers the whole root: the home web page beneath it is a native widget, which
    // shows over every view, so it goes out of sight.
    if (m_shelf) {
        if (CvUIWebView *web = m_page->webView())
            web->setHidden(true);
        m_shelf->view()->setFrame(root->bounds());
        // The shelf is not added as a child controller here, so its appearance calls are driven by
        // hand. As in UIKit, the begin call announces that the view will appear and the end call
        // that it did, and the view has to enter the hierarchy between the two. The frame is set
        // before that, so the shelf first appears at full size.
        m_shelf->beginAppearanceTransition(true, false);
        root->addSubview(m_shelf->sharedView());
        m_shelf->endAppearanceTransition();
    }
    // 14.
    m_cloudItems->scheduleFirstStartMark();
    // 16.
    m_dragging->installRecognizers();
    // 18.
    m_scanner->monitorDocDir(appStartTime);
    // 19.
    m_sharing->start();
    ui::BackgroundMonitor::shared().start();
}

bool CvUIRootViewController::prefersStatusBarHidden() const
{
    if (!m_workspace || m_workspace->view()->isHidden())
        return false;
    // The reader pane's navigation bar fades out in full-screen reading; it has none yet.
    return false;
}

// First phase of a rotation: any note popover is dismissed whether or not a reader is set, and of
// the panes only the reader is told.
void CvUIRootViewController::willRotateToInterfaceOrientation(int orientation, double duration)
{
    NotePopoverEditor::dismiss();
    if (m_reader)
        m_reader->willRotateToInterfaceOrientation(orientation, duration);
}

// Second phase of a rotation: the reader is told first, then the workspace. The root moves nothing
// itself; the new pane frames come from viewWillLayoutSubviews in the layout pass requested at the
// end.
void CvUIRootViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration)
{
    if (m_reader)
        m_reader->willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (m_workspace)
        m_workspace->willAnimateRotationToInterfaceOrientation(orientation, duration);
    // The base class lays out itself once the view is marked.
    view()->setNeedsLayout();
}

// No window is passed along: the progress display gets it from the function given in the
// constructor, which answers null until the view has loaded.
void CvUIRootViewController::showHUD(const QString &message, const QString &detail, const ui::Image *image,
    const QRectF &frame, double duration)
{
    m_progress->showHUD(message, detail, image, frame, duration);
}

void CvUIRootViewController::waitHUD(ui::View *view, bool userInteractionEnabled, const QString &text)
{
    m_progress->waitHUD(view, userInteractionEnabled, text);
}

void CvUIRootViewController::stopWaitHUD()
{
    m_progress->stopWaitHUD();
}

bool CvUIRootViewController::disableWaitHUD() const
{
    return m_progress->disableWaitHUD();
}

void CvUIRootViewController::setDisableWaitHUD(bool disable)
{
    m_progress->setDisableWaitHUD(disable);
}

// ---- Root dialogs and sync service dialogs (RootDialogs) ----------------------------------------

void CvUIRootViewController::addBook(ui::View *sender)
{
    m_dialogs->addBook(sender);
}

void CvUIRootViewController::dismissModalViewController()
{
    m_dialogs->dismissModalViewController();
}

void CvUIRootViewController::dismissPopover()
{
    m_dialogs->dismissPopover();
}

void CvUIRootViewController::dropboxHome(ui::View *sender)
{
    m_dialogs->dropboxHome(sender);
}

// ---- Library services ----------------------------------------------------------------------------

void CvUIRootViewController::populate()
{
    populate(false);
}

void CvUIRootViewController::populate(bool inBackground)
{
    m_scanner->populate(inBackground);
}

// A reader showing a book that had no record attaches to the new one.
void CvUIRootViewController::attachOpenBookToItsRecord()
{
    // The scanner calls this through its attachOpenBook hook. Suppose a reader shows a book with
    // identity "abc" that the library does not know yet, so currBook() is null. Once a record for
    // "abc" exists, the lookup finds it and the post below names the reader's current topic
    // together with that record.
    if (!m_reader)
        return;
    const auto reader = m_reader->fBookViewController();
    // Nothing to attach when no reader is active, when the reader shows no book, or when its book
    // already has a record. The last case also keeps repeated calls from posting again for a book
    // that is attached.
    if (!reader || reader->currentBookMd5().isEmpty() || reader->currBook())
        return;
    // If there is still no record, nothing is posted and the reader stays as it is. The identity
    // sent is the record's own md5real(), not the string used for the lookup.
    if (const auto book = CvModelTool::sharedInstance()->getBookFromMd5(reader->currentBookMd5()))
        fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic,
            static_cast<const void *>(this),
            { { QStringLiteral("topicid"), reader->currTopicId() },
                { QStringLiteral("bookmd5"), book->md5real() } });
}

void CvUIRootViewController::savedb_waiting()
{
    m_scanner->savedbWaiting();
}

void CvUIRootViewController::delayPopulate()
{
    // No waiting happens here: the delay belongs to whoever schedules this call, and the
    // background pass is asked for at once.
    populate(true);
}

void CvUIRootViewController::delayOpenBook(const QVariantMap &info)
{
    m_opening->delayOpenBook(info);
}

void CvUIRootViewController::openBook(const QVariantMap &info)
{
    m_opening->openBook(info);
}

// ---- Tag filter and upkeep (RootTagFilter) ------------------------------------------------------

QString CvUIRootViewController::currentTag() const
{
    return m_tagFilter->currentTag();
}

void CvUIRootViewController::setCurrentTag(const QString &tag)
{
    m_tagFilter->setCurrentTag(tag);
}

void CvUIRootViewController::refreshTagButton()
{
    m_tagFilter->refreshTagButton();
}

void CvUIRootViewController::delayUpdateHashTag()
{
    m_tagFilter->delayUpdateHashTag();
}

void CvUIRootViewController::delayUpgradeComments()
{
    m_tagFilter->delayUpgradeComments();
}

void CvUIRootViewController::startLauncher()
{
    CallTrace::record(QStringLiteral("CvUIRootViewController::startLauncher"));
}

void CvUIRootViewController::refreshWebView()
{
    // Each request restarts the wait, so requests at 0, 30 and 60 ms give one reload at 110 ms,
    // and a steady stream less than 50 ms apart keeps putting it off. The owner, name and empty
    // argument list must match those of the perform call below, or the earlier reload stays queued
    // beside the new one.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayRefreshWebView", {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayRefreshWebView", {},
        kRefreshWebViewDelayMs, [this] { delayRefreshWebView(); });
}

void CvUIRootViewController::delayRefreshWebView()
{
    // A hidden view is not reloaded: the way back to the library asks for a refresh again.
    CvUIWebView *web = m_page->webView();
    if (web && !web->isHidden() && m_page->homeURL().isValid())
        web->loadRequest(m_page->homeURL());
    // The shelf is refreshed even when the web page was skipped. With a shelf set, viewDidLoad
    // hides the web page, so this is then the refresh the user can see.
    if (m_shelf)
        m_shelf->refreshHome();
}

void CvUIRootViewController::goRootInner() const
{
    if (m_goRootInner)
        m_goRootInner();
}

void CvUIRootViewController::setting(const void *)
{
    m_dialogs->setting();
}

QString CvUIRootViewController::getBookOpening() const
{
    return defaults().stringForKey(kBookOpeningKey);
}

void CvUIRootViewController::setBookOpening(const QString &bookmd5)
{
    if (bookmd5.isEmpty())
        defaults().removeObjectForKey(kBookOpeningKey);
    else
        defaults().setObject(bookmd5, kBookOpeningKey);
    defaults().synchronize();
}

// ---- Rich views, browser overlay and contents panel ---------------------------------------------

bool CvUIRootViewController::webViewWillDownloadFile(CvUIWebView &view, const QString &bookmd5)
{
    // The home page's web view is recognised by address, and the overlay is told whether the
    // question came from it. Before the page has a web view the comparison is with null and gives
    // false.
    return m_browserOverlay->webViewWillDownloadFile(&view == m_page->webView(), bookmd5);
}

void CvUIRootViewController::webViewDownloadOK(CvUIWebView &, const QString &bookmd5)
{
    m_browserOverlay->webViewDownloadOK(bookmd5);
}

std::optional<QRectF> CvUIRootViewController::browserRegion(
    CIALBrowserViewController &, CIALBrowserObserver::Region region)
{
    return m_browserOverlay->browserRegion(region);
}

bool CvUIRootViewController::webViewWillDownloadFile(CIALBrowserViewController &, const QString &bookmd5)
{
    // The in-app browser is not the home page's web view, so the flag is false here without a
    // comparison.
    return m_browserOverlay->webViewWillDownloadFile(false, bookmd5);
}

void CvUIRootViewController::webViewDownloadOK(CIALBrowserViewController &, const QString &bookmd5)
{
    m_browserOverlay->webViewDownloadOK(bookmd5);
}

bool CvUIRootViewController::browserOnScreen() const
{
    return m_browserOverlay->onScreen();
}

bool CvUIRootViewController::richViewerOnScreen() const
{
    return m_richViews->viewerOnScreen();
}

ui::ViewController *CvUIRootViewController::exportChooser() const
{
    // The pointer is borrowed from the dialogs, which own the controller. It is null when they
    // hold none and must not be kept past the call, since clearing the dialog fields may destroy
    // what it points to.
    return m_dialogs->open().evernoteSettingController.get();
}

std::shared_ptr<CIALBrowserViewController> CvUIRootViewController::webDownloadController() const
{
    // Unlike exportChooser, this hands out shared ownership, so a caller holding the result keeps
    // the browser alive after the overlay lets go of it.
    return m_browserOverlay->browser();
}

void CvUIRootViewController::showHUDTimer()
{
    m_browserOverlay->showHUDTimer();
}

void CvUIRootViewController::ExpandSummary()
{
    m_contentsPanel->expand();
}

void CvUIRootViewController::stopBookSummaryFromButton()
{
    m_contentsPanel->stop(false);
}

// ---- Key commands -------------------------------------------------------------------------------

QList<ui::KeyCommand> CvUIRootViewController::keyCommands() const
{
    return m_keys->keyCommands();
}

void CvUIRootViewController::keyDown(const QString &command, unsigned flags)
{
    m_keys->keyDown(command, flags);
}

bool CvUIRootViewController::canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const
{
    return m_keys->canProcessKeyDown(command, flags, checked);
}

void CvUIRootViewController::delayUnlockKeyboard()
{
    m_keys->delayUnlockKeyboard();
}

// ---- The reader the user reads in -----------------------------------------------------------------

void CvUIRootViewController::quickLookAt(const QPointF &windowPoint, const ui::View *window)
{
    // A missing reader pane and a pane without an active reader both come out as null, and the
    // gesture is then dropped. smartZoomAt and escape follow the same rule.
    if (const auto reader = m_reader ? m_reader->fBookViewController() : nullptr)
        reader->QuickLookFromWindow(windowPoint, window);
}

void CvUIRootViewController::smartZoomAt(const QPointF &windowPoint, const ui::View *window)
{
    if (const auto reader = m_reader ? m_reader->fBookViewController() : nullptr)
        reader->SmartZoomFromWindow(windowPoint, window);
}

void CvUIRootViewController::escape()
{
    if (const auto reader = m_reader ? m_reader->fBookViewController() : nullptr)
        reader->EscapeCommand();
}

// ---- Theme, layout and drag routing -------------------------------------------------------------

void CvUIRootViewController::viewWillLayoutSubviews()
{
    ui::View *root = view();
    const QRectF bounds = root->bounds();
    const qreal w = bounds.width();
    // The casts give the list one common element type, and a pane that is not set stays null and
    // is skipped. The reader pane is not sized here. The workspace gets its frame before its panel
    // width is worked out below, so the extra layout pass it may be asked for already sees the new
    // bounds.
    for (ui::ViewController *pane : { static_cast<ui::ViewController *>(m_workspace.get()),
             static_cast<ui::ViewController *>(m_shelf.get()) })
        if (pane)
            pane->view()->setFrame(bounds);

    m_page->layout(bounds.size());

    if (m_workspace) {
        const int panel = CvRootLayout::boardPanelWidth(m_workspace->boardPanelRatio(), w);
        // The comparison keeps repeated layout passes from laying out the workspace each time. If
        // it holds 300 and the ratio now gives 320, it is set to 320 and laid out once; the next
        // pass at the same window width computes 320 again and does nothing.
        if (m_workspace->boardPanelWidth() != panel) {
            m_workspace->setBoardPanelWidth(panel);
            // Called directly, not by marking the view, so the workspace has taken up its new
            // panel width before this method returns.
            m_workspace->viewWillLayoutSubviews();
        }
    }
}

CvUIDragProcess *CvUIRootViewController::checkDragging(const QVariantMap &info)
{
    if (m_workspace && !m_workspace->view()->isHidden()) {
        if (CvUIDragProcess *target = m_workspace->checkDragging(info))
            return target;
    }
    // Reached when the workspace is unset or hidden, and also when it is visible but finds no
    // target for this drag, so the shelf gets its turn in that case too.
    return m_shelf ? m_shelf->checkDragging(info) : nullptr;
}

// checkDragging hands out a pane's target and never the root itself, so there is no highlight or
// other drag state here to undo.
void CvUIRootViewController::exitDragging(const QVariantMap &) { }

bool CvUIRootViewController::performDragOperation(const QVariantMap &)
{
    return false;
}

// ---- In-window dragging ---------------------------------------------------------------------------

void CvUIRootViewController::removeDragging()
{
    m_dragging->removeDragging();
}

// ---- User guides --------------------------------------------------------------------------------

void CvUIRootViewController::userManual(const void *)
{
    userGuide();
}

void CvUIRootViewController::userGuide()
{
    // The tooltip is hidden without animation and released, so a second call finds none and goes
    // straight on to the popover.
    if (m_tooltip) {
        m_tooltip->hideAnimated(false);
        m_tooltip.reset();
    }
    m_popovers->dismiss(RootPopoverSlot::Animation::None);
    // The menu is held by the root's popover slot, so a strong reference in its actions would make
    // a cycle and keep the root alive. With a weak one, an action that runs after the root has
    // gone does nothing. weak_from_this() yields an empty pointer unless a shared_ptr owns the
    // root, and the menu's actions would then have no effect.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The weak pointer has the base class's type, so it is cast back to reach this class's own
    // members. The shared pointer returned also keeps the root alive while the action runs.
    auto self = [weak] { return std::static_pointer_cast<CvUIRootViewController>(weak.lock()); };
    CvUIUserGuides::Menu menu = CvUIUserGuides::makeMenu(
        [self] {
            if (auto root = self())
                root->videoUserGuide();
        },
        [self] {
            if (auto root = self())
                root->m_popovers->hide(RootPopoverSlot::Animation::Animated);
        });
    m_popovers->present(menu.popover, QRectF(), view(), ui::PopoverArrowDirectionAny);
}

void CvUIRootViewController::videoUserGuide()
{
    // The guide menu that leads here sits in the popover slot; it is taken down without animation
    // before the sheet is presented.
    m_popovers->dismiss(RootPopoverSlot::Animation::None);
    // Weak for the same reason as in userGuide. No cast is needed because dismissViewController
    // can be called through the base class.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto sheet = CvUIUserGuides::makeVideoGuide(view()->bounds().size(), [weak] {
        if (auto root = weak.lock())
            root->dismissViewController(true);
    });
    presentViewController(sheet, true);
}

void CvUIRootViewController::startWalkThrough()
{
    // Without a current application service object the walk-through does nothing.
    if (AppServices *services = AppServices::current())
        services->importQuickGuide();
}

void CvUIRootViewController::stopLaucher() { }

// ---- Temporary storage clean-up -----------------------------------------------------------------

QString CvUIRootViewController::applicationLibraryDirectory()
{
    return fnd::StandardFolders::dataFolder();
}

// Describes to the cleaner where to look and when media may go, runs it to the end, then reports
// the result. The folders come from StandardFolders, and the store's path is given as a full file
// name.
void CvUIRootViewController::clearTempStorage()
{
    CvTempStorageCleaner::Places places;
    places.cacheFolder = fnd::StandardFolders::cacheFolder();
    // Given as a function, unlike the other folders, so the path is looked up when the cleaner
    // asks for it.
    places.temporaryFolder = [] { return fnd::StandardFolders::temporaryFolder(); };
    places.documentsFolder = fnd::StandardFolders::documentsFolder();
    places.storeFile = applicationLibraryDirectory() + QLatin1Char('/') + CorvaneSchema::kStoreFileName;
    CvTempStorageCleaner::Media media;
    // Copied to a local so that the lambda holds the engine pointer itself and not the root. A
    // null engine is passed on as it is. As busy is a function, the answer reflects the engine's
    // state when the cleaner asks, not when the clean-up was set up.
    iCloudSyncManager *icloud = m_icloud;
    media.busy = [icloud] { return CvTempStorageCleaner::iCloudKeepsMedia(icloud); };
    media.clearUnused = [] {
        // With no model there are no media records to go by, so the step is left out.
        if (CvModelTool *model = CvModelTool::sharedInstance())
            model->clearUnusedMedias();
    };
    const qint64 freed = CvTempStorageCleaner(places, media).clean();
    // The translated text marks the place for the amount with %@, the Apple format mark, which
    // QString::arg does not recognise, so it is replaced by hand. A translation without the mark
    // would show the message with no amount.
    const QString message = QCoreApplication::translate("Localizable", "FreeSpaceNotify")
                                .replace(QStringLiteral("%@"), CvTempStorageCleaner::freedText(freed));
    // The clean-up has already been done at this point; without a window only the report is
    // skipped.
    if (!isViewLoaded() || !view()->window())
        return;
    auto alert = ui::AlertController::alertControllerWithTitle(QString(), message);
    alert->addAction({ QCoreApplication::translate("Localizable", "OKButton"),
        ui::AlertController::ActionStyle::Cancel, {} });
    alert->showInWindow(view()->window());
}
