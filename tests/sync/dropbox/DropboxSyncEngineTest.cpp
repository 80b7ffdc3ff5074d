// The synced-folder engine as the shell drives it: linking a folder, when passes run (edits, the
// idle gate, a pass asked for by hand, cloud sync on), and the state it reports.
#include "sync/dropbox/DropboxSyncEngine.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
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
#include <gtest/gtest.h>

using dropbox::DropboxSyncEngine;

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
        m_defaults->setBool(false, "corvane_useicloudsync");
        m_linked = home + "/Synced";
        QDir().mkpath(m_linked);
        m_library = home + "/Documents";
        QDir().mkpath(m_library);
        fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    }
    void TearDown() override
    {
        m_engine.reset();
        AppStoreServices::setCurrent(nullptr);
        m_services.reset();
        fnd::Clock::setSystem();
    }
    void makeEngine()
    {
        DropboxSyncEngine::Setup setup;
        setup.defaults = m_defaults.get();
        setup.libraryFolders = { m_library };
        setup.alert = [this](const QString &key) { m_alerts.append(key); };
        setup.idleSeconds = [this] { return m_idle; };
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
        m_engine->performOnNotesThread([&done] { done = true; });
        ASSERT_TRUE(vltest::waitUntil([&] { return done && !m_engine->isSyncing(); }, 60000));
        QCoreApplication::processEvents();
    }
    void editNotebook(const QString &topicId)
    {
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
        edit.markTopicDirty(topicId);
        ASSERT_TRUE(edit.commit(EditCommit::Notice::ByCaller).isStored());
    }
    bool statusWritten(const QString &topicId) const
    {
        return QFile::exists(m_linked + "/Vellorance/" + topicId + "/" + dropbox::SyncFiles::kStatusFile);
    }

    std::unique_ptr<AppStoreServices> m_services;
    std::unique_ptr<fnd::UserDefaults> m_defaults;
    std::unique_ptr<DropboxSyncEngine> m_engine;
    QString m_linked;
    QString m_library;
    QStringList m_alerts;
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
    EXPECT_EQ(m_engine->dirtyTopics().size(), 10) << "every mark is kept until the pass starts";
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
    fnd::Clock::advance(5100);
    drain();
    EXPECT_FALSE(statusWritten("T1"));
    fnd::Clock::advance(10000);
    drain();
    EXPECT_FALSE(statusWritten("T1")) << "retried every 10 s while the user is active";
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
    fnd::Clock::advance(6000);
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
        m_alerts.clear();
        EXPECT_FALSE(m_engine->link(c.folder));
        EXPECT_EQ(m_alerts, QStringList { c.alert });
        EXPECT_FALSE(m_engine->isAuthenticated());
    }

    ASSERT_TRUE(m_engine->link(m_linked));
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
    EXPECT_EQ(m_engine->syncInterval(), 31536000);
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().doubleForKey("corvane_syncinterval"), 31536000);
}
