// The synced-folder engine as the shell drives it: linking a folder, when passes run (edits, the
// idle gate, a pass asked for by hand, cloud sync on), and the state it reports.
#include "sync/dropbox/DropboxSyncEngine.h"

#include "base/BookIdentity.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"
#include "sync/dropbox/SyncFiles.h"
#include "sync/dropbox/SyncedFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using dropbox::DropboxSyncEngine;

// Each test gets its own home with a store, defaults, a synced folder, a library folder and a
// temporary folder, and drives one engine through a manual clock. The engine works on its own
// notes and file threads, so a test first advances the clock to make the delays run out, then
// drains the thread it is interested in, and only then looks at the folders. Linking has to come
// before edits can reach the synced folder. What a pass did is judged from the files it leaves,
// from the defaults and from the store read on the main thread.
class SyncedFolderEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString home = QString::fromStdString(vltest::makeTempDir("engine"));
        m_services = std::make_unique<AppStoreServices>(home + "/data");
        m_services->setErrorPresenter([](const AppStoreServices::PresentedError &) { return false; });
        AppStoreServices::setCurrent(m_services.get());
        m_services->setSyncModeInMemory(1);
        m_defaults = std::make_unique<fnd::UserDefaults>(home + "/defaults.plist");
        // Off by default, because no notebook pass runs while cloud sync is on.
        m_defaults->setBool(false, "corvane_useicloudsync");
        m_linked = home + "/Synced";
        QDir().mkpath(m_linked);
        m_library = home + "/Documents";
        QDir().mkpath(m_library);
        m_temporary = home + "/tmp";
        QDir().mkpath(m_temporary);
        // From here time moves only through advance(), which counts in milliseconds, while files
        // written by a test still get their real times.
        fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    }
    void TearDown() override
    {
        // The engine goes first: it was given a raw pointer to m_defaults and works on the current
        // store, so both must outlive it.
        m_engine.reset();
        AppStoreServices::setCurrent(nullptr);
        m_services.reset();
        fnd::Clock::setSystem();
    }
    // Kept apart from SetUp so that a test can change the defaults or add a notebook before the
    // engine exists.
    void makeEngine()
    {
        DropboxSyncEngine::Setup setup;
        setup.defaults = m_defaults.get();
        // The library folder is also the documents folder, so one place serves for the refused
        // links and for the books copied in.
        setup.libraryFolders = { m_library };
        setup.alert = [this](const QString &key) { m_alerts.append(key); };
        // Read at the time of the call, so a test can change m_idle after the engine is made.
        setup.idleSeconds = [this] { return m_idle; };
        setup.documentsFolder = m_library;
        setup.temporaryFolder = m_temporary;
        m_engine = std::make_unique<DropboxSyncEngine>(setup);
    }
    // Links the folder and lets the first (empty) pass run.
    void linkAndSettle()
    {
        makeEngine();
        ASSERT_TRUE(m_engine->link(m_linked));
        fnd::Clock::advance(1500);
        drain();
    }
    // Waits until the passes queued so far have run and their saves are merged.
    void drain()
    {
        bool done = false;
        // The marker is queued behind the work already on the notes thread, so once it has run,
        // that work is over. The second condition also covers a pass the engine still reports as
        // under way.
        m_engine->performOnNotesThread([&done] { done = true; });
        ASSERT_TRUE(vltest::waitUntil([&] { return done && !m_engine->isSyncing(); }, 60000));
        // Delivers what the notes thread posted to the main thread, so that the main context is up
        // to date when the test reads it.
        QCoreApplication::processEvents();
    }
    // Waits until the work queued on the file thread so far has run, and what it handed the main
    // thread with it.
    void drainFiles()
    {
        bool done = false;
        m_engine->performOnFileThread([&done] { done = true; });
        ASSERT_TRUE(vltest::waitUntil([&] { return done; }, 60000));
        QCoreApplication::processEvents();
    }
    // Returns the trimmed standard output, so a result can be compared with a plain word such as
    // "ok". The tests that use it need sqlite3 or jq on the machine.
    QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    void editNotebook(const QString &topicId)
    {
        // The first edit of an id makes the notebook and later ones only add a note. m_notes
        // counts across all notebooks of a test, so T1 may get N1 and T2 then N2, never the same
        // note id twice.
        CvModelTool &tool = *CvModelTool::sharedInstance();
        if (!tool.getTopicFromId(topicId)) {
            auto topic
                = store::recordCast<CvTopic>(tool.managedObjectContext()->insertNewObject(entity::kTopic));
            topic->setTopicid(topicId);
            topic->setTitle("Notebook");
            topic->setLocalbookmd5("0123456789abcdef0123456789abcdef");
        }
        tool.makeNote(QStringLiteral("N%1").arg(++m_notes), topicId, "0123456789abcdef0123456789abcdef");
        EditCommit edit;
        // The mark has to be set before the commit, which carries it to the engine; each call
        // therefore adds one entry to dirtyTopics().
        edit.markTopicDirty(topicId);
        ASSERT_TRUE(edit.commit(EditCommit::Notice::ByCaller).isStored());
    }
    // The status file in the notebook's own folder is the sign that a pass has synced that
    // notebook.
    bool statusWritten(const QString &topicId) const
    {
        return QFile::exists(m_linked + "/Vellorance/" + topicId + "/" + dropbox::SyncFiles::kStatusFile);
    }

    std::unique_ptr<AppStoreServices> m_services;
    std::unique_ptr<fnd::UserDefaults> m_defaults;
    std::unique_ptr<DropboxSyncEngine> m_engine;
    QString m_linked;
    QString m_library;
    QString m_temporary;
    QStringList m_alerts;
    // Well above the ten seconds a pass waits for, so the idle gate is open unless a test lowers
    // it.
    double m_idle = 100;
    int m_notes = 0;
};

TEST_F(SyncedFolderEngineTest, ABurstOfEditsGetsOneGateFiveSecondsAfterTheLast)
{
    linkAndSettle();
    for (int i = 0; i < 10; ++i) {
        editNotebook("T1");
        fnd::Clock::advance(1000);
    }
    // The list holds one entry per edit, not one per notebook: ten edits of T1 count as ten.
    EXPECT_EQ(m_engine->dirtyTopics().size(), 10) << "every mark is kept until the pass starts";
    // The loop already moved the clock one second past the last edit, so 1000 + 3900 ms is just
    // short of the gate and the next 200 ms goes past it. A gate counted from the first edit would
    // have opened during the loop.
    fnd::Clock::advance(3900); // 4.9 s after the last edit
    drain();
    EXPECT_FALSE(statusWritten("T1"));
    fnd::Clock::advance(200);
    drain();
    EXPECT_TRUE(statusWritten("T1"));
    EXPECT_TRUE(m_engine->dirtyTopics().isEmpty());
    EXPECT_FALSE(CvModelTool::sharedInstance()->getTopicFromId("T1")->syncdirty())
        << "the pass's save reached the main context";
}

TEST_F(SyncedFolderEngineTest, AnActiveUserHoldsThePassUnlessItWasAskedForByHand)
{
    linkAndSettle();
    m_idle = 0;
    editNotebook("T1");
    // The five seconds are over, so only the idle time of 0 can hold the pass back.
    fnd::Clock::advance(5100);
    drain();
    EXPECT_FALSE(statusWritten("T1"));
    fnd::Clock::advance(10000);
    drain();
    EXPECT_FALSE(statusWritten("T1")) << "retried every 10 s while the user is active";
    // Nine and then ten seconds of idle time pin the limit: ten itself is enough.
    m_idle = 9;
    fnd::Clock::advance(10000);
    drain();
    EXPECT_FALSE(statusWritten("T1"));
    m_idle = 10;
    fnd::Clock::advance(10000);
    drain();
    EXPECT_TRUE(statusWritten("T1"));

    m_idle = 0;
    editNotebook("T2");
    m_engine->checkSync();
    // Only 200 ms pass, so the request also skips the five-second wait after an edit.
    fnd::Clock::advance(200);
    drain();
    EXPECT_TRUE(statusWritten("T2")) << "checkSync skips the idle wait";
}

TEST_F(SyncedFolderEngineTest, WithCloudSyncOnNoNotebookPassRuns)
{
    m_defaults->setBool(true, "corvane_useicloudsync");
    makeEngine();
    ASSERT_TRUE(m_engine->link(m_linked));
    editNotebook("T1");
    m_engine->checkSync();
    // Past the five-second gate and with m_idle at 100, the setting is the only thing left that
    // can stop the pass.
    fnd::Clock::advance(6000);
    // drain() is not used here, because it waits for isSyncing() to become false and that is the
    // very thing checked next.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_engine->isSyncing()) << "nothing is left waiting, re-checking every second";
    EXPECT_FALSE(statusWritten("T1"));
}

TEST_F(SyncedFolderEngineTest, LinkingRefusesTheLibrarysFoldersAndUnwritableOnes)
{
    makeEngine();
    EXPECT_EQ(m_engine->dropboxStatus(), 0);
    EXPECT_FALSE(m_engine->userInfo());
    m_engine->checkSync();
    EXPECT_FALSE(m_engine->isAuthenticated());
    fnd::Clock::advance(2000);
    EXPECT_FALSE(QDir(m_linked + "/Vellorance").exists()) << "unlinked: nothing scheduled";

    const QString inside = m_library + "/Sub";
    QDir().mkpath(inside);
    // Each row is a folder that must be refused and the one alert key the refusal must give. A
    // subfolder of the library counts as the library.
    const struct
    {
        QString folder;
        const char *alert;
    } kRefused[] = {
        { m_library, "SyncedFolderInLibrary" },
        { inside, "SyncedFolderInLibrary" },
        { "/proc", "SyncedFolderUnwritable" }, // no file can be made there, whoever runs the test
        { m_linked + "/missing", "SyncedFolderUnwritable" },
    };
    for (const auto &c : kRefused) {
        SCOPED_TRACE(c.folder.toStdString());
        // Emptied for each row, so that the comparison sees this refusal's alert alone.
        m_alerts.clear();
        EXPECT_FALSE(m_engine->link(c.folder));
        EXPECT_EQ(m_alerts, QStringList { c.alert });
        EXPECT_FALSE(m_engine->isAuthenticated());
    }

    ASSERT_TRUE(m_engine->link(m_linked));
    // The user id and the stored folder are both the canonical path, so the expected value is
    // resolved too in case the temporary folder is reached through a symbolic link.
    EXPECT_EQ(m_engine->userInfo()->value("userid").toString(), QFileInfo(m_linked).canonicalFilePath());
    EXPECT_EQ(
        m_defaults->stringForKey(DropboxSyncEngine::kFolderKey), QFileInfo(m_linked).canonicalFilePath());
    m_engine->logout();
    EXPECT_FALSE(m_engine->userInfo());
    EXPECT_TRUE(m_defaults->stringForKey(DropboxSyncEngine::kFolderKey).isEmpty());
}

TEST_F(SyncedFolderEngineTest, AnIntervalOfZeroIsKeptAsOneYear)
{
    makeEngine();
    m_engine->setSyncInterval(0);
    // 365 days of 86400 seconds make 31536000.
    EXPECT_EQ(m_engine->syncInterval(), 31536000);
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().doubleForKey("corvane_syncinterval"), 31536000);
}

TEST_F(SyncedFolderEngineTest, ABookDeletedHereComesBackOnlyWhenAskedForByItself)
{
    linkAndSettle();
    QDir(m_linked).mkpath("Course");
    const QString file = m_linked + "/Course/Book.pdf";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(90000, 'b'));
    }
    // Taken after the block above has closed the file, so that the hash covers all 90000 bytes.
    const QString identity = BookFileMD5(file);
    {
        auto setting = CvModelTool::sharedInstance()->getSetting();
        // The entry says book.PDF while the file is Book.pdf: a difference in case must not keep
        // the deletion from being recognised, nor the entry from being removed later.
        setting->setUistatus(
            { { "delbooks", QVariantList { QVariantMap { { "md5", identity }, { "file", "book.PDF" } } } } });
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }
    m_defaults->setObject(fnd::ArchiveCodec::encode(QVariantList { "Book.pdf" }), "corvane_filteredfiles");
    fnd::Clock::advance(3000); // the book is settled
    m_engine->addSyncPath("/Course");
    drainFiles();
    EXPECT_FALSE(QFile::exists(m_library + "/Book.pdf")) << "deleted here: only recorded";
    // The hash is recorded although nothing was copied, and it is looked up by the path in lower
    // case.
    EXPECT_EQ(m_engine->bookFiles().hashOf("/course/book.pdf"), identity);

    m_engine->addTempSyncPath("/Course/Book.pdf");
    drainFiles();
    EXPECT_TRUE(QFile::exists(m_library + "/Book.pdf")) << "asked for by itself, it comes back";
    EXPECT_TRUE(CvModelTool::sharedInstance()->getSetting()->uistatus().value("delbooks").toList().isEmpty());
    EXPECT_TRUE(
        fnd::ArchiveCodec::decode(m_defaults->dataForKey("corvane_filteredfiles")).toList().isEmpty());
    // The path asked for by itself is not added to the lasting sync paths; only the folder stays
    // there.
    EXPECT_EQ(fnd::ArchiveCodec::decode(m_defaults->dataForKey("corvane_pathsyncing")).toList(),
        QVariantList { "/Course" });
}

TEST_F(SyncedFolderEngineTest, AnExportWritesOnePackageIntoTheChosenFolder)
{
    editNotebook("T1");
    linkAndSettle();
    QDir(m_linked).mkpath("Course");
    const QString name = CvModelTool::sharedInstance()->getTopicFromId("T1")->topicExportName();
    // storePath is relative to the synced folder, not a path on the disk.
    m_engine->exportNotebook({ { "topicid", "T1" }, { "storePath", "/Course" } });
    drainFiles();
    const QStringList course = QDir(m_linked + "/Course").entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(course.size(), 1);
    // Only the first ten characters of the export name and the ending are compared; what stands
    // between them is left open.
    EXPECT_TRUE(course[0].startsWith(name.left(10)) && course[0].endsWith(".vellorances.opf"))
        << course[0].toStdString();
    // The package is an SQLite database, so its own check shows that it arrived whole.
    EXPECT_EQ(run("sqlite3", { m_linked + "/Course/" + course[0], "PRAGMA integrity_check" }), "ok");
    EXPECT_EQ(run("sqlite3", { m_linked + "/Course/" + course[0], "SELECT topicid FROM e_Topic" }), "T1")
        << "the package holds the notebook";
    EXPECT_TRUE(QDir(m_temporary).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "the package is removed after use";

    m_engine->exportNotebook({ { "topicid", "T1" } });
    drainFiles();
    EXPECT_EQ(QDir(m_linked).entryList({ "*.vellorances.opf" }, QDir::Files).size(), 1)
        << "without a folder: the top of the synced folder";
    // Our own export is known: the book-file pass of this computer leaves it alone.
    m_engine->addSyncPath("/Course");
    // The pass now covers the folder that holds the package, so an empty library shows that it was
    // not taken for a new arrival.
    drainFiles();
    EXPECT_TRUE(QDir(m_library).entryList(QDir::Files).isEmpty());
}

TEST_F(SyncedFolderEngineTest, EverySyncModeIsPublishedForTheOtherComputers)
{
    editNotebook("T1");
    linkAndSettle();
    m_idle = 0; // no notebook pass: only the refresh writes the file
    const QString meta = m_linked + "/Vellorance/velloratopicsmeta.opf";
    {
        QFile out(meta);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The entry starts with both members set, so the first publish has something to remove.
        out.write(R"({"T1":{"topicid":"T1","syncmode":1,"deleted":1}})");
    }
    fnd::Clock::advance(3000);
    const auto publish = [&](int mode) {
        auto topic = CvModelTool::sharedInstance()->getTopicFromId("T1");
        topic->setValue(attr::kSyncmode, mode);
        EXPECT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
        m_engine->refreshSyncMode("T1");
        bool done = false;
        // Waits for the marker alone, where drain() would also wait for isSyncing() to clear.
        m_engine->performOnNotesThread([&done] { done = true; });
        EXPECT_TRUE(vltest::waitUntil([&] { return done; }, 60000));
        fnd::Clock::advance(3000);
        // jq prints null for a missing member, so "[1,null]" means mode 1 and no deleted mark.
        return run("jq", { "-c", ".T1 | [.syncmode, .deleted]", meta });
    };
    EXPECT_EQ(publish(0), "[null,null]") << "mode 0 removes both";
    EXPECT_EQ(publish(1), "[1,null]");
    EXPECT_EQ(publish(2), "[2,null]") << "bound to the note service: published too";
    // Coming from mode 2, this shows that 0 removes a published mode and not just the seeded one.
    EXPECT_EQ(publish(0), "[null,null]");
}
