// The touch-interface delegate in-process: the crash guard over real files in the documents
// folder, reopening the last book, opening a book from a note, and the services of the
// application delegate around it (reachability, review reminders). Calls into stand-in panes are
// read from the call trace; the rest from what is stored and shown.
#include "app/AppDelegate.h"
#include "app/AppNotifications.h"
#include "app/CvUIKitView.h"
#include "app/CvWindow.h"
#include "app/RootBookOpening.h"
#include "app/RovudozevAppDelegate.h"
#include "base/BookIdentity.h"
#include "base/views/CoachingCounters.h"
#include "guides/CvCoachTaskManager.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/FakeReachability.h"
#include "platform/services/FakeReminderPresenter.h"
#include "platform/services/ReminderCenter.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "reader/ReaderAudio.h"
#include "reader/ReaderCloud.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderNotebookPane.h"
#include "reader/ReaderPopoverEditor.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/CallRecorder.h"
#include "support/PdfBuilder.h"
#include "support/TestHome.h"
#include "sync/iCloudSyncManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// These defaults are shared by the tests of one process, so a key set in one test is still there
// in the next. That is why the tests below set or remove each key they depend on.
fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// Missing parent folders are created first, which is how the crash test gets its "locked" folder.
// An old file of that name is truncated, and a failed open or a short write gives false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so comparing it with non-empty contents fails the
// expectation instead of ending the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A launched application delegate with a host view, its store seeded before the touch launch.
class Launched
{
public:
    Launched()
        : host(new CvUIKitView(&window))
        , delegate(&window, host, QString::fromStdString(vltest::makeTempDir("data")))
    {
        window.resize(800, 600);
        host->resize(800, 600);
        // Prompts of a fresh profile would cover the crash alert; this profile has seen them.
        defaults().setBool(true, "corvane_isappstarted");
        defaults().setBool(true, "corvane_newcloudmodeset0");
        defaults().setBool(true, "corvane_showvl3");
    }
    // Runs the launch up to the touch launch, with `seed` run on the store in between.
    void launch(const std::function<void(store::Context &)> &seed = {})
    {
        // The store exists once this call returns, while the root controller comes on a later pass
        // of the event loop. Seeding between the two lets the touch launch find the records.
        delegate.applicationDidFinishLaunching();
        auto context = delegate.storeServices()->managedObjectContext();
        if (seed) {
            seed(*context);
            context->save();
        }
        // The wait is limited to 5 seconds. On a timeout launch() returns without reporting
        // anything, and the caller's own checks then meet a missing root controller.
        QElapsedTimer waited;
        waited.start();
        while (!delegate.rovudozevApp()->rootController() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Adds the record without saving: launch() saves after its seed, other callers must save
    // themselves. A null path leaves the attribute unset, which stands for a book lying directly
    // in the documents folder.
    void addBook(store::Context &context, const QString &md5, const QString &file, const QString &path = {})
    {
        auto book = context.insertNewObject("Book");
        book->setValue("md5", md5);
        book->setValue("file", file);
        if (!path.isNull())
            book->setValue("path", path);
    }

    // Whether the library holds a book of that file name.
    bool bookWithFile(const QString &file)
    {
        // Fetches from the store at each call, so a record added by a rescan since the last call
        // is found.
        auto context = delegate.storeServices()->managedObjectContext();
        return !context
                    ->fetchObjects(store::FetchRequest(QStringLiteral("Book"),
                        store::Predicate::fromFormat(QStringLiteral("file = %@"), { file })))
                    .isEmpty();
    }
    // The order of these members matters. They are built from top to bottom, so the window exists
    // before the host and the delegate take its address, and the delegate is destroyed while the
    // window still exists.
    QWidget window;
    CvUIKitView *host;
    AppDelegate delegate;
};

// The test's clock for one test.
struct TestClock
{
    // Time stands still at this moment until a test advances it. The destructor goes back to the
    // system clock even when a failed ASSERT leaves the test early, so later tests do not inherit
    // a stopped clock.
    TestClock() { fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC)); }
    ~TestClock() { fnd::Clock::setSystem(); }
};

} // namespace

// Each case plants the mark of a book whose opening did not finish, launches, and checks the files
// twice: while the alert waits for its answer, and after it. The launch reads the mark, finds the
// record with that identity and tries to move its file to a ".bak" name.
TEST(CrashGuard, TheBookIsSetAsideOnlyAsAnEqualCopyAndTheAnswerDecides)
{
    struct Case
    {
        const char *file; // the record's file name
        const char *existingBak; // contents of an old ".bak" of the same name, or null
        // The book then lies in a subfolder named "locked" that loses its write permission, so
        // that neither a copy nor a removal can succeed there.
        bool readOnlyFolder;
        int answer; // 0 "YesButton", 1 "NoButton"
        bool setAside; // the book's own name is free while the alert shows
        const char *copyName; // where the copy lies, or null
        bool restored;
        const char *why;
    };
    // The third case traced: crash-c.pdf.bak already holds "older copy", so the book goes to
    // crash-c.pdf.2.bak. "No" brings back crash-c.pdf, and both ".bak" files remain.
    const Case cases[] = {
        { "crash-a.pdf", nullptr, false, 0, true, "crash-a.pdf.bak", false, "Yes leaves the file aside" },
        { "crash-b.pdf", nullptr, false, 1, true, "crash-b.pdf.bak", true,
            "No puts it back and keeps the copy" },
        { "crash-c.pdf", "older copy", false, 1, true, "crash-c.pdf.2.bak", true,
            "an existing .bak is never overwritten: a free name is taken" },
        { "crash-d.pdf", nullptr, true, 1, false, nullptr, true,
            "a failed copy leaves the book and the question is asked all the same" },
        { "../outside.pdf", nullptr, false, 1, false, nullptr, true,
            "a name leading outside the documents folder touches nothing" },
    };
    // The read-only case cannot fail as intended for root. The test with the file size limit
    // further down covers a failed copy for every user.
    const bool root = ::geteuid() == 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.readOnlyFolder && root)
            continue; // permissions do not stop root
        vltest::CallRecorder calls;
        Launched app;
        const QString docs = fnd::StandardFolders::documentsFolder();
        const QString folder = c.readOnlyFolder ? docs + "/locked" : docs;
        // For "../outside.pdf" this gives a path beside the documents folder. The file really
        // exists there, so the checks can show that it was not touched.
        const QString bookPath = QDir::cleanPath(folder + "/" + c.file);
        // The file name is part of the contents, so a matching copy must come from this very book
        // and not from another case.
        const QByteArray contents = QByteArray("%PDF-1.4 crash ") + c.file;
        ASSERT_TRUE(writeFile(bookPath, contents));
        if (c.existingBak) {
            ASSERT_TRUE(writeFile(bookPath + ".bak", c.existingBak));
        }
        // Permissions change only after the book is written, since writeFile() could not create it
        // in the locked folder. They are given back at the end of the case.
        if (c.readOnlyFolder)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // The same identity goes into the mark and into the record; that is the link from one to
        // the other. The mark has to be there before the launch, which is when it is read.
        const QString md5 = QString("md5-%1").arg(c.file);
        defaults().setObject(md5, "corvane_bookopening");
        // The record keeps name and folder apart: "crash-a.pdf" is stored without a path,
        // "crash-d.pdf" with "locked", and "../outside.pdf" as "outside.pdf" with the path "..".
        app.launch([&](store::Context &context) {
            app.addBook(context, md5, QFileInfo(c.file).fileName(),
                c.readOnlyFolder                      ? QString("locked")
                    : QFileInfo(c.file).path() == "." ? QString()
                                                      : QFileInfo(c.file).path());
        });

        auto alert = app.delegate.currentAlert();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->message().contains(QFileInfo(c.file).fileName()))
            << alert->message().toStdString();
        // At this point the alert is still unanswered, so the move must already have happened,
        // before the user is asked.
        EXPECT_EQ(QFileInfo::exists(bookPath), !c.setAside);
        if (c.copyName) {
            EXPECT_EQ(readFile(folder + "/" + c.copyName), contents) << "the copy compares equal";
            if (c.existingBak) {
                EXPECT_EQ(readFile(bookPath + ".bak"), c.existingBak);
            }
        } else {
            // Covers the failed copy and the outside name alike: neither may leave a ".bak" next
            // to the book.
            EXPECT_FALSE(QFileInfo::exists(bookPath + ".bak"));
        }
        EXPECT_EQ(defaults().stringForKey("corvane_bookopening"), md5) << "the mark stays until the answer";
        // A book new to the library waits in the documents folder: a rescan takes it in. Each case's
        // has other contents, so that it is a book of its own.
        const int index = int(&c - cases);
        const QString newcomer = QStringLiteral("newcomer-%1.pdf").arg(index);
        ASSERT_TRUE(writeFile(
            docs + "/" + newcomer, QByteArray::fromStdString(vltest::PdfBuilder::simpleDocument(1 + index))));
        // The checks below follow without a pass of the event loop, so the answer has to restore
        // the file, rescan and clear the mark within this call.
        alert->dismissWithButtonIndex(c.answer);
        // "Restored" is also true for a book that was not moved in the first place, as in the
        // read-only and the outside case: it has to be at its own name at the end.
        EXPECT_EQ(QFileInfo::exists(bookPath), c.restored);
        if (c.restored) {
            EXPECT_EQ(readFile(bookPath), contents);
        }
        // The newcomer tells whether a rescan ran. Answering "No" is not enough: without a copy
        // nothing was put back, so the newcomer stays unknown. After "Yes" it stays unknown too.
        EXPECT_EQ(app.bookWithFile(newcomer), c.answer == 1 && c.copyName != nullptr)
            << "the library is rescanned after a file was put back";
        EXPECT_FALSE(defaults().objectForKey("corvane_bookopening").isValid())
            << "either answer clears the mark";
        if (c.readOnlyFolder)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Reopening needs all of these at once: no running mark from the previous run, a non-empty stored
// identity with a record behind it, and no files handed over. Every case after the first breaks
// one of them.
TEST(Reopen, TheLastBookReopensOnlyAfterACleanQuitWithoutFilesAtLaunch)
{
    struct Case
    {
        bool appRunning; // the previous run did not reach termination
        const char *lastBook; // null: absent
        bool hasOpenFiles;
        bool opens;
        const char *why;
    };
    const Case cases[] = {
        { false, "md5-last", false, true, "a clean quit reopens the last book in its notebook" },
        { true, "md5-last", false, false, "corvane_apprunning found YES: the previous run died" },
        { false, "", false, false, "an empty identity reopens nothing" },
        { false, "md5-unknown", false, false, "a book whose record is gone is not reopened" },
        { false, "md5-last", true, false, "files handed over at launch" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TestClock clock;
        Launched app;
        // These keys must be stored before the launch, which reads what the previous run left and
        // then sets the running mark for itself.
        defaults().setBool(c.appRunning, "corvane_apprunning");
        defaults().setObject(c.lastBook, "corvane_lastbookmd5");
        defaults().setObject("T-last", "corvane_lasttopicid");
        // The launch is run step by step here, not through launch(): the open-files flag has to be
        // set before the root controller appears, and the delays follow the manual clock, which
        // launch() does not advance.
        app.delegate.applicationDidFinishLaunching();
        app.delegate.rovudozevApp()->setHasOpenFiles(c.hasOpenFiles);
        auto context = app.delegate.storeServices()->managedObjectContext();
        // The same record is stored in every case, so "md5-unknown" is the identity that finds
        // none.
        app.addBook(*context, "md5-last", "last.pdf");
        context->save();
        // At most 100 steps of 10 ms, so one second on the manual clock. Each step makes delayed
        // calls due, and the event loop pass then runs them.
        for (int i = 0; i < 100 && !app.delegate.rovudozevApp()->rootController(); ++i) {
            fnd::Clock::advance(10);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(app.delegate.rovudozevApp()->rootController());
        // The reopening is a delayed call. Waiting out its delay in every case gives the negative
        // ones their meaning: the reader is empty because nothing opens, not because it is too
        // early.
        fnd::Clock::advance(RootBookOpening::kDefaultDelayMs);
        QCoreApplication::processEvents();
        // Without an opened book there may be no reader at all; that counts as an empty identity.
        const auto reader = app.delegate.rovudozevApp()->readerController()->fBookViewController();
        EXPECT_EQ(reader ? reader->currentBookMd5() : QString(), c.opens ? QString("md5-last") : QString())
            << "the reader was handed the book";
        EXPECT_TRUE(defaults().boolForKey("corvane_apprunning")) << "YES from launch until termination";
        // The mark would otherwise stay in the shared defaults and make a later launch look like
        // one after a crash.
        defaults().removeObjectForKey("corvane_apprunning");
    }
}

// The start page of the note wins over the saved page, and page 1 is the last resort. With start
// page 7 and saved page 3 the book opens at 7; without the start page it opens at 3.
TEST(Reopen, ABookOpensFromANoteAtItsPageTheSavedPageOrPage1)
{
    struct Case
    {
        // An invalid value means the attribute is not set on the record at all, which differs from
        // storing 0.
        QVariant startpage;
        QVariant savedPage;
        int page;
        const char *why;
    };
    const Case cases[] = {
        { 7, 3, 7, "the note's own start page" },
        { QVariant(), 3, 3, "else the page the book was left at" },
        { QVariant(), QVariant(), 1, "else page 1" },
    };
    // One application serves all cases, so the books pile up in its library. Each case therefore
    // writes its own file with its own contents and identity.
    Launched app;
    app.launch();
    auto context = app.delegate.storeServices()->managedObjectContext();
    // The notes' notebook (a book whose notebook is gone opens in another one that reads it), and
    // the notebook each book was last read in, as every book of the library has one: a book without
    // one would get its own notebook from whichever library scan comes first.
    context->insertNewObject("Topic")->setValue("topicid", "T1");
    // The books start out in T0 while the notes belong to T1, so the change from T0 to T1 shows
    // that the opening took place.
    context->insertNewObject("Topic")->setValue("topicid", "T0");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A file the reader opens (a book that cannot open would hold the next open behind its
        // alert), recorded under its own identity so that the library's scans keep the record.
        const QString file = QString("note-book-%1.pdf").arg(++n);
        const QString path = fnd::StandardFolders::documentsFolder() + "/" + file;
        ASSERT_TRUE(writeFile(path, QByteArray::fromStdString(vltest::PdfBuilder::simpleDocument(8 + n))));
        const QString md5real = BookFileMD5(path);
        // The short identity is the first 32 characters of the full one, and the record keeps
        // both.
        const QString md5 = md5real.left(32);
        auto book = context->insertNewObject("Book");
        book->setValue("md5", md5);
        book->setValue("md5long", md5real);
        book->setValue("file", file);
        book->setValue(attr::kCurrenttopicid, "T0");
        auto config = context->insertNewObject("BookConfig");
        config->setValue("md5", md5);
        if (c.savedPage.isValid())
            config->setValue("currpage", c.savedPage);
        auto note = std::dynamic_pointer_cast<CvBookNote>(context->insertNewObject("BookNote"));
        ASSERT_TRUE(note);
        note->setValue("noteid", "N1");
        note->setValue("topicid", "T1");
        note->setValue("bookmd5", md5);
        if (c.startpage.isValid())
            note->setValue("startpage", c.startpage);
        // Stored as an import stores them: the library's scan of the new file, which may come
        // at any pass from here on, finds the book it already has.
        context->save();
        // Stored first so that its removal can be seen. The check after the call runs before any
        // pass of the event loop, so the key must go at once, ahead of the opening itself.
        defaults().setObject(md5, "corvane_lastbookmd5");
        app.delegate.rovudozevApp()->openBookByNote(note);
        EXPECT_FALSE(defaults().objectForKey("corvane_lastbookmd5").isValid())
            << "the last book is forgotten";
        // The open comes on a later pass of the event loop.
        QElapsedTimer waited;
        waited.start();
        // The notebook change serves as the sign that the book has opened. After 5 seconds the
        // wait ends anyway, and the expectations below report what is missing.
        while (book->value(attr::kCurrenttopicid).toString() != "T1" && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(config->value("currpage").toInt(), c.page) << "the book opens at that page";
        EXPECT_EQ(book->value(attr::kCurrenttopicid).toString(), "T1") << "in the note's notebook";
    }
}

TEST(CrashGuard, ACopyThatCannotBeWrittenLeavesTheBookWhereItIs)
{
    // A file size limit makes the copy fail even for root, whom folder permissions do not stop.
    const QString path = fnd::StandardFolders::documentsFolder() + "/limited.pdf";
    // Four times the limit of 1024 bytes set below, so the copy breaks off partway. The book
    // itself has to be written before the limit applies.
    const QByteArray contents(4096, 'x');
    ASSERT_TRUE(writeFile(path, contents));
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. A lowered hard limit could not be raised again by an
    // ordinary user, and the old value must come back after the call.
    small.rlim_cur = 1024;
    // Writing past this limit raises SIGXFSZ, which by default ends the process. As the signal is
    // ignored, the write returns an error instead, and that is the failure under test.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, test output included, so it covers just this one call
    // and is lifted before anything is checked.
    const QString aside = RovudozevAppDelegate::setFileAside(path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // An empty result is how the caller learns that the file was not set aside.
    EXPECT_TRUE(aside.isEmpty());
    EXPECT_EQ(readFile(path), contents) << "the book is never removed without a full copy";
    EXPECT_FALSE(QFileInfo::exists(path + ".bak")) << "no partial copy is left behind";
}

// The margin is the stored width times the document's share of the workspace. For a stored 400 and
// a reader 600 wide out of 800 that is 400 × 600 / 800 = 300; for the default 300 and a reader 400
// wide it is 150, which the lower bound lifts to 160.
TEST(DelegateServices, TheNoteMarginFollowsTheDocumentsShareOfTheWorkspace)
{
    struct Case
    {
        QVariant noteLineWidth; // invalid: absent
        // The scaling applies in mode 1. In mode 0 the stored 200 stays 200, although the reader
        // takes just half of the 800 points.
        int displayMode;
        qreal readerWidth; // of an 800-point workspace
        bool disabled;
        double margin;
        const char *why;
    };
    const Case cases[] = {
        { QVariant(), 1, 800, false, 300, "absent: 300 points" },
        { QVariant(), 1, 400, false, 160, "half the window: 150 is raised to 160" },
        { 400, 1, 600, false, 300, "the stored width shrinks with the document's share" },
        { 200, 0, 400, false, 200, "only with both sides shown" },
        { 300, 1, 800, true, 0, "disabled: 0 whatever the default says" },
    };
    Launched app;
    app.launch();
    RovudozevAppDelegate *touch = app.delegate.rovudozevApp();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The cases share one application and one set of defaults, so an absent width has to be
        // removed explicitly or the previous case's value would count.
        if (c.noteLineWidth.isValid())
            defaults().setObject(c.noteLineWidth, "corvane_notelinewidth");
        else
            defaults().removeObjectForKey("corvane_notelinewidth");
        touch->ridovezuzeController()->setDisplayMode(StudyDisplayMode(c.displayMode));
        // The frames are set directly, as the margin is worked out from the current widths of the
        // two views.
        touch->ridovezuzeController()->view()->setFrame(QRectF(0, 0, 800, 600));
        touch->readerController()->view()->setFrame(QRectF(0, 0, c.readerWidth, 600));
        app.delegate.setDisableMargin(c.disabled);
        EXPECT_DOUBLE_EQ(app.delegate.marginPanelWidth(), c.margin);
    }
    // The width lies in the shared defaults and would otherwise change the margins seen by later
    // tests.
    app.delegate.setDisableMargin(false);
    defaults().removeObjectForKey("corvane_notelinewidth");
}

// The readers reach the workspace, the note line, the notebook pane, the cloud user and the notes'
// shared tools through the host the delegate installs for its life.
TEST(DelegateServices, TheReadersAskThePanesAroundThemThroughTheHostsTheirPaneGives)
{
    // A fixed user name in place of a real account, so that the answer of the cloud host can be
    // traced back to the engine the delegate created.
    struct SignedInCloud : iCloudSyncManager
    {
        QString currentUser() const override { return QStringLiteral("ada"); }
    };
    {
        // The inner block ends the delegate's life before the last check of the test, which looks
        // at what is left behind afterwards.
        Launched app;
        // A board mode stored by an earlier test must not decide how this workspace starts.
        defaults().removeObjectForKey("corvane_studyboardmode");
        // Has to be set before the launch for the launch to build its engines from it. Just the
        // iCloud engine is replaced; the other two are the ordinary classes.
        app.delegate.setEngineFactory({ [] { return std::make_unique<EverNoteSyncManager>(); },
            [] { return std::make_unique<DropboxSyncManager>(); },
            [] { return std::make_unique<SignedInCloud>(); } });
        app.launch();
        RovudozevAppDelegate *touch = app.delegate.rovudozevApp();
        const ReaderHosts hosts = touch->readerController()->readerHosts();
        // A hard stop, because the host pointers are dereferenced from here on.
        ASSERT_EQ(hosts.missing(), QStringList()) << "every concern is answered";
        StudyWorkspaceState *workspace = StudyWorkspaceState::current();
        ASSERT_EQ(workspace, touch->ridovezuzeController()) << "the launched workspace is the one asked";
        EXPECT_EQ(workspace->displayMode(), StudyDisplayMode::DocumentOnly)
            << "the workspace starts with the document alone";
        EXPECT_FALSE(hosts.noteLine->noteLineReviewing());
        // The host was fetched before this change and still reports it, so it asks the controller
        // at each call and does not keep an earlier answer.
        touch->readerController()->fNoteLineController->setReviewMode(true);
        EXPECT_TRUE(hosts.noteLine->noteLineReviewing());
        EXPECT_EQ(hosts.cloud->currentCloudUser(), "ada");
        EXPECT_FALSE(hosts.audio->hasActionsPlayController());
        // The task manager is shared by the process and may have counted before, so the test
        // compares with the count read here and not with a fixed number.
        const int titles = CvCoachTaskManager::sharedInstance().taskNoteTitleCount();
        CoachingCounters::raise(CoachingTask::NoteTitle);
        EXPECT_EQ(CvCoachTaskManager::sharedInstance().taskNoteTitleCount(), titles + 1)
            << "the guide's counters are installed";

        // The player is a shared instance. A sound that does not exist is enough to fill its list,
        // which gives the stop request below something to clear.
        CvAudioPlayer &player = CvAudioPlayer::sharedInstance();
        player.playStopAudioList({ QStringLiteral("no-such-sound") }, nullptr);
        ASSERT_FALSE(player.audioLst().isEmpty());
        // A bare highlight of the notebook the notebook pane shows.
        std::shared_ptr<store::Context> context = CvModelTool::sharedInstance()->managedObjectContext();
        auto topic = context->insertNewObject(QStringLiteral("Topic"));
        topic->setValue(QStringLiteral("topicid"), QStringLiteral("T-hide"));
        auto bare = context->insertNewObject(QStringLiteral("BookNote"));
        bare->setValue(QStringLiteral("noteid"), QStringLiteral("N-bare"));
        bare->setValue(QStringLiteral("topicid"), QStringLiteral("T-hide"));
        bare->setValue(QStringLiteral("zindex"), 0);
        ASSERT_TRUE(CvModelTool::sharedInstance()->savedb());
        // hideHighlights() is given no notebook, so the pane must already show T-hide for the bare
        // note to be affected.
        touch->ridovezuzeController()->fSearchViewController->setCurrTopic(QStringLiteral("T-hide"));
        hosts.notebookPane->hideHighlights(true, false);
        hosts.audio->stopAudioPlayer();
        hosts.popoverEditor->layoutPopoverEditor();
        EXPECT_TRUE(player.audioLst().isEmpty()) << "the player stopped and dropped its list";
        EXPECT_TRUE(player.currentPlay().isEmpty());
        // The note is looked up again by its id, so the check sees what the model holds and not
        // just the object created above.
        EXPECT_TRUE(CvModelTool::sharedInstance()->getNoteFromId(QStringLiteral("N-bare"))->hidden())
            << "the notebook pane hid the bare highlight";
    }
    EXPECT_EQ(CoachingCounters::current(), nullptr) << "no counters outlive the delegate";
}

TEST(DelegateServices, IdleTimeIsReadFromAnyThread)
{
    Launched app;
    app.launch();
    // Atomic because the main thread writes it while the reader thread polls it; with a plain bool
    // this would be a data race.
    std::atomic<bool> stop { false };
    // The sync engines ask from their threads while touches arrive on the main thread.
    std::thread reader([&] {
        while (!stop)
            EXPECT_GE(app.delegate.timerIntervalFromLastTouch(), 0.0);
    });
    for (int i = 0; i < 200; ++i) {
        const int id = app.delegate.window()->beginTouch({ 10, 10 }, i);
        app.delegate.window()->endTouch(id, { 10, 10 }, i + 0.01);
    }
    // The thread holds references to the delegate and to this flag, so it must be stopped and
    // joined before either goes out of scope. Destroying a thread that is still joinable would end
    // the process.
    stop = true;
    reader.join();
    EXPECT_LT(app.delegate.timerIntervalFromLastTouch(), 5.0);
}

TEST(DelegateServices, GoingHomeHidesTheWorkspaceOnlyWhenItShows)
{
    Launched app;
    app.launch();
    CvUIRidovezuzeController *study = app.delegate.rovudozevApp()->ridovezuzeController();
    // Stored after the launch, because the launch reads the same key to reopen the last book.
    defaults().setObject("md5-open", "corvane_lastbookmd5");
    // The board panel is opened while the workspace is still hidden, so that the first
    // goRootHome() has something it could wrongly close.
    study->popupGuidance();
    app.delegate.goRootHome();
    EXPECT_EQ(defaults().stringForKey("corvane_lastbookmd5"), "md5-open") << "the library already shows";
    EXPECT_TRUE(study->guidanceShown()) << "nothing of the hidden workspace changes";
    // Shown by hand, so the second call differs from the first in this one condition alone.
    study->view()->setHidden(false);
    app.delegate.goRootHome();
    EXPECT_FALSE(study->guidanceShown()) << "the board panel closes on the way home";
    EXPECT_TRUE(study->view()->isHidden());
    EXPECT_FALSE(defaults().objectForKey("corvane_lastbookmd5").isValid()) << "the last book is forgotten";
}

namespace {

// Fakes in place of the system's reachability and notification server; the fakes stay owned by
// the delegate.
struct FakeServices
{
    // Create it after the delegate and before launch(), which calls the factories. Until then both
    // pointers are null. The factories capture this object, so it must stay in place while they
    // can be called.
    explicit FakeServices(AppDelegate &delegate)
    {
        delegate.setServiceFactory({
            [this] {
                // The plain pointer is taken before ownership moves to the delegate. It stays
                // valid for as long as the delegate keeps the fake.
                auto r = std::make_unique<services::FakeReachability>();
                reachability = r.get();
                return r;
            },
            [this] {
                auto p = std::make_unique<services::FakeReminderPresenter>();
                presenter = p.get();
                return p;
            },
        });
    }
    services::FakeReachability *reachability = nullptr;
    services::FakeReminderPresenter *presenter = nullptr;
};

// Local time without an offset, such as "2030-01-02T08:00:00". The callers pass 1 or more days, so
// the reminder lies in the future whatever the time of day the test runs.
QString eightOClock(int daysFromToday)
{
    return QDateTime(QDate::currentDate().addDays(daysFromToday), QTime(8, 0), Qt::LocalTime)
        .toString(Qt::ISODate);
}

// Run after other tests in one process, a launch may still show the successor prompt (the shared
// defaults); it would hold delayed calls and cover the reminder's question. "Not Now" closes it.
void closeLaunchPrompt(AppDelegate &delegate)
{
    if (auto alert = delegate.currentAlert())
        alert->dismissWithButtonIndex(1);
}

// Takes the route of the application's own update: a posted notification with the map under
// "notifyMap". The tests read the schedule right after the post, so it must have been replaced by
// the time this returns.
void postNotifyMap(const QVariantMap &map)
{
    fnd::NotificationCenter::defaultCenter().post(
        notif::kUpdateUserNotifications, nullptr, { { QStringLiteral("notifyMap"), map } });
}

} // namespace

TEST(DelegateServices, ReachabilityIsStartedAtLaunchBeforeTheRemindersAnswer)
{
    Launched app;
    FakeServices fakes(app.delegate);
    QStringList steps;
    // Installed before the launch, since the steps are reported while they happen.
    app.delegate.setStepObserver([&steps](const QString &s) { steps << s; });
    app.launch();
    // The same pointer shows that the delegate uses the fake from the factory and not a service of
    // its own.
    ASSERT_EQ(app.delegate.reachability(), fakes.reachability);
    EXPECT_TRUE(fakes.reachability->isNotifying()) << "its changes are posted from launch on";
    ASSERT_TRUE(app.delegate.reminderCenter());
    EXPECT_LT(steps.indexOf("translateMenu"), steps.indexOf("reachability"));
    EXPECT_LT(steps.indexOf("reachability"), steps.indexOf("userNotificationCenter"));
    EXPECT_LT(steps.indexOf("userNotificationCenter"), steps.indexOf("passMap"));
}

TEST(Reminders, EachMapReplacesTheScheduleWithOneReminderPerDayCountingItsNotes)
{
    Launched app;
    FakeServices fakes(app.delegate);
    app.launch();
    struct Case
    {
        QVariantMap map;
        QStringList titles; // of the schedule, soonest first
        const char *why;
    };
    // The cases build on each other and their order matters: the second can show a removed day
    // only because the first scheduled one. In the first, the later day is listed first in the
    // map, yet the expected titles start with the nearer day and its 3 notes.
    const Case cases[] = {
        { { { eightOClock(2), QStringList { "d" } }, { eightOClock(1), QStringList { "a", "b", "c" } } },
            { "You have 3 note cards due for review", "You have 1 note cards due for review" },
            "one reminder per day at 08:00, counting that day's notes" },
        { { { eightOClock(2), QStringList { "d" } } }, { "You have 1 note cards due for review" },
            "a map that lost a day removes that day's reminder" },
        { {}, {}, "an empty map leaves none" },
        { { { "tomorrow", QStringList { "x" } }, { eightOClock(3), QStringList { "y" } } },
            { "You have 1 note cards due for review" }, "a key that is no date is skipped" },
        { { { eightOClock(1), QStringList {} }, { eightOClock(2), QStringList { "a", "b" } } },
            { "You have 2 note cards due for review" },
            "a day whose rows had no note ids gets no reminder, the other days as before" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        postNotifyMap(c.map);
        QStringList titles;
        for (const services::Reminder &r : app.delegate.reminderCenter()->pending()) {
            titles << r.title;
            EXPECT_EQ(r.due.toLocalTime().time(), QTime(8, 0));
            // This type is what marks a reminder as a review when it is clicked; another type
            // raises no question.
            EXPECT_EQ(r.userInfo.value("type").toString(), "repetition");
        }
        EXPECT_EQ(titles, c.titles);
    }
}

// One reminder for two notes is clicked once per case, and the answer decides. "Yes" has to hide
// the workspace first and only then hand the notebooks to the pane.
TEST(Reminders, AClickAsksAndYesStartsTheReviewFromTheHomeShelf)
{
    vltest::CallRecorder calls;
    Launched app;
    FakeServices fakes(app.delegate);
    app.launch([](store::Context &context) {
        auto topic = context.insertNewObject("Topic");
        topic->setValue("topicid", "T1");
        topic->setValue("localbookmd5", "b1");
        topic->setValue("title", "One");
    });
    closeLaunchPrompt(app.delegate);
    NoteSearchViewController &pane
        = *app.delegate.rovudozevApp()->ridovezuzeController()->fSearchViewController;
    ui::View *studyView = app.delegate.rovudozevApp()->ridovezuzeController()->view();
    // Whether the workspace had gone when the notebook pane was asked to study.
    std::optional<bool> libraryAtStudy;
    // The final state would look the same in either order, so the visibility of the workspace is
    // noted at the very moment the pane gets its list.
    calls.setOnCall([&](const QString &name, const QVariantMap &) {
        if (name == "NoteSearchViewController::setTopicList:")
            libraryAtStudy = studyView->isHidden();
    });
    postNotifyMap({ { eightOClock(1), QStringList { "n1", "n2" } } });
    // A hard stop, because the first pending reminder is used next.
    ASSERT_EQ(app.delegate.reminderCenter()->pending().size(), 1);
    // The desktop shows it (the schedule's timing is the reminder center's own test).
    fakes.presenter->present(app.delegate.reminderCenter()->pending()[0]);

    struct Case
    {
        bool studyShows;
        int answer;
        bool goesHome;
        bool reviews;
        const char *why;
    };
    const Case cases[] = {
        { false, 1, false, false, "No leaves everything as it was" },
        { false, 0, false, true, "Yes from the library starts the review" },
        { true, 0, true, true, "Yes while the study workspace shows goes home first" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        studyView->setHidden(!c.studyShows);
        pane.setTopicList({});
        // The reset comes after the list is emptied, since the callback listens for calls of that
        // same name and could have noted this one.
        libraryAtStudy.reset();
        fakes.presenter->activate(0);
        auto alert = app.delegate.currentAlert();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->message().contains("2 note cards")) << alert->message().toStdString();
        alert->dismissWithButtonIndex(c.answer);
        // The workspace stays visible only if it was showing and was not sent home. None of the
        // three cases ends that way, so it is hidden after each answer.
        EXPECT_EQ(!studyView->isHidden(), c.studyShows && !c.goesHome) << "home: the workspace is gone";
        EXPECT_EQ(pane.topicList(), c.reviews ? QStringList { "T1" } : QStringList())
            << "the notebook pane studies every notebook";
        if (c.reviews) {
            // An unset value would mean that the pane was not asked at all, so this checks both
            // the call and its moment.
            EXPECT_EQ(libraryAtStudy, std::optional<bool>(true)) << "the study starts after going home";
        }
    }
    // The callback refers to local variables that are destroyed before the application and the
    // recorder, so it is removed before calls made during teardown could reach it.
    calls.setOnCall({});
}

// The handler is called directly, without a presenter. The same review map is sent before and
// after the launch, so the launch makes the difference, and between the two a map of another type
// shows that the type counts as well.
TEST(Reminders, OnlyReviewRemindersOfAStartedApplicationAreAnswered)
{
    Launched app;
    FakeServices fakes(app.delegate);
    const QVariantMap review = { { "type", "repetition" }, { "notes", QStringList { "n1" } } };
    app.delegate.userNotificationCenterDidActivate(review);
    EXPECT_FALSE(app.delegate.currentAlert()) << "before the launch a click is ignored";
    app.launch();
    // A prompt left open from the launch would be taken for the reminder's question in the checks
    // below.
    closeLaunchPrompt(app.delegate);
    app.delegate.userNotificationCenterDidActivate(
        { { "type", "other" }, { "notes", QStringList { "n1" } } });
    EXPECT_FALSE(app.delegate.currentAlert()) << "a reminder of another kind is not a review";
    app.delegate.userNotificationCenterDidActivate(review);
    ASSERT_TRUE(app.delegate.currentAlert());
    EXPECT_TRUE(app.delegate.currentAlert()->message().contains("1 note cards"));
}
