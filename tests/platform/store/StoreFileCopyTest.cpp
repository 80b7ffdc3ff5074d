// The online copy of a live store: one consistent snapshot while a writer goes on, a self-contained
// file in rollback mode, stale side files of the destination gone, and a failed copy leaving the
// old destination in place.
#include "platform/store/StoreFileCopy.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

// Snapshots are checked against this number: a row count that is no multiple of it means that a
// transaction was caught half way.
constexpr int kRowsPerTransaction = 10;

// The caller owns the handle and has to close it. A failed open is recorded as a test failure but
// does not stop the caller.
sqlite3 *openDb(const QString &path)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // A statement that meets another connection's lock retries for up to five seconds instead of
    // failing at once with a busy error.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    // The message is allocated by SQLite and must be freed by it. It is still null after a
    // success, and freeing null does nothing.
    sqlite3_free(message);
}

// What the sqlite3 tool prints for `sql` on `path` (a separate process, as the successor would read).
QString sqliteTool(const QString &path, const QString &sql)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), { path, sql });
    // This also covers a tool that could not be started. The text returned equals none of the
    // expected answers, and as a number it reads as 0.
    if (!tool.waitForFinished(20000))
        return QStringLiteral("<no answer>");
    // Errors are appended to the output, so a failing query shows its message in the comparison
    // instead of an empty string.
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError()).trimmed();
}

// A WAL store whose writer adds kRowsPerTransaction rows per transaction until stopped.
class LiveStore
{
public:
    // The tables are made on a connection of their own, closed before any writer starts. WAL mode
    // is recorded in the file, so it outlives this connection.
    explicit LiveStore(const QString &path)
        : m_path(path)
    {
        sqlite3 *db = openDb(path);
        exec(db, "PRAGMA journal_mode = WAL");
        exec(db, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
        // The index holds each body a second time. A copy that mixed two moments could leave table
        // and index in disagreement, which integrity_check reports.
        exec(db, "CREATE INDEX notes_body ON notes (body)");
        sqlite3_close(db);
    }
    void startWriting()
    {
        // The thread works on this object's members, so the object has to stay in place until
        // stop() has joined it. The connection is opened, used and closed on the writer thread.
        m_writer = std::thread([this] {
            sqlite3 *db = openDb(m_path);
            exec(db, "PRAGMA journal_mode = WAL");
            while (!m_stop.load()) {
                // Takes the write lock at the start, so any waiting happens here and not in the
                // middle of the rows.
                exec(db, "BEGIN IMMEDIATE");
                // Each body is 600 characters, so ten rows add about 6,000 bytes to the table and
                // as much to the index. One transaction therefore touches several pages.
                for (int i = 0; i < kRowsPerTransaction; ++i)
                    exec(db, "INSERT INTO notes (body) VALUES (hex(randomblob(300)))");
                exec(db, "COMMIT");
                // Counted after the COMMIT, so waiting for 50 transactions means that 500 rows are
                // in the store.
                ++m_transactions;
            }
            sqlite3_close(db);
        });
    }
    // There is no time limit: startWriting() has to come first, or a positive count is never
    // reached.
    void waitForTransactions(int count) const
    {
        while (m_transactions.load() < count)
            std::this_thread::yield();
    }
    // Can be called again, as the destructor does after a test's own call: the thread is joined
    // only while it is joinable.
    void stop()
    {
        m_stop = true;
        if (m_writer.joinable())
            m_writer.join();
    }
    // Destroying a std::thread that is still joinable ends the program, so the writer is joined
    // first, also when an ASSERT leaves the test early.
    ~LiveStore() { stop(); }

private:
    QString m_path;
    std::thread m_writer;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_transactions { 0 };
};

} // namespace

TEST(StoreFileCopy, CopyOfAStoreBeingWrittenIsOneConsistentSelfContainedFile)
{
    const QString dir = QString::fromStdString(vltest::makeTempDir("copy"));
    const QString source = dir + "/live.sqlite";
    const QString target = dir + "/out/Vellorances.sqlite";
    QDir().mkpath(dir + "/out");
    LiveStore live(source);
    live.startWriting();
    live.waitForTransactions(50);
    // Stale side files of an earlier copy would be read as part of the new one.
    for (const QString &side : store::StoreFileCopy::sideFiles(target)) {
        QFile f(side);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stale bytes that belong to no database");
    }
    // The first round makes the target beside stale side files. The later rounds replace an
    // existing copy while the writer goes on.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QString error;
        ASSERT_TRUE(store::StoreFileCopy::copy(source, target, &error)) << qPrintable(error);
        EXPECT_EQ(sqliteTool(target, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(sqliteTool(target, "PRAGMA journal_mode"), "delete") << "the copy needs no log beside it";
        const int rows = sqliteTool(target, "SELECT count(*) FROM notes").toInt();
        // Needed before the remainder check, because 0 rows, or an error text read as 0, would
        // pass that one.
        EXPECT_GT(rows, 0);
        EXPECT_EQ(rows % kRowsPerTransaction, 0) << "a snapshot holds whole transactions only";
        for (const QString &side : store::StoreFileCopy::sideFiles(target))
            EXPECT_FALSE(QFileInfo::exists(side)) << qPrintable(side);
        EXPECT_FALSE(QFileInfo::exists(target + ".part"));
    }
    // Joins the writer and closes its connection before the source is checked.
    live.stop();
    EXPECT_EQ(sqliteTool(source, "PRAGMA integrity_check"), "ok") << "the live store is untouched";
}

TEST(StoreFileCopy, FailureLeavesTheOldCopyInPlace)
{
    const QString dir = QString::fromStdString(vltest::makeTempDir("copyfail"));
    const QString source = dir + "/live.sqlite";
    // The writer is never started here, so the source stays the same and the target can be
    // compared byte for byte.
    LiveStore live(source);
    const QString out = dir + "/out";
    QDir().mkpath(out);
    const QString target = out + "/Vellorances.sqlite";
    ASSERT_TRUE(store::StoreFileCopy::copy(source, target));
    // If the file cannot be opened the result is empty, which the next check catches.
    const QByteArray before = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    struct Case
    {
        const char *why;
        QString source;
        bool partIsAFolder; // the copy cannot be written (also for root, unlike a mode)
    };
    const Case cases[] = {
        { "a missing source copies nothing", dir + "/missing.sqlite", false },
        { "a file that is no database copies nothing", dir + "/not-a-db.sqlite", false },
        { "a copy that cannot be written keeps the old copy", source, true },
    };
    QFile junk(dir + "/not-a-db.sqlite");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A folder with something in it stands where the copy writes its temporary file, and
        // deleting a plain file cannot clear it away.
        if (c.partIsAFolder)
            ASSERT_TRUE(QDir().mkpath(target + ".part/inside"));
        QString error;
        EXPECT_FALSE(store::StoreFileCopy::copy(c.source, target, &error));
        EXPECT_FALSE(error.isEmpty());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        // Takes the test's own obstacle away, since the check below expects no .part after any of
        // the cases.
        if (c.partIsAFolder)
            QDir(target + ".part").removeRecursively();
        EXPECT_FALSE(QFileInfo::exists(target + ".part"));
    }
}
