// Store files at their edges: a store whose creation was killed part way, packages cut short at
// their end, and failed opens that must leave nothing behind.
#include "KillingVfs.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

using namespace store;
using namespace storetest;

namespace {

constexpr int kKilled = 71;
constexpr int kCompleted = 72;

// Makes a new store at path in a child process that dies just before its k-th write. Answers
// kKilled, or kCompleted when the store was made with fewer writes.
int makeStoreKilledAtWrite(const QString &path, int k)
{
    const pid_t pid = fork();
    if (pid == 0) {
        KillingVfs::installAsDefault(k, kKilled);
        auto coordinator = StoreCoordinator::open(makeModel(), path, {}, nullptr);
        _exit(coordinator ? kCompleted : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// A kill at any write of a store's creation leaves a file the next start opens as a new store.
TEST(StoreFile, StoreKilledAtEachWriteOfItsCreationOpensAsNewStore)
{
    int k = 1;
    for (;; ++k) {
        SCOPED_TRACE(k);
        ASSERT_LT(k, 500) << "the creation never completed";
        const QString path = newStorePath();
        const int outcome = makeStoreKilledAtWrite(path, k);
        ASSERT_TRUE(outcome == kKilled || outcome == kCompleted) << outcome;
        StoreError error;
        auto coordinator = StoreCoordinator::open(makeModel(), path, {}, &error);
        ASSERT_TRUE(coordinator) << error.message.toStdString();
        Context ctx(coordinator, Context::MergePolicy::InMemoryWins);
        EXPECT_EQ(ctx.count(FetchRequest("Note")), 0);
        addNote(ctx, "n", "t");
        EXPECT_TRUE(ctx.save());
        if (outcome == kCompleted)
            break;
    }
    EXPECT_GT(k, 3) << "the creation writes more than a few times";
}

TEST(StoreFile, BlankOrForeignSqliteFiles)
{
    struct Case
    {
        const char *sql;
        bool opens;
        const char *why;
    };
    const Case kCases[] = {
        { "PRAGMA journal_mode = WAL", true, "no tables yet: a creation cut short, made anew" },
        { "PRAGMA user_version = 0; VACUUM", true, "a header page and nothing else" },
        { "CREATE TABLE other(a)", false, "a table of another program is never taken over" },
        { "PRAGMA application_id = 7; VACUUM", false, "another program's setting marks it as theirs" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const QString path = newStorePath();
        ASSERT_TRUE(rawExec(path, c.sql));
        ASSERT_GT(QFileInfo(path).size(), 0);
        const QByteArray before = readFile(path);
        StoreError error;
        auto coordinator = StoreCoordinator::open(makeModel(), path, {}, &error);
        EXPECT_EQ(bool(coordinator), c.opens) << error.message.toStdString();
        if (!c.opens) {
            EXPECT_EQ(readFile(path), before);
        }
    }
}

// SQLite reads a missing tail as zeros and its checks pass: a cut package must be refused by size.
TEST(StoreFile, PackageCutAtItsEndIsRefused)
{
    const QString whole = newStorePath("whole.vellorances");
    StoreOptions options;
    options.journalMode = StoreOptions::JournalMode::Delete;
    options.requireWholeFile = true;
    {
        auto coordinator = openStore(whole, makeModel(), options);
        ASSERT_TRUE(coordinator);
        Context ctx(coordinator, Context::MergePolicy::InMemoryWins);
        for (int i = 0; i < 500; ++i)
            addNote(ctx, QStringLiteral("n%1").arg(i), "t", QString(900, QLatin1Char('a' + i % 26)));
        ASSERT_TRUE(ctx.save());
    }
    const QByteArray bytes = readFile(whole);
    ASSERT_GT(bytes.size(), 400 * 1024);
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    ASSERT_TRUE(openStore(whole, makeModel(), options)) << "an intact package opens";
    struct Case
    {
        qsizetype cut;
        const char *why;
    };
    const Case kCases[] = {
        { 1, "one byte off the last page" },
        { 512, "a sector off the last page" },
        { pageSize, "the whole last page" },
        { 4096, "four kilobytes" },
        { -1, "one byte too many" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const QString path = newStorePath("cut.vellorances");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.cut > 0 ? bytes.left(bytes.size() - c.cut) : bytes + QByteArray(-c.cut, '\0'));
        f.close();
        StoreError error;
        EXPECT_FALSE(StoreCoordinator::open(makeModel(), path, options, &error));
        EXPECT_EQ(error.code, StoreError::Code::Corrupt) << error.message.toStdString();
    }
}

TEST(StoreFile, FailedOpenOfDamagedWalStoreLeavesNoNewFile)
{
    const QString path = newStorePath();
    {
        auto coordinator = openStore(path);
        ASSERT_TRUE(coordinator);
        Context ctx(coordinator, Context::MergePolicy::InMemoryWins);
        for (int i = 0; i < 300; ++i)
            addNote(ctx, QStringLiteral("n%1").arg(i), "t", QString(200, QLatin1Char('x')));
        ASSERT_TRUE(ctx.save());
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 8 * 4096);
        f.seek(f.size() / 2 / 4096 * 4096);
        f.write(QByteArray(4096, char(0x5a)));
    }
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList before = filesIn(folder);
    const QByteArray bytes = readFile(path);
    StoreError error;
    EXPECT_FALSE(StoreCoordinator::open(makeModel(), path, {}, &error));
    EXPECT_EQ(error.code, StoreError::Code::Corrupt);
    EXPECT_EQ(filesIn(folder), before) << "no -wal or -shm left beside the refused store";
    EXPECT_EQ(readFile(path), bytes);
}
