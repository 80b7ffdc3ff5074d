/*
 * Binds the root's notifications to the objects that answer them. One static table pairs a
 * notification name with a handler, a sender filter and a delivery rule; the constructor walks it
 * and registers an observer per row, and the destructor removes those registrations by id.
 * Handlers keep no state of their own: they get the Targets bundle and the notification, and pass
 * the work on to the targets. Rows marked MainThread run at once when posted there and are queued
 * otherwise; the remaining rows run inside the post, on the poster's thread.
 */
#include "app/CvUIRootObserverTable.h"

#include "app/AppNotifications.h"
#include "app/CvUIProgressDisplay.h"
#include "app/CvUIWindowDragging.h"
#include "app/KeyCommandDispatcher.h"
#include "app/RootBrowserOverlay.h"
#include "app/RootCloudItems.h"
#include "app/RootContentsPanel.h"
#include "app/RootDialogs.h"
#include "app/RootLibrary.h"
#include "app/RootLibraryPage.h"
#include "app/RootLibraryScanner.h"
#include "app/RootPanes.h"
#include "app/RootRichViews.h"
#include "app/RootSharing.h"
#include "app/RootTagFilter.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "library/LibraryNotifications.h"
#include "library/LibraryRefresh.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QPointF>
#include <QUrl>

namespace {

using T = CvUIRootObserverTable::Targets;
using N = fnd::Notification;

ui::View *senderView(const N &n)
{
    // A missing "sender" entry gives an invalid QVariant, whose value<ui::View *>() is null, so
    // the dialogs called with this result can receive a null view.
    return n.userInfo().value(QStringLiteral("sender")).value<ui::View *>();
}

// The library page repaints; while the reader shows, its workspace paints the status strips and
// is asked to (RefreshStatusView).
void refreshTheme(T &t, const N &)
{
    ui::ViewController &root = t.panes.rootViewController();
    // Leaves before the root.view() call below, so a theme change that comes before the root's
    // view is loaded does nothing here.
    if (!root.isViewLoaded())
        return;
    ui::ViewController *reader = t.panes.readerPane();
    // The order matters: view() is asked for only once the reader is known to exist and to be
    // loaded. A hidden reader counts as not showing.
    const bool readerShows = reader && reader->isViewLoaded() && !reader->view()->isHidden();
    // With the reader on screen the page gets false and the post below asks for the status strips;
    // with it hidden or absent the page gets true and nothing is posted.
    t.library.libraryPage().refreshTheme(!readerShows);
    if (readerShows)
        fnd::NotificationCenter::defaultCenter().post(
            notif::kRefreshStatusView, static_cast<const void *>(&root));
    root.view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
}

void createDraggingAtPoint(T &t, const N &n)
{
    // canConvert() also accepts types Qt can turn into a QPointF, such as QPoint; an invalid
    // variant fails the test.
    const QVariant point = n.value(QStringLiteral("point"));
    if (!t.panes.rootViewController().isViewLoaded() || !point.canConvert<QPointF>())
        return; // the point is required: a post without one shows nothing
    t.dragging.createDraggingAtPoint(point.toPointF(), n.value(QStringLiteral("fromWeb")).toBool());
}

void enterBackground(T &t, const N &)
{
    // The recorder is dropped before sharing hears of the background change; without a workspace
    // pane only the second step happens.
    if (CvUIRidovezuzeController *workspace = t.panes.workspacePane())
        workspace->setRecorder(nullptr);
    t.sharing.didEnterBackground();
}

void bookSummary(T &t, const N &n)
{
    // The entry must hold a shared_ptr to ui::ViewController itself. The cast shares ownership
    // with the posted pointer; a controller that is no NavigationController, or a missing one,
    // becomes null and is still handed to show().
    const auto controller
        = n.value(QStringLiteral("summaryController")).value<std::shared_ptr<ui::ViewController>>();
    t.contentsPanel.show(std::dynamic_pointer_cast<ui::NavigationController>(controller));
}

// Only remembered: the page the view navigated to is already loading.
void setHomeWebViewURL(T &t, const N &n)
{
    const QUrl url = n.value(QStringLiteral("URL")).toUrl();
    if (url.isValid())
        t.library.libraryPage().setHomeURL(url);
}

// The share screen announces notebooks to the connected peer.
void shareNotebookWithBonjour(T &t, const N &n)
{
    t.sharing.connection().sendUserMsg(QStringLiteral("share_notebook"), n.userInfo());
}

void shareNotebooksWithBonjour(T &t, const N &n)
{
    // Differs from the single-notebook message only in its name; both send the user info as it
    // came.
    t.sharing.connection().sendUserMsg(QStringLiteral("share_notebooks"), n.userInfo());
}

} // namespace

const std::vector<CvUIRootObserverTable::Row> &CvUIRootObserverTable::rows()
{
    using enum Sender;
    using enum Delivery;
    // Built once, on the first call, and shared by every instance; that works because the handlers
    // capture nothing and get their objects through T. A row reads: notification name,
    // selector-style label, handler, sender, delivery. MainThread is used for the three HUD rows,
    // the two home web view rows, PopulateShelf and updateBooks. Every row listens to Anyone
    // except the key-value store row, which is tied to the default store. The Evernote sign-in,
    // Evernote logout and Dropbox logout rows all end in accountChanged().
    static const std::vector<Row> table = {
        { notif::kClearContentsView, "ClearContentsView:",
            [](T &t, const N &) { t.contentsPanel.fitToNotebook(); }, Anyone, PostingThread },
        { notif::kUpgradeComments, "UpgradeComments:", [](T &t, const N &) { t.tagFilter.upgradeComments(); },
            Anyone, PostingThread },
        { notif::kUpdateHashtags, "UpdateHashtags:", [](T &t, const N &) { t.tagFilter.updateHashtags(); },
            Anyone, PostingThread },
        { ui::Keyboard::kWillShowName, "keyboardWillShow:",
            [](T &t, const N &) { t.keys.setKeyboardShowing(true); }, Anyone, PostingThread },
        { ui::Keyboard::kDidHideName, "keyboardDidHide:",
            [](T &t, const N &) { t.keys.setKeyboardShowing(false); }, Anyone, PostingThread },
        { notif::kCreateDraggingAtPoint, "createDraggingAtPoint:", &createDraggingAtPoint, Anyone,
            PostingThread },
        { notif::kRefreshStatusBarPos, "viewWillLayoutSubviews",
            [](T &t, const N &) { t.panes.rootViewController().viewWillLayoutSubviews(); }, Anyone,
            PostingThread },
        { notif::kShowHUD, "ShowHUD:", [](T &t, const N &n) { t.progress.ShowHUD(n.userInfo()); }, Anyone,
            MainThread },
        { notif::kWaitHUD, "WaitHUD:", [](T &t, const N &n) { t.progress.WaitHUD(n.userInfo()); }, Anyone,
            MainThread },
        { notif::kStopWaitHUD, "StopWaitHUD:", [](T &t, const N &) { t.progress.StopWaitHUD(); }, Anyone,
            MainThread },
        { notif::kCloseRichView, "CloseRichView:", [](T &t, const N &) { t.richViews.close(); }, Anyone,
            PostingThread },
        { notif::kOpenRichView, "OpenRichView:", [](T &t, const N &n) { t.richViews.open(n.userInfo()); },
            Anyone, PostingThread },
        { notif::kSetHomeWebViewURL, "SetHomeWebViewURL:", &setHomeWebViewURL, Anyone, MainThread },
        { notif::kRefreshHomeWebView,
            "RefreshHomeWebView:", [](T &t, const N &) { t.library.refreshWebView(); }, Anyone, MainThread },
        { ui::BackgroundMonitor::kDidEnterBackgroundName, "applicationDidEnterBackground:", &enterBackground,
            Anyone, PostingThread },
        { ui::BackgroundMonitor::kWillEnterForegroundName, "applicationWillEnterForeground:",
            [](T &t, const N &) { t.sharing.willEnterForeground(); }, Anyone, PostingThread },
        { notif::kShareNotebookWithBonjour, "ShareNotebookWithBonjour:", &shareNotebookWithBonjour, Anyone,
            PostingThread },
        { notif::kShareNotebooksWithBonjour, "ShareNotebooksWithBonjour:", &shareNotebooksWithBonjour, Anyone,
            PostingThread },
        { notif::kAppWalkThrough, "AppWalkThrough:",
            [](T &t, const N &n) { t.dialogs.appWalkThrough(n.userInfo()); }, Anyone, PostingThread },
        { notif::kDropboxSelect, "DropboxSelect:", [](T &t, const N &) { t.dialogs.dropboxSelect(); }, Anyone,
            PostingThread },
        { notif::kWebDownload, "WebDownload:", [](T &t, const N &n) { t.browserOverlay.open(n.userInfo()); },
            Anyone, PostingThread },
        { notif::kStopBookSummary, "StopBookSummary:",
            [](T &t, const N &n) { t.contentsPanel.stop(n.value(QStringLiteral("force")).toBool()); }, Anyone,
            PostingThread },
        { notif::kBookSummary, "BookSummary:", &bookSummary, Anyone, PostingThread },
        { notif::kStopWebDownload, "StopWebDownload:", [](T &t, const N &) { t.browserOverlay.close(); },
            Anyone, PostingThread },
        { InterfaceTheme::kRefreshThemeName, "RefreshTheme:", &refreshTheme, Anyone, PostingThread },
        { notif::kPopulateShelf, "PopulateShelf:",
            [](T &t, const N &n) { t.scanner.refresh().populateShelf(n.userInfo()); }, Anyone, MainThread },
        { notif::kSwitchTag, "SwitchTag:", [](T &t, const N &n) { t.tagFilter.switchTag(n.userInfo()); },
            Anyone, PostingThread },
        { notif::kShelfEditTags, "ShelfEditTags:",
            [](T &t, const N &n) { t.tagFilter.shelfEditTags(n.userInfo()); }, Anyone, PostingThread },
        { notif::kPushDropboxFolderList, "PushDropboxFolderList:",
            [](T &t, const N &) { t.dialogs.pushDropboxFolderList(); }, Anyone, PostingThread },
        { notif::kPopDropboxFolderList, "PopDropboxFolderList:",
            [](T &t, const N &) { t.dialogs.popDropboxFolderList(); }, Anyone, PostingThread },
        { notif::kDropboxExport, "DropboxExport:", [](T &t, const N &) { t.dialogs.dropboxExport(); }, Anyone,
            PostingThread },
        { notif::kEvernoteExport, "EvernoteExport:", [](T &t, const N &) { t.dialogs.evernoteExport(); },
            Anyone, PostingThread },
        { notif::kDropboxExportSelect, "DropboxExportSelect:",
            [](T &t, const N &n) { t.dialogs.dropboxHome(senderView(n)); }, Anyone, PostingThread },
        { notif::kEvernoteExportSelect, "EvernoteExportSelect:",
            [](T &t, const N &n) { t.dialogs.evernoteExportSelect(senderView(n)); }, Anyone, PostingThread },
        { notif::kBookImportFromEvernote, "BookImportFromEvernote:",
            [](T &t, const N &n) { t.dialogs.bookImportFromEvernote(senderView(n)); }, Anyone,
            PostingThread },
        { notif::kEvernoteAuthenticated, "EvernoteAuthenticated:",
            [](T &t, const N &) { t.dialogs.accountChanged(); }, Anyone, PostingThread },
        { notif::kEvernoteLogout, "EvernoteLogout:", [](T &t, const N &) { t.dialogs.accountChanged(); },
            Anyone, PostingThread },
        { notif::kDropboxLogout, "DropboxLogout:", [](T &t, const N &) { t.dialogs.accountChanged(); },
            Anyone, PostingThread },
        { notif::kRenderRichView, "RenderRichView:",
            [](T &t, const N &n) { t.richViews.render(n.userInfo()); }, Anyone, PostingThread },
        { notif::kUpdateBooks, "updateBooks:", [](T &t, const N &) { t.scanner.refresh().updateBooks(); },
            Anyone, MainThread },
        { fnd::UbiquitousKeyValueStore::kDidChangeExternallyName,
            "updateKVStoreItems:", [](T &t, const N &n) { t.cloudItems.updateKVStoreItems(n); },
            DefaultKeyValueStore, PostingThread },
    };
    return table;
}

// Copies the targets into a shared_ptr held by this table, so that an expired weak pointer tells a
// queued call the table is gone.
CvUIRootObserverTable::CvUIRootObserverTable(const void *observer, const Targets &targets)
    : m_targets(std::make_shared<Targets>(targets))
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *store = &fnd::UbiquitousKeyValueStore::defaultStore();
    std::weak_ptr<Targets> weak = m_targets;
    for (const Row &row : rows()) {
        const Handler method = row.method;
        std::function<void(const fnd::Notification &)> handle;
        if (row.delivery == Delivery::MainThread) {
            handle = [weak, method](const fnd::Notification &n) {
                // Already on the main thread, the handler runs directly instead of being queued,
                // so its effects are in place when this observer returns.
                if (fnd::MainThread::isMainThread()) {
                    if (auto targets = weak.lock())
                        method(*targets, n);
                    return;
                }
                // The notification is captured by value because the caller's reference may be gone
                // when the queued block runs. The weak pointer is locked there, not here: a table
                // destroyed between the post and the run makes the block do nothing.
                fnd::MainThread::async([weak, method, n] {
                    if (auto targets = weak.lock())
                        method(*targets, n);
                });
            };
        } else {
            // No thread check here: the handler runs on the thread that calls the observer and
            // finishes before it returns. enterBackground, for example, is done within the
            // delivery, not in a later event-loop turn.
            Targets *targets = m_targets.get();
            handle = [targets, method](const fnd::Notification &n) { method(*targets, n); };
        }
        // Anyone becomes a null sender; the store row passes the store's address. The returned id
        // is kept because the destructor needs it.
        m_ids.push_back(center.addObserver(observer, row.notification,
            row.sender == Sender::DefaultKeyValueStore ? store : nullptr, handle));
    }
}

// The body runs before m_targets is released, since members are destroyed after it, so the
// registrations are removed before the raw pointer in the PostingThread closures goes stale.
// Blocks already queued on the main thread are not cancelled; their weak pointer fails to lock.
CvUIRootObserverTable::~CvUIRootObserverTable()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    for (quint64 id : m_ids)
        center.removeObserverById(id);
}
