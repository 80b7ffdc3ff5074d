/*
 * Builds the application's panes at launch, wires them together and afterwards routes requests for
 * books, notebooks, files and URLs to them. The launch order is fixed: panes, running mark, crash
 * guard, window, delayed work, and last the book of the previous run. The panes reach each other
 * through host adapters owned here and through callbacks, which the destructor partly has to undo
 * because panes are shared and may live longer. Requests come in as observed notifications or
 * direct calls and mostly go out as delayOpenBook() on the root or as further notifications. Marks
 * in the user defaults carry the last book and an unfinished run over to the next launch.
 */
#include "app/RovudozevAppDelegate.h"

#include "app/AppDelegate.h"
#include "app/AppLibraryHosts.h"
#include "app/AppMenuBar.h"
#include "app/AppNotifications.h"
#include "app/AppUrl.h"
#include "app/CvUIRootViewController.h"
#include "app/CvUIWebView.h"
#include "app/CvWindow.h"
#include "app/DatabaseMigration.h"
#include "app/RootDialogs.h"
#include "app/RootLibraryPage.h"
#include "app/RootSharing.h"
#include "app/RootTagFilter.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "epub/CIALBrowserViewController.h"
#include "exchange/CvUIFileExportViewController.h"
#include "exchange/CvUIFileImportViewController.h"
#include "exchange/CvUINotebookShareController.h"
#include "exchange/ExportAnkiViewController.h"
#include "exchange/ExportPDFViewController.h"
#include "exchange/NotebookPackageOpening.h"
#include "exchange/SampleNotebookImport.h"
#include "library/CvBookTagTableView.h"
#include "library/CvBookTagViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUIBookSwitchController.h"
#include "library/CvUICloneController.h"
#include "library/CvUIHashtagViewController.h"
#include "library/CvUITopicSelectController.h"
#include "library/CvUITopicSwitchController.h"
#include "library/CvUIUserSwitchController.h"
#include "mindmap/MindMapThumbnailRender.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notebook/NotebookNotifications.h"
#include "notes/CvInputSuggestionController.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/View.h"
#include "reader/CvUIBookStyleController.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderNotifications.h"
#include "review/CvUIHomeNotesController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/StudyHomeNotesHost.h"
#include "sync/CvUIEvernoteSettingController.h"
#include "sync/iCloudSyncManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

const QString kAppRunningKey = QStringLiteral("corvane_apprunning");
const QString kLastBookKey = QStringLiteral("corvane_lastbookmd5");
const QString kLastTopicKey = QStringLiteral("corvane_lasttopicid");
const QString kUpgradedCommentsKey = QStringLiteral("corvane_upgradedcomments");
const QString kWalkThroughKey = QStringLiteral("corvane_appwalkthrough_2_2_3");
constexpr int kFocusNoteDelayMs = 1000;

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// reopen() reads the book and the topic as a pair, so they are removed together.
void forgetLastBook()
{
    defaults().removeObjectForKey(kLastBookKey);
    defaults().removeObjectForKey(kLastTopicKey);
    defaults().synchronize();
}

// Whether two files hold the same bytes (false when either cannot be read).
bool sameContents(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // Different sizes settle the answer without reading. Two empty files pass this test, skip the
    // loop and count as the same.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!fa.atEnd()) {
        const QByteArray ca = fa.read(kChunk);
        // An empty chunk before the end of the file means that reading failed; it counts as a
        // difference and also keeps the loop from running forever.
        if (ca.isEmpty() || ca != fb.read(kChunk))
            return false;
    }
    return true;
}

// The file a notification's "url" names: a file URL, or a path as it stands.
QString localPathOf(const QVariant &url)
{
    return url.canConvert<QUrl>() && url.toUrl().isLocalFile() ? url.toUrl().toLocalFile() : url.toString();
}

template <class T> std::shared_ptr<T> make()
{
    return std::make_shared<T>();
}

} // namespace

// Without a window this object makes its own, 1024 x 768; a given one is shared with the caller.
// The application delegate may be null, so each use of it below is guarded and has an answer for
// that case.
RovudozevAppDelegate::RovudozevAppDelegate(AppDelegate *appDelegate, std::shared_ptr<CvWindow> window)
    : m_appDelegate(appDelegate)
    , m_window(window ? std::move(window) : std::make_shared<CvWindow>(QRectF(0, 0, 1024, 768)))
{
}

// Null until buildPanes() has made the root controller. The next three accessors hand out the same
// object under other interfaces, and this object keeps its ownership.
MenuCommandTarget *RovudozevAppDelegate::menuCommands() const
{
    return m_rootController.get();
}

NotebookHandOffRoot *RovudozevAppDelegate::notebookHandOff() const
{
    return m_rootController.get();
}

CvUIDragProcess *RovudozevAppDelegate::dropTargets() const
{
    return m_rootController.get();
}

ReaderRequests *RovudozevAppDelegate::readerRequests() const
{
    return m_rootController.get();
}

CvUIBookShelfViewController *RovudozevAppDelegate::shelfController() const
{
    return m_rootController ? m_rootController->shelfController().get() : nullptr;
}

// The host adapters are members and die with this object, while the panes are shared and may stay.
// A pane that keeps a plain pointer to an adapter has to be unhooked here first, so a new
// setHost() call in buildPanes() may need its counterpart in this destructor.
RovudozevAppDelegate::~RovudozevAppDelegate()
{
    // Others may still hold the shelf's notes list: it must not reach the host going with us.
    if (m_rootController && m_rootController->shelfController()
        && m_rootController->shelfController()->fNotesController)
        m_rootController->shelfController()->fNotesController->setHost(nullptr);
    if (m_rootController && m_rootController->shelfController())
        m_rootController->shelfController()->setHost(nullptr);
    // Nor the book grid its hosts.
    if (m_rootController && m_rootController->shelfController()
        && m_rootController->shelfController()->fBooksController) {
        m_rootController->shelfController()->fBooksController->setGridHost(nullptr);
        m_rootController->shelfController()->fBooksController->setCloudHost(nullptr);
    }
    if (m_readerController && m_readerController->fUserSwitchController) {
        m_readerController->fUserSwitchController->setHost(nullptr);
        m_readerController->fUserSwitchController->setCloudHost(nullptr);
    }
    if (m_readerController && m_readerController->bookSwitchController)
        m_readerController->bookSwitchController->setHost(nullptr);
    // Most of the observer blocks capture this object, so none may be left to run after it is
    // gone.
    for (quint64 id : m_observers)
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    // Calls are cancelled by the address they were scheduled under, so the cast here matches the
    // one used at scheduling. The root has its own line because the delayed populate of the launch
    // is keyed to the root and holds a plain pointer to it.
    fnd::DelayedCalls::cancelAll(static_cast<QObject *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(m_rootController.get()));
}

QString RovudozevAppDelegate::applicationDocumentsDirectory()
{
    return fnd::StandardFolders::documentsFolder();
}

QString RovudozevAppDelegate::applicationLibraryDirectory()
{
    return fnd::StandardFolders::dataFolder();
}

// Gives an empty string for an unknown book or one without a file name. Otherwise folder and name
// are joined, "a" and "b.pdf" to "a/b.pdf", or the name alone is used when there is no folder, and
// the result is resolved in the library. Whether the file exists is not checked.
QString RovudozevAppDelegate::getBookFileNameFromMd5(const QString &md5)
{
    const auto book = CvModelTool::sharedInstance()->getBookFromMd5(md5);
    if (!book || book->file().isEmpty())
        return {};
    const QString folder = book->path();
    return CvModelTool::libraryFilePath(
        folder.isEmpty() ? book->file() : folder + QLatin1Char('/') + book->file());
}

// Copies, compares and only then removes the original, so a full disk or a failed read does not
// cost the only good copy. Returns the path of the copy, or a null string when there was no
// regular file or no faithful copy could be made.
QString RovudozevAppDelegate::setFileAside(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QString aside = path + QStringLiteral(".bak");
    // Earlier copies are kept: with book.pdf.bak present the next one is book.pdf.2.bak, then
    // book.pdf.3.bak. The link test is needed because exists() follows links and answers false for
    // a dangling one.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".%1.bak").arg(n);
    if (!QFile::copy(path, aside))
        return {};
    if (!sameContents(path, aside)) {
        QFile::remove(aside); // an incomplete copy is of no use and the original stays
        return {};
    }
    // The copy is complete either way, so its path is returned even when the original is still in
    // place. The caller must therefore not take a returned path as proof that the old name is
    // free.
    if (!QFile::remove(path))
        qWarning("Crash guard: \"%s\" was copied aside but could not be removed", qPrintable(path));
    return aside;
}

void RovudozevAppDelegate::applicationDidFinishLaunching()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // 1. The reader's page layout.
    QVariantMap status = tool->getUiStatus().value_or(QVariantMap());
    // Written only when absent, so a layout chosen earlier survives the launch.
    if (!status.contains(QStringLiteral("bookviewmode"))) {
        status.insert(QStringLiteral("bookviewmode"), 1);
        tool->setUiStatus(status);
    }
    buildPanes();

    // 9-10.
    SampleNotebookImport::checkImportSampleNotebooks(
        m_appDelegate ? m_appDelegate->sampleNotebookHost() : nullptr);
    // Has to be read before the next line sets it. If it is still true, the previous run never
    // cleared it, and reopen() then leaves the last book closed. The mark is synchronized at once
    // so that a crash later in this launch finds it stored.
    const bool previousRunDidNotEnd = defaults().boolForKey(kAppRunningKey);
    defaults().setBool(true, kAppRunningKey);
    defaults().synchronize();

    // Comes before reopen(), so that the file of a book left marked as opening is dealt with
    // before any book is opened again.
    crashGuard();
    m_window->makeKeyAndVisible();

    // 13.
    CvUIRootViewController *root = m_rootController.get();
    // Cancelling first leaves at most one waiting call under this name. The lambda's plain root
    // pointer is covered by the destructor, which cancels the root's calls.
    fnd::DelayedCalls::cancel(static_cast<const void *>(root), "delayPopulate", {});
    fnd::DelayedCalls::perform(static_cast<const void *>(root), "delayPopulate", {}, kPopulateDelayMs,
        [root] { root->delayPopulate(); });
    // 14.
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // The comment upgrade is requested when neither the stored flag nor the store itself says that
    // it was done. The flag is set with the request, so later launches take the other branch. The
    // launch that upgrades posts no hashtag update and schedules no repetition update.
    if (!defaults().boolForKey(kUpgradedCommentsKey) && !tool->hasUpgradedComments()) {
        center.post(notif::kUpgradeComments, this);
        defaults().setBool(true, kUpgradedCommentsKey);
    } else {
        center.post(notif::kUpdateHashtags, this);
        fnd::DelayedCalls::cancel(static_cast<QObject *>(this), "delayUpdateRepetition", {});
        fnd::DelayedCalls::perform(static_cast<QObject *>(this), "delayUpdateRepetition", {},
            kUpdateRepetitionDelayMs, [this] { delayUpdateRepetition(); });
    }
    reopen(previousRunDidNotEnd);
}

// Makes the panes and connects them; the numbered steps build on one another, above all in that
// the root's view must not load before setPanes(). The sync engines are handed out as functions
// rather than pointers, so they are looked up at each use and come back null when there is no
// application delegate.
void RovudozevAppDelegate::buildPanes()
{
    // 2.
    auto share = make<CvUINotebookShareController>();
    // The result is not used: asking for the view makes the controller load it now. The other bare
    // view() calls in this method serve the same end.
    share->view();
    // 3. The window is the host view's; it fills it and resizes with it.
    m_window->setBackgroundColor(Qt::white);
    m_window->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // 4.
    m_rootController = make<CvUIRootViewController>();
    CvUIRootViewController *root = m_rootController.get();
    root->setInitialFrame(m_window->bounds()); // the provisional layout is made at the window's size
    // A downloaded book returns the root to the library this way (this delegate owns the root).
    root->setGoRootInner([this] { goRootInner(); });
    // The root's view loads once its panes are set (step 7): loading it shows the shelf.
    auto shelf = make<CvUIBookShelfViewController>();
    shelf->fBooksController = make<CvUITopicSwitchController>();
    shelf->fTopicsController = make<CvUITopicSelectController>();
    shelf->fNotesController = make<CvUIHomeNotesController>();
    shelf->fTagsController = make<CvBookTagViewController>();
    shelf->fTagsController->view();
    shelf->fTagsController->tagsView()->setHost(&root->tagFilter());
    // Without an application delegate the root gets no iCloud engine and its dialogs no services.
    // The functions below keep a plain pointer to the delegate, which therefore has to outlive the
    // dialogs that call them.
    if (m_appDelegate) {
        root->setICloudSyncManager(m_appDelegate->icloudSyncManager());
        // The root's dialogs reach the engines and the preferences window through the delegate.
        AppDelegate *app = m_appDelegate;
        RootDialogs::Services dialogs;
        dialogs.dropbox = [app] { return app->dropboxSyncManager(); };
        dialogs.evernote = [app] { return app->evernoteSyncManager(); };
        dialogs.openPreferences = [app] {
            if (app->menuBar())
                app->menuBar()->openPreferences();
        };
        root->dialogs().setServices(std::move(dialogs));
    }
    // The reader pane's Evernote account screen; the tag chooser and the import menu are the root's.
    auto evernoteSetting = make<CvUIEvernoteSettingController>();
    auto tagChooser = make<CvBookTagViewController>();
    auto importMenu = make<CvUIFileImportViewController>();
    importMenu->setHost(m_appDelegate ? m_appDelegate->fileImportMenuHost() : nullptr);
    root->dialogs().setImportMenu(std::move(importMenu));
    tagChooser->view();
    tagChooser->setEditBtn(false);
    root->tagFilter().setChooser(std::move(tagChooser));

    // 5.
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // Each id is kept because the destructor removes the observers by id; an observer added
    // without storing it would outlast this object.
    m_observers.push_back(center.addObserver(this, notif::kOpenMindmap, nullptr,
        [this](const fnd::Notification &n) { openMindmap(localPathOf(n.value(QStringLiteral("url")))); }));
    m_observers.push_back(
        center.addObserver(this, notif::kOpenNotebook, nullptr, [this](const fnd::Notification &n) {
            if (m_appDelegate && m_appDelegate->packageOpening())
                m_appDelegate->packageOpening()->openNotebook(localPathOf(n.value(QStringLiteral("url"))));
        }));
    m_observers.push_back(
        center.addObserver(this, notif::kOpenBookByNote, nullptr, [this](const fnd::Notification &n) {
            // A missing or wrongly typed value gives a null note, which openBookByNote() ignores.
            openBookByNote(n.value(QStringLiteral("booknote")).value<std::shared_ptr<CvBookNote>>());
        }));
    m_observers.push_back(center.addObserver(this, notif::kOpenBookByInfo, nullptr,
        [this](const fnd::Notification &n) { openBookByInfo(n.userInfo()); }));
    m_observers.push_back(center.addObserver(
        this, notif::kSaveDatabase, nullptr, [this](const fnd::Notification &) { saveDatabase(); }));

    // 6.
    m_ridovezuzeController = make<CvUIRidovezuzeController>();
    // The shelf's notes list starts its studies in the workspace's notebook pane and badges the
    // shelf's due count.
    m_homeNotesHost = std::make_unique<StudyHomeNotesHost>(m_ridovezuzeController, shelf);
    m_ridovezuzeController->setHomeNotesList(shelf->fNotesController);
    shelf->fNotesController->setHost(m_homeNotesHost.get());
    m_readerController = make<CvUIDetailViewController>();
    CvUIDetailViewController *reader = m_readerController.get();
    if (m_appDelegate)
        reader->setReaderHosts(m_appDelegate->readerHosts());
    auto clone = make<CvUICloneController>();
    reader->cloneController = clone;
    reader->exportPDFController = make<ExportPDFViewController>();
    reader->exportAnkiController = make<ExportAnkiViewController>();
    evernoteSetting->view();
    reader->fEvernoteSetting = evernoteSetting;
    reader->topicSelectController = shelf->fTopicsController;
    clone->setSelectController(reader->topicSelectController);
    reader->topicSwitchController = shelf->fBooksController;
    clone->setSelectController(shelf->fTopicsController);
    reader->exportFileController = make<CvUIFileExportViewController>();
    reader->hashtagController = make<CvUIHashtagViewController>();
    reader->fNotebookShareController = share;
    reader->fBookStyleController = make<CvUIBookStyleController>();
    // The reader pane is itself handed to the root further down, so a strong pointer back to the
    // root could keep both alive for good. The settings open first, and only then does the
    // notification ask for their note style page.
    reader->setPreferencesOpener([weakRoot = std::weak_ptr(m_rootController)] {
        const auto root = weakRoot.lock();
        if (!root)
            return;
        root->setting(nullptr);
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshQuickDialog,
            static_cast<const void *>(root.get()),
            { { QStringLiteral("index"), QStringLiteral("noteStyle") } });
    });
    reader->bookSwitchController = make<CvUIBookSwitchController>();
    reader->suggestionController = make<CvInputSuggestionController>();
    reader->fUserSwitchController = make<CvUIUserSwitchController>();
    reader->fUserSwitchController->view();
    // The library's book grid opens books in the workspace, offers a book's notebooks in the
    // reader pane's notebook list and asks the iCloud engine about book files.
    m_bookGridHost = std::make_unique<AppBookGridHost>(m_rootController, m_ridovezuzeController);
    if (const auto share = reader->fNotebookShareController) {
        share->setHost(m_bookGridHost.get());
        share->setSharing(&m_rootController->sharing().connection());
    }
    m_bookCloudHost = std::make_unique<AppBookCloudHost>(
        [this]() -> iCloudSyncManager * {
            return m_appDelegate ? m_appDelegate->icloudSyncManager() : nullptr;
        },
        m_rootController);
    // The two adapters are shared between screens. The grid host serves this grid, the notebook
    // share screen and the notebook chooser; the cloud host serves this grid, the user switch
    // list, the workspace and the notebook chooser. A change in either class reaches all of them.
    shelf->fBooksController->setGridHost(m_bookGridHost.get());
    shelf->fBooksController->setCloudHost(m_bookCloudHost.get());
    shelf->fBooksController->setUserSwitchController(reader->fUserSwitchController);
    // The notebook list asks the workspace which notebooks are open and draws their maps' pictures.
    m_notebookListHost = std::make_unique<AppNotebookListHost>(m_readerController, m_ridovezuzeController);
    reader->fUserSwitchController->setHost(m_notebookListHost.get());
    reader->fUserSwitchController->setCloudHost(m_bookCloudHost.get());
    m_ridovezuzeController->setBookCloudHost(m_bookCloudHost.get());
    // The book switcher asks it which book the active reader shows.
    reader->bookSwitchController->setHost(m_notebookListHost.get());
    // The notebook chooser asks the same of the workspace, opens notebooks like the grid, and
    // switches notebooks between local only and the cloud through the same service.
    shelf->fTopicsController->setGridHost(m_bookGridHost.get());
    shelf->fTopicsController->setListHost(m_notebookListHost.get());
    shelf->fTopicsController->setCloudHost(m_bookCloudHost.get());
    // The shelf's backups and restores run on the reader pane's search queue.
    m_shelfHost
        = std::make_unique<AppShelfHost>(m_readerController, m_ridovezuzeController, m_rootController);
    shelf->setHost(m_shelfHost.get());
    // Both lists get every saved picture. Weak pointers let the lists go while the observer is
    // still registered, and a picture that comes later is then ignored.
    m_observers.push_back(center.addObserver(this, MindMapThumbnailRender::kSaveMindMapThumbnail, nullptr,
        [list = std::weak_ptr<CvUIUserSwitchController>(reader->fUserSwitchController),
            chooser = std::weak_ptr<CvUITopicSelectController>(shelf->fTopicsController)](
            const fnd::Notification &n) {
            if (const auto shown = list.lock())
                shown->saveMindMapThumbnail(n.userInfo());
            if (const auto shown = chooser.lock())
                shown->saveMindMapThumbnail(n.userInfo());
        }));

    // 7.
    m_ridovezuzeController->setDetailController(m_readerController);
    // The workspace's way home: the bar's back button, the menu's Library item and its key.
    m_ridovezuzeController->setLibraryReturn([this] {
        // With an application delegate the way home is its decision. Without one, a hidden
        // workspace means that the library is already showing, so nothing is done.
        if (m_appDelegate)
            m_appDelegate->goRootHome();
        else if (!m_ridovezuzeController->view()->isHidden())
            goRootInner();
    });
    // Opening a notebook empties the library shelf's lists.
    m_ridovezuzeController->setBookShelf(shelf);
    // The workspace asks the application's iCloud engine for a shared notebook's participants.
    m_ridovezuzeController->setCloudEngine([this]() -> iCloudSyncManager * {
        return m_appDelegate ? m_appDelegate->icloudSyncManager() : nullptr;
    });
    // The notebook sync modes sign in to Dropbox and the note service through the application's engines.
    m_ridovezuzeController->setSyncEngines(
        [this]() -> DropboxSyncManager * {
            return m_appDelegate ? m_appDelegate->dropboxSyncManager() : nullptr;
        },
        [this]() -> EverNoteSyncManager * {
            return m_appDelegate ? m_appDelegate->evernoteSyncManager() : nullptr;
        });
    // The web look-ups load their pages in the browser the root shows, when it shows one.
    m_ridovezuzeController->setWebBrowserSource(
        [root = m_rootController.get()]() -> CIALBrowserViewController * {
            return root->webDownloadController().get();
        });
    // The card editor's note-service comment opens the root's chooser.
    m_ridovezuzeController->setNoteServiceChooserMaker(
        [root = m_rootController.get()]() -> std::shared_ptr<ui::ViewController> {
            return root->dialogs().noteCommentChooser();
        });
    // The workspace places the reader pane in its view by its display mode.
    m_ridovezuzeController->view()->setFrame(m_window->bounds());
    m_ridovezuzeController->view()->setAutoresizingMask(
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // The workspace starts hidden: the library shows while the root's view loads.
    m_ridovezuzeController->view()->setHidden(true);
    // The next line loads the root's view, which shows the shelf, so the root has to know its
    // panes by then. Swapping the two would load the view while the panes are still null.
    root->setPanes({ m_ridovezuzeController, m_readerController, shelf });
    root->view()->setFrame(m_window->bounds());
    root->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // Added once the root's view has loaded, so the workspace lies above the views that were put
    // there before it and covers them when it is shown.
    root->view()->addSubview(m_ridovezuzeController->sharedView());
    m_window->setNoteSearchViewController(m_ridovezuzeController->fSearchViewController);
    // The note line lists the notebook the notebook pane shows (the pane shows one at a time).
    reader->fNoteLineController->setNotebookPane(
        [pane = std::weak_ptr<NoteSearchViewController>(m_ridovezuzeController->fSearchViewController)] {
            NoteLineViewController::NotebookChoice choice;
            // If the pane is gone, the choice goes back as constructed, with no notebook filled
            // in.
            if (const auto notebook = pane.lock())
                choice.currTopic = notebook->currTopic();
            return choice;
        });
    reader->fNoteLineController->setNotebookPaneController(m_ridovezuzeController->fSearchViewController);
    reader->setNotebookPane(m_ridovezuzeController->fSearchViewController);
    reader->setCloudEngine([this]() -> iCloudSyncManager * {
        return m_appDelegate ? m_appDelegate->icloudSyncManager() : nullptr;
    });
    // The note-service and Dropbox exports of the reader pane go to the application's engines.
    reader->setExportEngines(
        [this]() -> DropboxSyncManager * {
            return m_appDelegate ? m_appDelegate->dropboxSyncManager() : nullptr;
        },
        [this]() -> EverNoteSyncManager * {
            return m_appDelegate ? m_appDelegate->evernoteSyncManager() : nullptr;
        });
    // Weak, because the workspace was given the reader pane above and a strong pointer back could
    // close a cycle.
    reader->setGuidanceDismisser([study = std::weak_ptr<CvUIRidovezuzeController>(m_ridovezuzeController)] {
        if (const auto board = study.lock())
            board->dismissGuidance();
    });
    // Drags over the workspace go to the note line's cards while the reader pane shows them, then
    // to the notebook pane.
    m_ridovezuzeController->setDragAnswer([pane = std::weak_ptr<CvUIDetailViewController>(m_readerController),
                                              notebook = std::weak_ptr<NoteSearchViewController>(
                                                  m_ridovezuzeController->fSearchViewController)](
                                              const QVariantMap &info) -> CvUIDragProcess * {
        // Each view is tested for being loaded before it is asked for, so a drag passing over does
        // not load one. If the note line names no target, the notebook pane is asked; if that is
        // gone as well, the answer is null.
        const auto reader = pane.lock();
        if (reader && reader->isViewLoaded() && !reader->view()->isHidden()) {
            NoteLineViewController &line = *reader->fNoteLineController;
            if (line.isViewLoaded() && line.view()->window())
                if (CvUIDragProcess *target = line.checkDragging(info))
                    return target;
        }
        const auto notes = notebook.lock();
        return notes ? notes->checkDragging(info) : nullptr;
    });

    // 8.
    m_window->setRootViewController(m_rootController);
    // The shelf opens on its stored tab once the application has started (its delayInit).
}

// Acts on the mark the root keeps for a book being opened, which is still set when the last run
// ended in the middle of it. The file is set aside before the question is asked, so an alert left
// unanswered already leaves the suspect file out of reach. The answer then decides whether it
// comes back. Without a mark, or with one that names a book unknown to the store, nothing is
// touched.
void RovudozevAppDelegate::crashGuard()
{
    CvUIRootViewController *root = m_rootController.get();
    const QString md5 = root->getBookOpening();
    if (md5.isEmpty())
        return;
    const auto book = CvModelTool::sharedInstance()->getBookFromMd5(md5);
    if (!book)
        return;
    const QString path = getBookFileNameFromMd5(md5);
    // Empty when there was no file or it could not be copied. The question is still asked, but
    // there is then nothing to put back.
    const QString aside = path.isEmpty() ? QString() : setFileAside(path);
    const QString message = QCoreApplication::translate("Localizable", "BookFileCrashAlertMsg")
                                .replace(QLatin1String("%@"), book->file());
    std::weak_ptr<CvUIRootViewController> weakRoot = m_rootController;
    const bool shown = m_appDelegate
        && m_appDelegate->showAlert(
            QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "BookFileCrashAlertTitle")), message,
            QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "YesButton")),
            { QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "NoButton")) },
            [weakRoot, path, aside](int index) {
                // The alert is answered long after this method has returned, so the block owns
                // copies of both paths and holds the root weakly.
                auto root = weakRoot.lock();
                if (!root)
                    return;
                // Index 1 is the button after the first, the one that declines. The copy back runs
                // only when the name is free, since removing the original may have failed, and the
                // library is populated again in either case.
                if (index == 1 && !aside.isEmpty()) {
                    // The copy aside stays; the book's own name gets the file back.
                    if (!QFileInfo::exists(path) && !QFile::copy(aside, path))
                        qWarning("Crash guard: \"%s\" could not be put back", qPrintable(path));
                    root->populate();
                }
                // Either answer clears the mark, so the next launch does not ask about this book
                // again.
                root->setBookOpening({});
            });
    if (!shown)
        qWarning("Crash guard: no window to ask about \"%s\"; the mark stays", qPrintable(book->file()));
}

// Does nothing when this launch was given files to open, which take precedence, or when the
// previous run did not end properly. A book that brings the application down is thus not opened
// again by itself at the next start.
void RovudozevAppDelegate::reopen(bool previousRunDidNotEnd)
{
    if (m_hasOpenFiles || previousRunDidNotEnd)
        return;
    const QString md5 = defaults().stringForKey(kLastBookKey);
    const QString topicId = defaults().stringForKey(kLastTopicKey);
    if (!md5.isEmpty() && CvModelTool::sharedInstance()->getBookFromMd5(md5)) {
        QVariantMap info { { QStringLiteral("bookmd5"), md5 } };
        // Tests for null rather than empty, so a stored topic id that is an empty string is still
        // passed on.
        if (!topicId.isNull())
            info.insert(QStringLiteral("topicid"), topicId);
        m_rootController->delayOpenBook(info);
    } else if (!defaults().boolForKey(kWalkThroughKey)) {
        // Posted only in a launch that has no book to reopen, and only once, since the flag is set
        // together with the request.
        fnd::NotificationCenter::defaultCenter().post(
            notif::kAppWalkThrough, this, { { QStringLiteral("delay"), 3 } });
        defaults().setBool(true, kWalkThroughKey);
    }
}

// Each call passes a freshly made id along with the path. Without a reader pane or a path it does
// nothing.
void RovudozevAppDelegate::openMindmap(const QString &path)
{
    if (m_readerController && !path.isEmpty())
        m_readerController->selectTopicOnRect(QRectF(), fnd::Uuid::createString(), {}, path);
}

// Imports the book first and posts the change of topic only when that worked, so observers get the
// md5 of a book that was taken in. A failed import and a missing application delegate look the
// same to the caller: a null string.
QString RovudozevAppDelegate::openFile(const QString &path, const QString &topicId)
{
    const QString md5 = m_appDelegate ? m_appDelegate->importBook(path, topicId) : QString();
    if (md5.isNull())
        return {};
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic, static_cast<QObject *>(this),
        { { QStringLiteral("topicid"), topicId }, { QStringLiteral("bookmd5"), md5 } });
    return md5;
}

void RovudozevAppDelegate::openBookByNote(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    QVariantMap info { { QStringLiteral("bookmd5"), note->bookmd5() },
        { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("delaytime"), 0.0 } };
    // The topic is left out rather than sent as null, so a receiver can tell by the key alone
    // whether there is one.
    if (!note->topicid().isNull())
        info.insert(QStringLiteral("topicid"), note->topicid());
    QVariant page = note->startpage();
    // The page is looked for in three places: the note's start page, the page stored in the book's
    // config, then 1. A note without a start page in a book last left at page 12 opens at 12; if
    // the book has no config either, it opens at 1.
    if (!page.isValid() || page.isNull()) {
        const auto config = CvModelTool::sharedInstance()->getBookConfigFromMd5(note->bookmd5(), false);
        page = config ? config->value(attr::kCurrpage) : QVariant();
    }
    info.insert(QStringLiteral("page"), page.isValid() && !page.isNull() ? page.toInt() : 1);
    forgetLastBook();
    m_rootController->delayOpenBook(info);
}

void RovudozevAppDelegate::openBookByInfo(const QVariantMap &userInfo)
{
    forgetLastBook();
    QVariantMap info = userInfo;
    // Replaces any delay the sender put into the request; the sender's other values go through
    // unchanged.
    info.insert(QStringLiteral("delaytime"), 0.0);
    m_rootController->delayOpenBook(info);
}

void RovudozevAppDelegate::saveDatabase()
{
    EditCommit::save();
}

// Usable only after buildPanes() has made the root.
void RovudozevAppDelegate::setBookOpening(const QString &bookmd5)
{
    m_rootController->setBookOpening(bookmd5);
}

void RovudozevAppDelegate::delayUpdateRepetition()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateRepetitionNotifications, this);
}

// Takes the user from the workspace back to the library. Editing ends first, so that text still
// being typed is handed over before the workspace leaves its notebook and before the save at the
// end. The workspace is then hidden, and the library is refreshed once the animation has finished.
void RovudozevAppDelegate::goRootInner()
{
    CvUIRidovezuzeController *study = m_ridovezuzeController.get();
    study->view()->endEditing(true);
    study->goRoot();
    // Off screen: the workspace's idle saving stops (the library saves on its own way home).
    study->viewDidDisappear(false);
    // Going home counts as closing the book: the next launch then finds no last book to reopen.
    forgetLastBook();
    // The animation goes on after this method has returned, so its blocks hold the views weakly
    // and skip whatever has gone by then.
    std::weak_ptr<CvUIRootViewController> weakRoot = m_rootController;
    std::weak_ptr<ui::View> studyView = study->sharedView();
    // The shelf went out of sight under the workspace: it shows again as the workspace goes.
    if (CvUIBookShelfViewController *shelf = shelfController())
        shelf->view()->setHidden(false);
    ui::View::animate(
        kGoRootDuration,
        [weakRoot, studyView] {
            if (auto v = studyView.lock())
                v->setHidden(true);
            if (auto root = weakRoot.lock()) {
                const RgbaColor c = InterfaceTheme::defaultBookHeaderColor();
                root->libraryPage().statusView()->setBackgroundColor(
                    QColor::fromRgbF(c.red, c.green, c.blue, c.alpha));
            }
        },
        [weakRoot](bool) {
            if (auto root = weakRoot.lock()) {
                // The shelf covers the home web page, which stays out of sight (a native widget
                // shows over every view); the refresh reloads the shelf's lists.
                root->startLauncher();
                root->refreshWebView();
                EditCommit::save();
            }
        });
}

// ---- Our URLs -------------------------------------------------------------------------------------

void RovudozevAppDelegate::appCallFromUrl(const QString &absoluteString)
{
    const AppUrl url = AppUrl::parse(absoluteString);
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    CvModelTool *tool = CvModelTool::sharedInstance();
    switch (url.kind()) {
    case AppUrl::Kind::None:
        return;
    case AppUrl::Kind::MigrateDatabase:
        migrateDatabase();
        return;
    case AppUrl::Kind::Notebook: {
        // An id that comes in from outside may name nothing in this store; the URL is then dropped
        // without a message, and the note case below does the same.
        const auto topic = tool ? tool->getTopicFromId(url.id()) : nullptr;
        if (!topic)
            return;
        QVariantMap info { { QStringLiteral("topicid"), topic->topicid() } };
        // The book is named only when the notebook has a local one; otherwise the request carries
        // the topic alone.
        if (!topic->localbookmd5().isEmpty())
            info.insert(QStringLiteral("bookmd5"), topic->localbookmd5());
        center.post(notif::kChangeCurrentTopic, static_cast<QObject *>(this), info);
        return;
    }
    case AppUrl::Kind::Note: {
        const auto note = tool ? tool->getNoteFromId(url.id()) : nullptr;
        if (!note)
            return;
        center.post(notif::kOpenBookDigestView, static_cast<QObject *>(this),
            { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() },
                { QStringLiteral("noselect"), false }, { QStringLiteral("NoteClick"), false } });
        // The post above asks for the digest view, and the focus follows a second later so that
        // the view has time to appear. The lambda keeps the note alive until then, and the
        // destructor cancels the call if this object goes first.
        fnd::DelayedCalls::perform(static_cast<QObject *>(this), "delayFocusNote", note->noteid(),
            kFocusNoteDelayMs, [this, note] { delayFocusNote(note); });
        return;
    }
    }
}

void RovudozevAppDelegate::delayFocusNote(const std::shared_ptr<CvBookNote> &note)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView, static_cast<QObject *>(this),
        { { QStringLiteral("note"), QVariant::fromValue(note) } });
}

// Shows the wait display, copies the database on the task manager's queue and returns to the main
// thread to close the display. Paths and scheme query are fetched here, before the block starts,
// so the block itself uses neither this object nor the application delegate.
void RovudozevAppDelegate::migrateDatabase()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kWaitHUD, static_cast<QObject *>(this),
        { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(m_window.get()) },
            { QStringLiteral("text"),
                QCoreApplication::translate("Localizable", "Migrating notes database to Vellorance 3") } });
    AppStoreServices *store = m_appDelegate ? m_appDelegate->storeServices() : AppStoreServices::current();
    AsyncTaskManager *tasks = store ? store->asyncTaskManager() : nullptr;
    // Turns null if this object is destroyed while the copies run. Only finish() looks at it, on
    // the main thread, so the test does not overlap with a destructor running there.
    QPointer<RovudozevAppDelegate> self(this);
    // Back on the main thread in every case: the wait display closes whatever the copies did.
    auto finish = [self](bool successorKnown) {
        if (!self)
            return;
        fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<QObject *>(self));
        // The successor's URL is opened only when something on this system answers its scheme;
        // otherwise closing the display is all that happens.
        if (successorKnown && self->m_appDelegate)
            self->m_appDelegate->openUrl(DatabaseMigration::kSuccessorUrl);
    };
    if (!store || !tasks) {
        qWarning("Migration: no store to copy");
        // The wait display is already up, so this way out has to go through finish() too, or it
        // would stay on screen.
        finish(false);
        return;
    }
    const QString storePath = store->storePath();
    const QString documents = applicationDocumentsDirectory();
    const QString folder = DatabaseMigration::folder();
    std::function<bool(const QString &)> schemeQuery = m_appDelegate
        ? m_appDelegate->schemeQuery()
        : std::function<bool(const QString &)>(&DatabaseMigration::hasSchemeHandler);
    tasks->performBlock([storePath, documents, folder, schemeQuery, finish] {
        DatabaseMigration::copyFiles(storePath, documents, folder);
        const bool known = schemeQuery(DatabaseMigration::kSuccessorScheme);
        fnd::MainThread::async([finish, known] { finish(known); });
    });
}
