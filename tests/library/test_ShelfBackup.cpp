// The shelf's backup and restore of the note database: the key command, the backup file and where
// it is saved, the restore question and what a restore does to the store.
#include "LibraryHostFakes.h"
#include "base/Localized.h"
#include "base/views/FileIntakeNotifications.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/LibraryNotifications.h"
#include "library/ShelfBackup.h"
#include "library/ShelfHost.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/services/FakeSavePanel.h"
#include "platform/services/SafeReplace.h"
#include "platform/store/Context.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/Window.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// One answer of SQLite's own reading of a file, or "" when it cannot be opened.
QString sqliteAnswer(const QString &file, const char *sql)
{
    // Stays null if SQLite cannot even allocate a handle; sqlite3_close accepts null, so one close
    // below serves each outcome.
    sqlite3 *db = nullptr;
    QString answer;
    // Read-only mode keeps the check from creating a missing file or changing the one it looks at.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        // Takes the first column of the first row. An SQL null comes back as a null pointer, which
        // fromUtf8 turns into a null string that compares equal to "": group_concat over an empty
        // table gives that.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            answer = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        // The statement has to go before the connection, because sqlite3_close refuses to close
        // while one is still open. Finalizing null does nothing, so a failed prepare needs no
        // branch.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return answer;
}

// A shelf in a 900 by 700 window over a store of its own, with a fake save panel and an operation
// queue handed in through the host. Backup and restore run on that queue, so the tests wait for an
// alert or the panel instead of expecting results at once. The store starts with one saved
// notebook, T1, and m_posted records the shelf's rebuild requests.
class ShelfBackupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AppStoreServices::setCurrent(&m_services);
        // One operation at a time, so a backup and a later restore cannot overlap.
        m_queue.setMaxConcurrentOperationCount(1);
        m_host.queue = &m_queue;
        services::SavePanel::setCurrent(&m_panel);
        m_shelf = std::make_shared<CvUIBookShelfViewController>();
        m_shelf->setHost(&m_host);
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 900, 700));
        m_shelf->view()->setFrame(m_window->bounds());
        m_window->addSubview(m_shelf->sharedView());
        // Registered with the fixture as observer, which lets TearDown remove it by the same
        // pointer.
        fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kPopulateShelf, nullptr,
            [this](const fnd::Notification &) { m_posted << QStringLiteral("PopulateShelf"); });
        addTopic(QStringLiteral("T1"), QStringLiteral("Garden notes"));
    }
    void TearDown() override
    {
        // Comes first: an operation still running could use the shelf, the panel or the services
        // that are taken away below.
        m_queue.waitUntilAllOperationsAreFinished();
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        // The fault is static state, so an empty function clears it here; otherwise the failing
        // copy of one test would carry over into the next.
        services::SafeReplace::setCopyFaultForTesting({});
        services::SavePanel::setCurrent(nullptr);
        m_shelf->setHost(nullptr);
        m_shelf.reset();
        m_window.reset();
        // Last, after the shelf and the window are released, so they still have current services
        // while they go.
        AppStoreServices::setCurrent(nullptr);
    }

    std::shared_ptr<store::Context> context()
    {
        return CvModelTool::sharedInstance()->managedObjectContext();
    }
    void addTopic(const QString &id, const QString &title)
    {
        auto topic = context()->insertNewObject(entity::kTopic);
        topic->setValue(attr::kTopicid, id);
        topic->setValue(attr::kTitle, title);
        // Saved at once, because storedTopics() reads the file and not the context. A failed
        // assertion leaves this helper, not the calling test.
        ASSERT_TRUE(CvModelTool::sharedInstance()->savedb());
    }
    QString storedTopics() const
    {
        // The inner query sorts before the outer one joins, which gives a stable text such as
        // "T1,T2". It reads the store file through a connection of its own, so unsaved changes in
        // the main context do not show.
        return sqliteAnswer(m_services.storePath(),
            "select group_concat(topicid, ',') from (select topicid from e_Topic order by topicid)");
    }
    ShelfBackup &backup() { return m_shelf->backup(); }
    // The alert the shelf shows now, once it shows one with `messageKey`.
    ui::AlertController *alertSaying(const char *messageKey)
    {
        // The result of the wait is not used; the condition is tested again below, so running out
        // of time gives null and the caller's assertion reports it.
        vltest::waitUntil(
            [&] { return backup().alert() && backup().alert()->message() == localized(messageKey); }, 20000);
        return backup().alert() && backup().alert()->message() == localized(messageKey) ? backup().alert()
                                                                                        : nullptr;
    }
    // Runs the backup command and waits for the save panel it offers.
    void backUp()
    {
        // Asks the shelf first whether it takes the command, as a key press would, then sends it.
        ASSERT_TRUE(m_shelf->canProcessKeyDown(notif::kBackupDB, 0, nullptr));
        m_shelf->keyDown(notif::kBackupDB, 0);
        ASSERT_NE(backup().hud(), nullptr) << "the progress ring shows while the backup is written";
        // The ring's area spans the window's width along its bottom edge: with a height of 700 it
        // starts at y 540 and is 160 high.
        EXPECT_EQ(backup().hud()->frame(), QRectF(0, 700 - 160, 900, 160));
        EXPECT_EQ(backup().hud()->mode(), ui::ProgressHud::Mode::Determinate);
        // The panel opens only once the backup has been written, so an open panel also means that
        // the temporary file is ready to be checked.
        ASSERT_TRUE(vltest::waitUntil([&] { return m_panel.isOpen(); }, 20000)) << "the save panel opens";
        m_queue.waitUntilAllOperationsAreFinished(); // its thread lets the operation go after the answer
        EXPECT_EQ(backup().hud(), nullptr) << "the ring is gone";
    }

    AppStoreServices m_services { QString::fromStdString(vltest::makeTempDir("shelfbackup")) };
    // Handed to the shelf through m_host, so the tests can wait on it and count its operations.
    fnd::OperationQueue m_queue { QStringLiteral("search") };
    vltest::FakeShelfHost m_host;
    services::FakeSavePanel m_panel;
    std::shared_ptr<CvUIBookShelfViewController> m_shelf;
    std::shared_ptr<ui::Window> m_window;
    QStringList m_posted;
};

} // namespace

TEST_F(ShelfBackupTest, TheShelfTakesTheBackupCommandOnlyWithoutModifiers)
{
    // The flags are varied one at a time with the right command, and the last row varies the
    // command with no flags, so each refusal has a single cause.
    const struct
    {
        const char *command;
        unsigned flags;
        bool taken;
    } kCases[] = {
        { "BackupDB", 0, true },
        { "BackupDB", 0x20000, false }, // shift
        { "BackupDB", 0x100000, false }, // command
        { "BackupDB", 0x80000, false }, // option
        { "EditCopy", 0, false },
    };
    for (const auto &c : kCases)
        EXPECT_EQ(m_shelf->canProcessKeyDown(c.command, c.flags, nullptr), c.taken)
            << c.command << " " << c.flags;
}

TEST_F(ShelfBackupTest, TheBackupIsAnIntactStoreSavedWhereTheUserChoseReplacingTheOldFile)
{
    backUp();
    ASSERT_EQ(m_panel.requests().size(), 1);
    // A copy of the request, so the checks do not depend on the panel's list staying as it is.
    const services::SavePanel::Request asked = m_panel.requests().first();
    EXPECT_EQ(asked.fileType, "vellorabackup");
    EXPECT_EQ(asked.fileName, "Vellorance_NoteBoards");
    // The folder is compared only where a download folder exists; on a machine without one,
    // whatever the shelf offers is accepted.
    EXPECT_TRUE(asked.folder == services::SavePanel::downloadFolder()
        || !QFileInfo(services::SavePanel::downloadFolder()).isDir());
    // The backup is first written to this temporary path and copied to the chosen place after the
    // panel's answer, so it can be checked here before the panel is completed.
    const QString temporary = backup().restoreFileName();
    EXPECT_EQ(temporary, ShelfBackup::temporaryBackupPath());
    EXPECT_EQ(sqliteAnswer(temporary, "pragma integrity_check"), "ok");

    const QString chosen = QString::fromStdString(vltest::makeTempDir("chosen")) + "/Mine.vellorabackup";
    {
        // The inner scope closes the file before the panel is completed, so its text is on disk
        // when the copy replaces it.
        QFile old(chosen);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    // The copy is done within this call: the next check reads the chosen file without waiting.
    m_panel.complete(chosen);
    EXPECT_EQ(sqliteAnswer(chosen, "pragma integrity_check"), "ok") << "the old file is replaced";
    EXPECT_EQ(sqliteAnswer(chosen, "select group_concat(title) from e_Topic"), "Garden notes");
    EXPECT_EQ(backup().alert(), nullptr) << "nothing to tell";
}

TEST_F(ShelfBackupTest, ACopyThatFailsLeavesTheOldFileAndIsTold)
{
    backUp();
    const QString chosen = QString::fromStdString(vltest::makeTempDir("failing")) + "/Mine.vellorabackup";
    {
        QFile old(chosen);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    // The fault answers true for whatever path it is asked about, so the copy fails wherever it
    // goes. It is set after backUp(), which leaves the writing of the temporary backup out of it.
    services::SafeReplace::setCopyFaultForTesting([](const QString &) { return true; });
    m_panel.complete(chosen);
    EXPECT_NE(alertSaying("BackupCopyFailed"), nullptr);
    QFile old(chosen);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "an older file") << "the old file stays whole";
}

TEST_F(ShelfBackupTest, CancellingTheRestoreStartsNothing)
{
    backUp();
    // An empty path is the panel's cancel. The temporary backup stays behind, and the restore
    // below uses it.
    m_panel.complete(QString());
    const QString file = ShelfBackup::temporaryBackupPath();
    // Added after the backup was written, so the backup holds T1 alone. The final "T1,T2"
    // therefore proves that no restore took place.
    addTopic(QStringLiteral("T2"), QStringLiteral("Later"));
    fnd::NotificationCenter::defaultCenter().post(notif::kRestoreDB, nullptr, { { "fileName", file } });
    ui::AlertController *question = alertSaying("EraseNotify");
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(question->actions().size(), 2);
    EXPECT_EQ(question->actions().at(0).title, localized("CancelButton"));
    // Button 0 is the cancel button checked above; button 1 starts the restore in the other tests.
    question->dismissWithButtonIndex(0);
    EXPECT_EQ(backup().hud(), nullptr) << "no operation starts";
    EXPECT_EQ(m_queue.operationCount(), 0);
    EXPECT_TRUE(m_posted.isEmpty());
    EXPECT_EQ(storedTopics(), "T1,T2");
}

TEST_F(ShelfBackupTest, ARestoreBringsBackWhatWasDeletedAndRebuildsTheShelfBeforeSayingSo)
{
    backUp();
    m_panel.complete(QString());
    CvModelTool::sharedInstance()->deleteTopic(QStringLiteral("T1"));
    ASSERT_TRUE(CvModelTool::sharedInstance()->savedb());
    // The file itself must have lost the notebook, or finding T1 later would prove nothing about
    // the restore.
    ASSERT_EQ(storedTopics(), "");

    fnd::NotificationCenter::defaultCenter().post(
        notif::kRestoreDB, nullptr, { { "fileName", ShelfBackup::temporaryBackupPath() } });
    ui::AlertController *question = alertSaying("EraseNotify");
    ASSERT_NE(question, nullptr);
    question->dismissWithButtonIndex(1);
    // The ring is there as soon as the question is answered, before the operation has had to
    // finish.
    EXPECT_NE(backup().hud(), nullptr);
    ASSERT_NE(alertSaying("RestoreOK"), nullptr);
    // Checked once the alert is up, with no further waiting: the request must already be there,
    // and exactly once.
    EXPECT_EQ(m_posted, QStringList { "PopulateShelf" }) << "the shelf is rebuilt before the alert";
    EXPECT_EQ(storedTopics(), "T1");
    // The file and the context are checked apart, because a context that kept its state from
    // before the restore would still miss T1.
    EXPECT_NE(CvModelTool::sharedInstance()->getTopicFromId(QStringLiteral("T1")), nullptr)
        << "the main context sees the restored notebook";
}

TEST_F(ShelfBackupTest, AFileThatIsNoBackupIsToldAndLeavesTheStoreAsItWas)
{
    // Two kinds of bad file: one that is not SQLite at all, and one that begins like a real backup
    // but ends early, so a look at the file's start cannot tell it from a whole one.
    const QString dir = QString::fromStdString(vltest::makeTempDir("bad"));
    const QString notStore = dir + "/notes.vellorabackup";
    const QString truncated = dir + "/cut.vellorabackup";
    {
        QFile f(notStore);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a database");
    }
    backUp();
    m_panel.complete(QString());
    {
        QFile whole(ShelfBackup::temporaryBackupPath());
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(truncated);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        // Keeps the first third of a real backup. For a file of 90,000 bytes that would be 30,000,
        // with the database header in place and later pages gone.
        cut.write(whole.read(whole.size() / 3));
    }
    for (const QString &file : { notStore, truncated }) {
        fnd::NotificationCenter::defaultCenter().post(notif::kRestoreDB, nullptr, { { "fileName", file } });
        ui::AlertController *question = alertSaying("EraseNotify");
        ASSERT_NE(question, nullptr) << file.toStdString();
        question->dismissWithButtonIndex(1);
        ASSERT_NE(alertSaying("RestoreFailed"), nullptr) << file.toStdString();
        // Closes the failure alert so that the next file starts without it and its question is a
        // new alert.
        backup().alert()->dismissWithButtonIndex(0);
        EXPECT_TRUE(m_posted.isEmpty()) << file.toStdString();
        // Both the content and the structure of the live store are checked, since a restore that
        // stopped halfway could spoil either.
        EXPECT_EQ(storedTopics(), "T1");
        EXPECT_EQ(sqliteAnswer(m_services.storePath(), "pragma integrity_check"), "ok");
    }
}
