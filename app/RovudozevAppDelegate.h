#pragma once
// The application delegate of the touch interface: made by AppDelegate at launch and started by
// it 0.1 s later. Its launch builds the root view controller and every long-lived pane, wires
// them in a fixed order, guards against a book file that crashed the previous run, shows the
// window and reopens the last book and notebook. It also answers the services panes reach
// through the application delegate (open a book from a note, back to the library, the file of a
// book).
//
// Crash guard: when corvane_bookopening still names a library book at launch, the previous run
// died while opening it. Its file is set aside under a ".bak" name and the user decides: "Yes"
// keeps it aside, "No" puts it back and rescans the library; either answer clears the mark. The
// book file is removed only once a copy exists and compares equal; an existing ".bak" file is
// never overwritten (a free name is taken); a failed copy leaves the book where it is and the
// question is asked all the same. Only files inside our documents folder are touched.
//
// Thread contract: main thread, except getBookFileNameFromMd5() (any thread, through that
// thread's store context).
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class AppBookCloudHost;
class AppBookGridHost;
class AppShelfHost;
class AppNotebookListHost;
class AppDelegate;
class CvBookNote;
class CvUIBookShelfViewController;
class CvUIDetailViewController;
class CvUIDragProcess;
class CvUIRidovezuzeController;
class CvUIRootViewController;
class CvWindow;
class MenuCommandTarget;
class NotebookHandOffRoot;
class ReaderRequests;
class StudyHomeNotesHost;

class RovudozevAppDelegate : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPopulateDelayMs = 50;
    static constexpr int kUpdateRepetitionDelayMs = 5000;
    static constexpr double kGoRootDuration = 0.3;

    // `window`: the host view's window; null makes one of its own (no host view: nothing shows).
    RovudozevAppDelegate(AppDelegate *appDelegate, std::shared_ptr<CvWindow> window);
    ~RovudozevAppDelegate() override;

    void applicationDidFinishLaunching();

    CvWindow *window() const { return m_window.get(); }
    CvUIRootViewController *rootController() const { return m_rootController.get(); }
    CvUIRootViewController *rootViewController() const { return m_rootController.get(); }
    // The root as the menu bar, the hand-off, the window's drags and its reader requests reach it (null
    // before the launch made it).
    MenuCommandTarget *menuCommands() const;
    NotebookHandOffRoot *notebookHandOff() const;
    CvUIDragProcess *dropTargets() const;
    ReaderRequests *readerRequests() const;
    // The launch made the panes (and the root that receives what a URL dispatch posts).
    bool hasLaunched() const { return bool(m_rootController); }
    // The library's shelf (null before the launch made it).
    CvUIBookShelfViewController *shelfController() const;
    CvUIRidovezuzeController *ridovezuzeController() const { return m_ridovezuzeController.get(); }
    CvUIDetailViewController *readerController() const { return m_readerController.get(); }
    bool hasOpenFiles() const { return m_hasOpenFiles; }
    void setHasOpenFiles(bool hasOpenFiles) { m_hasOpenFiles = hasOpenFiles; }

    // Imports the book file into the library (AppDelegate::importBook) and switches the workspace
    // to `topicId` and that book (ChangeCurrentTopic). A file that could not be imported switches
    // nothing; answers the book's identity or null.
    QString openFile(const QString &path, const QString &topicId);

    // "openMindmap": the reader pane's notebook chooser, in which the user picks where the map at
    // `path` is imported, for a notebook of a new id.
    void openMindmap(const QString &path);

    // Notification handlers.
    void openBookByNote(const std::shared_ptr<CvBookNote> &note);
    void openBookByInfo(const QVariantMap &info);
    void saveDatabase();

    // Back to the library: the workspace closes, the last book and notebook are forgotten and a
    // 0.3 s transition shows the library.
    void goRootInner();
    void delayUpdateRepetition();
    // Stores the book-opening mark (empty removes it) and writes the defaults at once.
    void setBookOpening(const QString &bookmd5);

    // ---- Our URLs (app/AppUrl.h) ----------------------------------------------------------------
    // The dispatch of one URL as given: a note posts OpenBookDigestView and, 1 s later,
    // FocusNoteInDigestView; a notebook posts ChangeCurrentTopic; the migration form hands the
    // database over (migrateDatabase). Unknown forms and ids are ignored without a message.
    void appCallFromUrl(const QString &absoluteString);
    // Posts FocusNoteInDigestView {note}.
    void delayFocusNote(const std::shared_ptr<CvBookNote> &note);
    // WaitHUD, the copies on the background task thread (app/DatabaseMigration.h), then on the
    // main thread StopWaitHUD and, when the desktop knows the successor's scheme, its opening.
    void migrateDatabase();

    // The full path of the book's file inside our documents folder, or null (no such book, no file
    // name, or a path or name that leads outside the folder).
    static QString getBookFileNameFromMd5(const QString &md5);
    static QString applicationDocumentsDirectory();
    static QString applicationLibraryDirectory();

    // Sets the file aside under a free ".bak" name: copies, compares, then removes the original.
    // Answers the copy's path, or null when nothing was set aside (the file stays).
    static QString setFileAside(const QString &path);

private:
    void buildPanes();
    void crashGuard();
    void reopen(bool previousRunDidNotEnd);

    AppDelegate *m_appDelegate;
    // The host of the shelf's notes list; the destructor takes it off the list first.
    std::unique_ptr<StudyHomeNotesHost> m_homeNotesHost;
    // The book grid's hosts; the destructor takes them off the grid first.
    std::unique_ptr<AppBookGridHost> m_bookGridHost;
    std::unique_ptr<AppBookCloudHost> m_bookCloudHost;
    std::unique_ptr<AppNotebookListHost> m_notebookListHost;
    std::unique_ptr<AppShelfHost> m_shelfHost;
    std::shared_ptr<CvWindow> m_window;
    std::shared_ptr<CvUIRootViewController> m_rootController;
    std::shared_ptr<CvUIRidovezuzeController> m_ridovezuzeController;
    std::shared_ptr<CvUIDetailViewController> m_readerController;
    std::vector<quint64> m_observers;
    bool m_hasOpenFiles = false;
};
