#pragma once
// The root view controller: the library home page under the study workspace, the general receiver
// of the system's notifications (41 observers; CvUIRootObserverTable hands each to the part that
// owns its state) and the place the panes ask to open books, rescan the library or find drop
// targets. It is made once at launch and lives as
// long as the process.
//
// viewDidLoad finishes the library page (RootLibraryPage), puts the off-screen EPUB cover view at
// index 0, registers the observers, starts the sharing listener and, on a first start, marks the
// start once the application delegate reports it started.
//
// Owned parts, each with one job: the library page's views (RootLibraryPage), the one popover
// (RootPopoverSlot), key commands (KeyCommandDispatcher), book opening (RootBookOpening), the tag filter
// (RootTagFilter), dialogs (RootDialogs), rich views, browser overlay and contents panel, device sharing
// (RootSharing), the library scanner and covers (RootLibraryScanner), the progress display and in-window
// dragging, the cloud key-value items and the first-start mark (RootCloudItems). The launcher, web
// server and shared-notebook stand-ins record their calls (CallTrace) until those parts exist.
//
// The book-opening mark (corvane_bookopening) is set while a book is being opened; the next
// launch's crash guard reads it.
// Thread contract: main thread only; the delayed retries run on the main thread's delayed calls.
#include "app/CvUIWebViewDelegate.h"
#include "app/KeyCommandHost.h"
#include "app/MenuCommandTarget.h"
#include "app/NotebookHandOffRoot.h"
#include "app/ReaderRequests.h"
#include "app/RootLibrary.h"
#include "app/RootOverlays.h"
#include "app/RootPanes.h"
#include "app/SharingReceiveHost.h"
#include "base/views/CvUIDragProcess.h"
#include "epub/CIALBrowserObserver.h"
#include "exchange/SharingConnectionHost.h"
#include "platform/uikit/ViewController.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class CIALBrowserViewController;
class CvUIWindowDragging;
class CvUIProgressDisplay;
class CvUIBookShelfViewController;
class CvUIDetailViewController;
class CvUIRidovezuzeController;
class CvUIWebView;
class JDFTooltipView;
class KeyCommandDispatcher;
class iCloudSyncManager;
class RootBookOpening;
class RootCloudItems;
class CvUIRootObserverTable;
class RootPopoverSlot;
class RootDialogs;
class RootLibraryPage;
class RootLibraryScanner;
class RootBrowserOverlay;
class RootContentsPanel;
class RootRichViews;
class RootSharing;
class SharingReceive;
class RichViewController;
class RootTagFilter;
namespace fnd {
class Notification;
}
namespace ui {
class Button;
class Image;
class GestureRecognizer;
class NavigationController;
class ProgressHud;
class SplitViewController;
}

class CvUIRootViewController : public ui::ViewController,
                               public CvUIDragProcess,
                               public CvUIWebViewDelegate,
                               public CIALBrowserObserver,
                               public MenuCommandTarget,
                               public NotebookHandOffRoot,
                               public SharingConnectionHost,
                               public SharingReceiveHost,
                               public ReaderRequests,
                               private RootPanes,
                               private KeyCommandHost,
                               private RootOverlays,
                               private RootLibrary
{
public:
    CvUIRootViewController();
    ~CvUIRootViewController() override;

    // The frame the view is made with (the interface file's); the window sets the real one. Call
    // before the view is first used.
    void setInitialFrame(const QRectF &frame) { m_initialFrame = frame; }

    // Rescans the documents folder into the library: populate(false).
    void populate();
    // false: a pass now on this (the main) thread. true: saves the store, then runs the pass on
    // the background task thread and returns at once; the completion comes back to the main thread.
    void populate(bool inBackground) override;
    // The populate that launch and folder changes schedule (after a delay, cancellable): a
    // background pass.
    void delayPopulate();
    // The library scanner: passes, folder watch, covers of new books.
    RootLibraryScanner &libraryScanner() { return *m_scanner; }
    // Opens a book from an open-book dictionary {"bookmd5", "topicid", "noteid", "page", ...}
    // (RootBookOpening): later, replacing a pending open, or at once.
    void delayOpenBook(const QVariantMap &info) override;
    void openBook(const QVariantMap &info);
    void startLauncher();
    // Saves the store, then hides the wait display the folder watch showed.
    void savedb_waiting();
    // Reloads the home page 0.05 s later; requests within that time reload once.
    void refreshWebView() override;
    // Opens the preferences window.
    void setting(const void *sender);

    QString getBookOpening() const;
    // An empty identity clears the mark. The defaults are written at once (the mark must survive
    // a crash that follows).
    void setBookOpening(const QString &bookmd5) override;

    // The library page's views (null until the view loads).
    RootLibraryPage &libraryPage() override { return *m_page; }

    // ---- Construction and lifecycle ----------------------------------------------------------
    void viewDidLoad() override;

    // ---- Progress display (CvUIProgressDisplay) ----------------------------------------------
    // Messages show on the view's window. A post from another thread is handled on the main
    // thread (the handlers touch views); a post on the main thread is handled before post() returns.
    void showHUD(const QString &message, const QString &detail, const ui::Image *image, const QRectF &frame,
        double duration);
    void waitHUD(ui::View *view, bool userInteractionEnabled, const QString &text);
    CvUIProgressDisplay *progressDisplay() const { return m_progress.get(); }

    // ---- Device sharing (the connection itself is the exchange's) -----------------------------
    RootSharing &sharing() { return *m_sharing; }

    // ---- Rich views, browser overlay and contents panel (RootRichViews, RootBrowserOverlay,
    // RootContentsPanel) ---------------------------------------------------------------------
    // The home web view's and the browser's download questions and reports (RootBrowserOverlay).
    bool webViewWillDownloadFile(CvUIWebView &view, const QString &bookmd5) override;
    void webViewDownloadOK(CvUIWebView &view, const QString &bookmd5) override;
    std::optional<QRectF> browserRegion(
        CIALBrowserViewController &browser, CIALBrowserObserver::Region region) override;
    bool webViewWillDownloadFile(CIALBrowserViewController &browser, const QString &bookmd5) override;
    void webViewDownloadOK(CIALBrowserViewController &browser, const QString &bookmd5) override;
    // The contents panel's expand button.
    void ExpandSummary();
    RootRichViews &richViews() { return *m_richViews; }
    RootBrowserOverlay &browserOverlay() { return *m_browserOverlay; }
    // The in-app browser while it is open or closing (RootBrowserOverlay); null otherwise.
    std::shared_ptr<CIALBrowserViewController> webDownloadController() const;
    RootContentsPanel &contentsPanel() { return *m_contentsPanel; }
    // Back to the library through the application delegate (set at launch; unset: nothing).
    void setGoRootInner(std::function<void()> goRootInner) { m_goRootInner = std::move(goRootInner); }
    void goRootInner() const override;

    // ---- Device sharing (CvUIRootViewControllerSharing.cpp) ------------------------------------
    // Starts the local transfer web site (the hand-off, without a stream connection).
    void startWebServer() override;
    // Receives the notebooks of a sharing message (a JSON text) from the peer whose address the
    // home web view holds (SharingReceive).
    void processShareNotebook(const QString &messageBody) override;
    // The local site's pages in the home view (a stand-in: recorded).
    void delayWebSiteClick() override;
    // The peer's address, kept by the home web view for the download.
    void setPeerAddress(const QString &ipAddress) override;
    SharingReceive &sharingReceive() { return *m_receive; }
    // SharingReceiveHost
    void ask(const QString &title, const QString &message, const QStringList &buttons,
        std::function<void(int index)> answer) override;
    void tell(const QString &title, const QString &message) override;
    void showProgress(const QString &label, qint64 received, qint64 expected) override;
    void hideProgress() override;
    QHostAddress peerAddress() const override;
    void sendUserMsg(const QString &name) override;
    QString importBook(const QString &path, const QString &topicId) override;

    // ---- Key commands and command dispatch (KeyCommandDispatcher) -----------------------------
    // The window's key commands, made anew on every key (they follow the editing state).
    QList<ui::KeyCommand> keyCommands() const override;
    // Runs a key with its modifier flags, or a menu command with flags 0.
    void keyDown(const QString &command, unsigned flags) override;
    // Whether the key or command can run now; `checked` (may be null) is passed on to the panes,
    // which may set it for a menu item's check mark.
    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const override;
    KeyCommandDispatcher &keyCommandDispatcher() { return *m_keys; }
    // The root's one popover (the dialogs, the tag editor and the guide menu take turns in it).
    RootPopoverSlot &popovers() { return *m_popovers; }

    // ---- The reader the user reads in (the reader pane's active reader) -----------------------
    void quickLookAt(const QPointF &windowPoint, const ui::View *window) override;
    void smartZoomAt(const QPointF &windowPoint, const ui::View *window) override;
    void escape() override;

    // ---- Layout, theme and drag routing ---------------------------------------------------------
    // Lays out the library page for a wide (W > H) or tall window (CvRootLayout) and gives the
    // study workspace its notebook-pane width, asking it to lay out again only when the width
    // changed.
    void viewWillLayoutSubviews() override;
    // Top of the drop-target chain: the study workspace's answer while its view shows, else the
    // shelf's. The root itself takes no drops.
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;

    // ---- In-window dragging (CvUIWindowDragging) -------------------------------------------------
    CvUIWindowDragging &windowDragging() { return *m_dragging; }

    // ---- User guides --------------------------------------------------------------------------
    // The help button's action and the menu's "UserGuide" command: opens the user guide menu.
    void userManual(const void *sender) override;
    // The user guide menu: five coach-mark tours and the video guide ("Tips"), as a dialog popover
    // that replaces the root's popover and any tooltip.
    void userGuide();
    // The video guide list beside its player, in a form sheet of the root's aspect ratio.
    void videoUserGuide();

    // ---- Temporary storage clean-up (CvTempStorageCleaner) -----------------------------------
    // Deletes our caches, our temporary files, package and export files of the library folder and
    // what waits in its Inbox, drops unused media while iCloud is idle, and tells the user how many
    // whole MiB were freed. Blocks the main thread for the walk.
    void clearTempStorage() override;
    // The iCloud engine whose activity keeps the media during a clean-up (not owned; it outlives
    // the root). Unset: nothing syncs, so the clean-up drops unused media.
    void setICloudSyncManager(iCloudSyncManager *engine) { m_icloud = engine; }
    iCloudSyncManager *icloudSyncManager() const override { return m_icloud; }

    // ---- Root dialogs and sync service dialogs (RootDialogs) ------------------------------------
    RootDialogs &dialogs() { return *m_dialogs; }
    // The import menu in a 240 x 160 popover pointing up at `sender`.
    void addBook(ui::View *sender);
    // Clears the dialog fields and dismisses what the root presents; RefreshStatusBarPos follows.
    void dismissModalViewController();
    // Dismisses the root's popover without animation and forgets it.
    void dismissPopover();
    // The Dropbox home dialog (account screen; folder browser pushed while an account is linked).
    void dropboxHome(ui::View *sender);

    // ---- Properties ---------------------------------------------------------------------------
    // The library's tag filter and its tag chooser (RootTagFilter); setting the filter retitles
    // the tags button.
    QString currentTag() const;
    void setCurrentTag(const QString &tag);
    RootTagFilter &tagFilter() { return *m_tagFilter; }

    // Child controllers (null until set). The launch sets all three at once, before the root's
    // view loads: loading it shows the shelf. The workspace and the shelf fill the root at each
    // layout pass.
    struct Panes
    {
        std::shared_ptr<CvUIRidovezuzeController> workspace;
        std::shared_ptr<CvUIDetailViewController> reader;
        std::shared_ptr<CvUIBookShelfViewController> shelf;
    };
    void setPanes(Panes panes);
    const std::shared_ptr<CvUIRidovezuzeController> &ridovezuzeController() const { return m_workspace; }
    const std::shared_ptr<CvUIDetailViewController> &detailController() const { return m_reader; }
    const std::shared_ptr<CvUIBookShelfViewController> &shelfController() const { return m_shelf; }

protected:
    void loadView() override;

private:
    // Forwarded to the parts that own them; no caller outside the root asks the root for them.
    void delayRefreshWebView();
    // Touch-interface status bar rule: wider than tall hides it; otherwise it follows the study
    // workspace (shown while the workspace is hidden).
    bool prefersStatusBarHidden() const;
    bool shouldAutorotate() const { return true; }
    int supportedInterfaceOrientations() const { return 30; }
    void willRotateToInterfaceOrientation(int orientation, double duration);
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration);
    void stopWaitHUD();
    // The message that a book is already in the library (RootBrowserOverlay).
    void showHUDTimer();
    // The contents panel's close button (the close is never forced).
    void stopBookSummaryFromButton();
    void delayUnlockKeyboard();
    void removeDragging();
    // The walk-through's start: the application delegate imports the quick guide.
    void startWalkThrough();
    void stopLaucher();
    // The folder that holds the store.
    static QString applicationLibraryDirectory();
    // Wait displays are suppressed while set (the sharing receiver sets it during a transfer).
    bool disableWaitHUD() const;
    void setDisableWaitHUD(bool disable);
    void refreshTagButton();
    // The coalesced upkeep jobs that UpdateHashtags and UpgradeComments schedule.
    void delayUpdateHashTag();
    void delayUpgradeComments();

    // The panes and overlays as the parts ask for them.
    ui::ViewController &rootViewController() override { return *this; }
    CvUIRidovezuzeController *workspacePane() const override { return m_workspace.get(); }
    CvUIDetailViewController *readerPane() const override { return m_reader.get(); }
    CvUIBookShelfViewController *shelfPane() const override { return m_shelf.get(); }
    bool browserOnScreen() const override;
    bool richViewerOnScreen() const override;
    ui::ViewController *exportChooser() const override;
    RootPanes &panes() { return *this; }
    const RootOverlays &overlays() const { return *this; }
    RootLibrary &library() { return *this; }
    std::unique_ptr<RootLibraryScanner> makeLibraryScanner();

    void attachOpenBookToItsRecord();

    QRectF m_initialFrame { 0, 0, 1024, 768 };
    std::shared_ptr<CvUIRidovezuzeController> m_workspace;
    std::shared_ptr<CvUIDetailViewController> m_reader;
    std::shared_ptr<CvUIBookShelfViewController> m_shelf;
    // A tooltip the user guide menu takes the place of.
    std::shared_ptr<JDFTooltipView> m_tooltip;
    std::function<void()> m_goRootInner;
    std::unique_ptr<CvUIProgressDisplay> m_progress;
    std::unique_ptr<RootLibraryPage> m_page;
    std::unique_ptr<RootLibraryScanner> m_scanner;
    // Before the parts that present in it: it goes after them.
    std::unique_ptr<RootPopoverSlot> m_popovers;
    std::unique_ptr<KeyCommandDispatcher> m_keys;
    std::unique_ptr<RootBookOpening> m_opening;
    std::unique_ptr<RootTagFilter> m_tagFilter;
    std::unique_ptr<RootDialogs> m_dialogs; // after the fields it clears: it goes first
    // The rich views, the browser overlay and the contents panel.
    std::unique_ptr<RootRichViews> m_richViews;
    std::unique_ptr<RootBrowserOverlay> m_browserOverlay;
    std::unique_ptr<RootContentsPanel> m_contentsPanel;
    std::unique_ptr<RootSharing> m_sharing;
    std::unique_ptr<SharingReceive> m_receive;
    std::shared_ptr<ui::ProgressHud> m_receiveHud;
    std::unique_ptr<CvUIWindowDragging> m_dragging;
    std::unique_ptr<RootCloudItems> m_cloudItems;
    iCloudSyncManager *m_icloud = nullptr;
    // Last: its registrations end before the parts they reach go.
    std::unique_ptr<CvUIRootObserverTable> m_observerTable;
};
