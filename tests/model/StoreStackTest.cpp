/*
 * Exercises the stack that opens the store file, gives each thread a context and carries the app
 * through launch, sync mode changes and quitting. The fixture's m_services works in m_folder and
 * its failures are collected in m_errors; insert() leaves records unsaved in the main context
 * until tool()->savedb() writes them. The store is opened by the first request for a context, so a
 * test can prepare the folder or file first and then ask. To work on the bytes themselves, a test
 * saves, drops the services, reads or edits the file, and calls makeServices() to open it again.
 */
#include "ModelTestSupport.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/StoreUndoManager.h"
#include "platform/foundation/UserDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

using modeltest::runOnThread;
using store::FetchRequest;

namespace {

// A file that cannot be opened gives an empty array, which can never equal a real 32-byte SHA-256,
// so comparing with the hash of known bytes also fails when the file has vanished.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class StoreStack : public modeltest::StoreTest
{
};

} // namespace

// Uses plain TEST and not the fixture, because the default constructor has to pick the folder
// itself; the fixture's services work in a folder of the test's own.
TEST(StoreStackDefault, FreshProfileCreatesDataFolderAndStore)
{
    AppStoreServices services;
    const QString folder = services.applicationDocumentsDirectory();
    EXPECT_TRUE(folder.endsWith("/Tessaly.VelloranceMac"));
    EXPECT_TRUE(folder.startsWith(QString::fromStdString(vltest::testHome())));
    // Clears away what an earlier run may have left, so the folder and file found below must come
    // from the managedObjectContext() call that follows.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(services.managedObjectContext());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo::exists(folder + "/Vellorances.sqlite"));
    EXPECT_EQ(services.storePath(), folder + "/Vellorances.sqlite");
}

// A plain file sits where the data folder belongs. Opening must fail with a readable error on the
// main thread and on a worker, leave the file alone, and work again on the same services object
// once the file is gone.
TEST_F(StoreStack, FileInPlaceOfFolderFailsUntilRemoved)
{
    // Only the parent is created; m_folder itself has to stay free for the plain file written
    // next.
    QDir().mkpath(QFileInfo(m_folder).path());
    QFile plain(m_folder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("user data");
    plain.close();

    EXPECT_FALSE(m_services->managedObjectContext());
    std::shared_ptr<store::Context> workerContext;
    // The result is read right after this call, so runOnThread must not return before the lambda
    // has finished.
    runOnThread([&] { workerContext = m_services->managedObjectContextAsync(); });
    EXPECT_FALSE(workerContext) << "no context on any thread without a store";
    // At least one and not exactly one: two requests have failed by now, and the test leaves open
    // whether the second reports again. ASSERT stops here on an empty list, since first() needs an
    // element.
    ASSERT_GE(m_errors.size(), 1);
    const auto &e = m_errors.first();
    EXPECT_EQ(e.domain, "com.vellorance");
    EXPECT_EQ(e.code, 9999);
    EXPECT_EQ(e.localizedDescription, "Failed to initialize the application's saved data");
    EXPECT_EQ(e.failureReason,
        QStringLiteral("Expected a folder to store application data, found a file (%1).").arg(m_folder));
    // The refusal comes from the folder check and not from the database, so there is no
    // lower-level error to wrap. Bad store files, by contrast, must carry one.
    EXPECT_FALSE(e.underlying);
    EXPECT_EQ(fileHash(m_folder), QCryptographicHash::hash("user data", QCryptographicHash::Sha256))
        << "the user's file is never touched";

    // The services are not rebuilt here, so the next request shows that an earlier failure is not
    // remembered.
    ASSERT_TRUE(QFile::remove(m_folder));
    EXPECT_TRUE(m_services->managedObjectContext()) << "asking again opens the store";
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/Vellorances.sqlite"));
}

// Writes four kinds of unusable bytes over the store in turn. Each must give no context, exactly
// one error with the cause attached, and a file whose hash has not changed, so opening may not
// repair, migrate or recreate it.
TEST_F(StoreStack, BadStoreFilesFailClearlyAndStayUntouched)
{
    // A real store with one record, to make damaged copies of.
    QByteArray good;
    {
        // The bulk matters: 200 notes with 400-character titles are about 80,000 characters, so
        // halving the file or damaging it from byte 4096 on hits real content and not just the
        // first page.
        insert("Topic", { { "topicid", "T1" }, { "title", QString(5000, 'x') } });
        for (int i = 0; i < 200; ++i)
            insert("BookNote", { { "noteid", QString::number(i) }, { "notetitle", QString(400, 'n') } });
        ASSERT_TRUE(tool()->savedb());
        // The services go before the file is read. If SQLite keeps a write-ahead log, recent
        // changes may be only in the -wal file until the last connection closes and folds them
        // into the main file.
        m_services.reset();
        AppStoreServices::setCurrent(nullptr);
        QFile f(m_folder + "/Vellorances.sqlite");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    // Guards the damaged copies: with a smaller file the loop that starts at byte 4096 would
    // change little or nothing, and the "damaged pages" case would prove nothing.
    ASSERT_GT(good.size(), 8192);

    // Builds a healthy SQLite file that has one unrelated table and returns its bytes. Any earlier
    // file is removed first, as CREATE TABLE would fail on a table that already exists.
    auto otherSchema = [&] {
        const QString path = m_folder + "/other.sqlite";
        QFile::remove(path);
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db,
            "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES(1,'x');",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    QByteArray corrupt = good;
    // The first 4096 bytes, with the SQLite header, stay intact, so the file still looks like a
    // database and the damage shows only further in. XOR with a non-zero value changes each byte
    // it touches: an 'x' (0x78) becomes 0x22.
    for (qsizetype i = 4096; i < corrupt.size(); i += 7)
        corrupt[i] = char(corrupt[i] ^ 0x5a);

    struct Case
    {
        QByteArray bytes;
        const char *why;
    };
    const Case cases[] = {
        { QByteArray(4096, '\x7f'), "not SQLite at all" },
        { good.left(good.size() / 2), "truncated store" },
        { corrupt, "damaged pages" },
        { otherSchema(), "SQLite file of another schema" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = m_folder + "/Vellorances.sqlite";
        // A log left from an earlier store belongs to other contents. SQLite could apply it to the
        // new bytes, and the case would no longer test what it names.
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
        {
            // The inner block closes and flushes the file before makeServices() and the first
            // request look at it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        // Errors are cleared and services rebuilt for each case, so the count of one below belongs
        // to this case alone and no stack from the case before is reused.
        m_errors.clear();
        makeServices();
        EXPECT_FALSE(m_services->managedObjectContext()) << "no context over a bad file";
        ASSERT_EQ(m_errors.size(), 1);
        EXPECT_EQ(m_errors.first().code, 9999);
        EXPECT_EQ(m_errors.first().failureReason,
            "There was an error creating or loading the application's saved data.");
        // Checked with ASSERT because the next line dereferences it.
        ASSERT_TRUE(m_errors.first().underlying);
        EXPECT_TRUE(m_errors.first().underlying->isError());
        EXPECT_EQ(fileHash(path), QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha256))
            << "a refused store file is left exactly as it was";
    }
}

// Overwrites one attribute's archive behind the model's back. The damage must stay within that
// attribute: the note is still found, and its title still reads.
TEST_F(StoreStack, ForeignArchiveBlobReadsNilWithoutHarm)
{
    insert("BookNote",
        { { "noteid", "N1" }, { "notetitle", "kept" },
            { "notes", QVariantList { QVariantMap { { "type", "TextNote" } } } } });
    ASSERT_TRUE(tool()->savedb());
    // The store is let go before a second, raw connection writes to the file, so no open context
    // holds an older copy of the row.
    m_services.reset();
    AppStoreServices::setCurrent(nullptr);

    const QString path = m_folder + "/Vellorances.sqlite";
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // The table name is taken from the schema, so the raw SQL keeps working if the mapping from
    // entity to table changes.
    const QString table = CorvaneSchema::mainModel()->entity("BookNote")->tableName();
    // There is no WHERE clause, so the update hits each row of the table; here that is the single
    // note N1.
    const QByteArray sql
        = QStringLiteral("UPDATE \"%1\" SET \"notes\" = x'62706c6973743030d4010203' ").arg(table).toUtf8();
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closed before makeServices(), so that the raw connection holds no lock when the store is
    // opened again.
    sqlite3_close(db);

    makeServices();
    auto note = tool()->getNoteFromId("N1");
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->value("notes").isValid()) << "an archive that is not ours reads as nil";
    EXPECT_EQ(note->stringValue("notetitle"), "kept");
}

// Covers who gets which context: the main thread gets the main one, a worker gets one of its own
// and gets it again on asking twice, and a finished worker's context is let go when another thread
// asks.
TEST_F(StoreStack, ContextsPerThread)
{
    ASSERT_TRUE(main());
    EXPECT_EQ(m_services->managedObjectContextAsync(), main()) << "the main thread uses the main context";
    // The main context and the workers resolve conflicts in opposite ways: here the values in
    // memory win, while for a worker's context (checked below) the stored ones do.
    EXPECT_EQ(main()->mergePolicy(), store::Context::MergePolicy::InMemoryWins);

    // Kept outside the lambdas so the contexts outlive their threads. While a1 is held, its
    // address cannot be reused, so the later comparison with b is between two live objects.
    std::shared_ptr<store::Context> a1, a2, b;
    QThread *threadA = nullptr;
    runOnThread([&] {
        threadA = QThread::currentThread();
        a1 = m_services->managedObjectContextAsync();
        a2 = m_services->managedObjectContextAsync();
    });
    runOnThread([&] { b = m_services->managedObjectContextAsync(); });
    ASSERT_TRUE(a1 && b);
    EXPECT_EQ(a1, a2) << "same thread twice: same context";
    EXPECT_NE(a1, b) << "two threads: two contexts";
    EXPECT_NE(a1, main());
    EXPECT_EQ(a1->mergePolicy(), store::Context::MergePolicy::StoreWins);
    // The count of one is B's context. A's entry went when B asked, although a1 and a2 still keep
    // the object itself alive.
    EXPECT_EQ(m_services->asyncContextCount(), 1) << "thread A finished: dropped by B's request";
    // Once the test gives up its own two references, an expired weak pointer shows that the
    // services kept none.
    std::weak_ptr<store::Context> weakA = a1;
    a1.reset();
    a2.reset();
    EXPECT_TRUE(weakA.expired()) << "the finished thread's context is released";
    (void)threadA;
}

TEST_F(StoreStack, NewThreadNeverInheritsAFinishedThreadsContext)
{
    // Threads started one after another commonly get the POSIX id (and stack) of the one before.
    // Every thread must still get a context of its own.
    ASSERT_TRUE(main());
    // Weak, so the test does not itself keep the last context alive. If that context is gone,
    // lock() gives null and any new context counts as fresh; the check fails only when a context
    // that still lives is handed out again.
    std::weak_ptr<store::Context> previous;
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        // The worker only records its findings, and the expectations run on the test's thread,
        // where the SCOPED_TRACE with the round number applies; gtest keeps traces per thread.
        bool ownContext = false;
        bool fresh = false;
        runOnThread([&] {
            auto context = m_services->managedObjectContextAsync();
            ownContext = context && context->ownerThread() == QThread::currentThread();
            fresh = context && context != previous.lock();
            previous = context;
        });
        EXPECT_TRUE(ownContext);
        EXPECT_TRUE(fresh);
    }
}

// A worker changes one record and adds another, and its save has to reach objects the main context
// already holds. The merge waits for the main thread, so runOnThread must let that thread serve
// the request while the worker runs; otherwise the two would wait for each other.
TEST_F(StoreStack, WorkerSaveIsMergedIntoMainContext)
{
    auto topic = insert("Topic", { { "topicid", "T1" }, { "title", "old" } });
    // Saved first, because the worker's context finds T1 only through the store.
    ASSERT_TRUE(tool()->savedb());
    bool merged = false;
    runOnThread([&] {
        auto context = m_services->managedObjectContextAsync();
        // The observer runs during the worker's savedb() below, so merged is set before
        // runOnThread returns.
        context->addDidSaveObserver([&](const store::SaveEvent &event) {
            m_services->mergeChangesToMain(event); // waits until the main thread merged
            merged = true;
        });
        // The shared tool works on the calling thread's context: its savedb() also stores the note
        // inserted through context and triggers the observer registered on it.
        auto mine = CvModelTool::sharedInstance()->getTopicFromId("T1");
        mine->setTitle("new");
        auto note = context->insertNewObject("BookNote");
        note->setValue("noteid", "N-worker");
        EXPECT_TRUE(CvModelTool::sharedInstance()->savedb());
    });
    EXPECT_TRUE(merged);
    EXPECT_EQ(topic->stringValue("title"), "new") << "the main context's record took the saved value";
    EXPECT_TRUE(tool()->getNoteFromId("N-worker"));
    // Merged values count as already saved; if they marked the main context as changed, it would
    // write the worker's data a second time.
    EXPECT_FALSE(main()->hasChanges());
}

// Changing the global mode must wipe what was recorded about earlier syncs and mark for sync the
// notebooks that follow the global mode. Setting the mode already in force must do nothing.
TEST_F(StoreStack, SyncModeResetsSyncBookkeeping)
{
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    // With the key absent the mode is 0, which is why setSyncMode(0) below counts as no change.
    defaults.removeObjectForKey("corvane_syncmode");
    auto setting = tool()->getSetting();
    setting->setValue("lastsyncusn", 77);
    auto note = insert("BookNote",
        { { "noteid", "N1" }, { "synchash", "h" }, { "syncapphash", "a" }, { "author", "me" },
            { "usn", 5 } });
    // Of the four notebooks only this one becomes dirty: it has a book, no mode of its own and no
    // history date. Each of the other three differs in the one point that exempts it.
    auto local = insert(
        "Topic", { { "topicid", "T1" }, { "localbookmd5", "m" }, { "synchash", "h" }, { "usn", 3 } });
    auto bound = insert(
        "Topic", { { "topicid", "T2" }, { "localbookmd5", "m" }, { "syncmode", 2 }, { "synchash", "h" } });
    auto hidden = insert("Topic",
        { { "topicid", "T3" }, { "localbookmd5", "m" }, { "historydate", QDateTime::currentDateTimeUtc() } });
    auto bookless = insert("Topic", { { "topicid", "T4" }, { "synchash", "h" } });
    insert("BookNoteSync", { { "noteid", "N1" } });
    ASSERT_TRUE(tool()->savedb());

    ASSERT_TRUE(m_services->setSyncMode(0)) << "same mode";
    EXPECT_FALSE(main()->hasChanges());
    // The key was removed above, so a value here would mean that the early return still wrote the
    // setting.
    EXPECT_FALSE(defaults.objectForKey("corvane_syncmode").isValid()) << "same mode writes nothing";
    EXPECT_EQ(note->stringValue("synchash"), "h");

    ASSERT_TRUE(m_services->setSyncMode(1));
    EXPECT_EQ(m_services->syncMode(), 1);
    EXPECT_EQ(defaults.integerForKey("corvane_syncmode"), 1);
    EXPECT_FALSE(main()->hasChanges()) << "saved";
    for (const char *key : { "synchash", "syncapphash", "author", "usn" })
        EXPECT_FALSE(note->value(key).isValid()) << key;
    EXPECT_FALSE(setting->value("lastsyncusn").isValid());
    EXPECT_TRUE(local->boolValue("syncdirty"));
    EXPECT_FALSE(local->value("synchash").isValid());
    EXPECT_FALSE(local->value("usn").isValid());
    EXPECT_FALSE(bound->boolValue("syncdirty")) << "a notebook with a mode of its own is left alone";
    EXPECT_EQ(bound->stringValue("synchash"), "h");
    EXPECT_FALSE(hidden->boolValue("syncdirty")) << "hidden history notebook";
    EXPECT_FALSE(bookless->boolValue("syncdirty")) << "notebook without a book";
    // The copies of the last synced state go too; if they stayed, notes would be compared with a
    // state from the old mode.
    EXPECT_EQ(main()->count(FetchRequest("BookNoteSync")), 0);
}

// Quitting saves first. When that save fails, the error presenter is asked, and only if it has not
// dealt with the error does the alert's button decide.
TEST_F(StoreStack, QuitWithFailingSave)
{
    struct Case
    {
        bool presenterDealt;
        int button;
        AppStoreServices::TerminateReply reply;
        const char *why;
    };
    // The button is an index into { "Quit anyway", "Cancel" }: 0 quits and 1 stays. The last case
    // sets 0 but expects Cancel, which shows that the alert's answer plays no part once the
    // presenter has dealt with the error.
    const Case cases[] = {
        { false, 0, AppStoreServices::TerminateReply::Now, "Quit anyway" },
        { false, 1, AppStoreServices::TerminateReply::Cancel, "Cancel keeps running" },
        { true, 0, AppStoreServices::TerminateReply::Cancel, "presentation dealt with it" },
    };
    ASSERT_TRUE(main());
    // Failing at COMMIT lets the statements before it run, so the save breaks at its last step and
    // the pending changes must survive that.
    main()->coordinator()->setFaultInjector([](const QByteArray &sql) { return sql.startsWith("COMMIT"); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Without a pending change there would be nothing to save and so nothing to fail.
        insert("Topic", { { "topicid", "unsaved" } });
        QString asked;
        m_services->setErrorPresenter(
            [&](const AppStoreServices::PresentedError &) { return c.presenterDealt; });
        // Both handlers capture this round's variables by reference, so each round installs its
        // own pair.
        m_services->setQuitAlert([&](const QString &message, const QString &, const QStringList &buttons) {
            asked = message;
            EXPECT_EQ(buttons, (QStringList { "Quit anyway", "Cancel" }));
            return c.button;
        });
        EXPECT_EQ(m_services->applicationShouldTerminate(), c.reply);
        if (!c.presenterDealt) {
            EXPECT_EQ(asked, "Could not save changes while quitting. Quit anyway?");
        }
        EXPECT_TRUE(main()->hasChanges()) << "nothing is dropped by the quit handler";
        // Drops the unsaved topic, so the next case starts with exactly one pending record.
        main()->rollback();
    }
    // An empty injector ends the faults, and the same quit call must now save and answer Now.
    main()->coordinator()->setFaultInjector({});
    insert("Topic", { { "topicid", "saved" } });
    EXPECT_EQ(m_services->applicationShouldTerminate(), AppStoreServices::TerminateReply::Now);
    EXPECT_FALSE(main()->hasChanges());
}

// Launches twice on the same defaults: first as a new install with no settings, then as an old one
// that is signed in and has cloud sync off. The 1.7.0 update must run only in the second.
TEST_F(StoreStack, LaunchDuties)
{
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    // Removing the keys is what makes this a new install; values left by other tests would lead
    // the launch down another path.
    for (const char *key : { "corvane_syncmode", "corvane_syncmodeinit", "corvane_newcloudmodeset0",
             "corvane_useicloudsync", "corvane_startversion", "corvane_noautosync" })
        defaults.removeObjectForKey(key);
    int updates = 0;
    m_services->setVersion170Update([&] { ++updates; });
    m_services->applicationDidFinishLaunching();
    EXPECT_TRUE(m_services->managedObjectContext());
    EXPECT_EQ(m_services->syncMode(), 1) << "a new install starts in mode 1";
    EXPECT_TRUE(defaults.boolForKey("corvane_syncmodeinit"));
    EXPECT_TRUE(defaults.boolForKey("corvane_useicloudsync"));
    EXPECT_TRUE(defaults.boolForKey("corvane_newcloudmodeset0"));
    EXPECT_TRUE(m_services->autoSync());
    EXPECT_TRUE(m_services->asyncTaskManager());
    EXPECT_EQ(updates, 0) << "cloud sync on: no 1.7.0 update";

    // An old install, signed in to the note service, with cloud sync off.
    makeServices();
    defaults.removeObjectForKey("corvane_syncmode");
    defaults.removeObjectForKey("corvane_syncmodeinit");
    defaults.setBool(false, "corvane_useicloudsync");
    // The setting is stored the other way round: true here means autoSync() is false.
    defaults.setBool(true, "corvane_noautosync");
    m_services->setNoteServiceSignedIn([] { return true; });
    m_services->setVersion170Update([&] { ++updates; });
    m_services->applicationDidFinishLaunching();
    EXPECT_EQ(m_services->syncMode(), 0) << "signed in without a start version: mode kept";
    EXPECT_FALSE(m_services->autoSync());
    // The counter is shared by both launches and was 0 after the first, so the single call belongs
    // to this one.
    EXPECT_EQ(updates, 1);
}

TEST(AppStoreServicesIds, GetUUIDGivesFreshUpperCaseIds)
{
    AppStoreServices services(QString::fromStdString(vltest::makeTempDir("uuid")));
    // The anchors and upper-case classes matter: by default QUuid::toString() gives lower case
    // with braces, which this pattern refuses.
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QString a = services.GetUUID();
    const QString b = services.GetUUID();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

TEST_F(StoreStack, WillTerminateSavesAndAutoSyncIsStoredNegated)
{
    insert("Topic", { { "topicid", "T-last" } });
    m_services->applicationWillTerminate();
    // New services read the topic from the file, so finding it cannot be owed to the old context's
    // memory.
    makeServices();
    EXPECT_TRUE(tool()->getTopicFromId("T-last")) << "saved by the will-terminate handler";

    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    m_services->setAutoSync(false);
    EXPECT_FALSE(m_services->autoSync());
    EXPECT_TRUE(defaults.boolForKey("corvane_noautosync"));
    // A second object over the same file sees only what has reached the disk, whereas the shared
    // defaults would also show a value still in memory.
    fnd::UserDefaults nextRun(fnd::UserDefaults::defaultFilePath());
    EXPECT_TRUE(nextRun.boolForKey("corvane_noautosync")) << "synchronized at once";
    m_services->setAutoSync(true);
    EXPECT_FALSE(defaults.boolForKey("corvane_noautosync"));
}

// Opening a broken file as a separate store must fail, leave that file as it was, and not disturb
// the live store, which has to keep reading and saving afterwards.
TEST_F(StoreStack, BadSeparateStoreLeavesTheLiveStoreAlone)
{
    insert("Topic", { { "topicid", "T-live" } });
    ASSERT_TRUE(tool()->savedb());
    const QByteArray before = fileHash(m_services->storePath());
    const QString dir = QString::fromStdString(vltest::makeTempDir("import"));
    struct Case
    {
        QString name;
        QByteArray bytes;
        const char *why;
    };
    // The explicit length of 16 keeps the closing NUL, which is part of SQLite's signature; built
    // from the literal alone, the array would stop after 15 bytes.
    const Case cases[] = {
        { "garbage.vellorances", QByteArray(3000, '\x42'), "not a store" },
        { "empty-header.vellorabackup", QByteArray("SQLite format 3\0", 16),
            "truncated right after the header" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = dir + "/" + c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed so the bytes are on disk before the coordinator opens the same path.
        f.close();
        store::StoreOptions options;
        // The file exists but is no store, so opening must refuse it and not set up a new one in
        // its place.
        options.createIfMissing = false;
        options.journalMode = store::StoreOptions::JournalMode::Delete;
        store::StoreError error;
        EXPECT_FALSE(store::StoreCoordinator::open(m_services->managedObjectModel(), path, options, &error));
        EXPECT_TRUE(error.isError());
        EXPECT_EQ(fileHash(path), QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha256));
    }
    EXPECT_EQ(fileHash(m_services->storePath()), before) << "the live store file is untouched";
    EXPECT_TRUE(tool()->getTopicFromId("T-live"));
    insert("Topic", { { "topicid", "T-after" } });
    EXPECT_TRUE(tool()->savedb()) << "the live store still saves";
}
