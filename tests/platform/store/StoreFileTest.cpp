// Store files at their edges: a store whose creation was killed part way, packages cut short at
// their end, and failed opens that must leave nothing behind.
#include "KillingVfs.h"
#include "StoreTestSupport.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace store;
using namespace storetest;

namespace {

// Exit codes of the child. They differ from each other and from the 1 it uses for an open that
// failed, so the parent can tell the three endings apart.
constexpr int kKilled = 71;
constexpr int kCompleted = 72;

// Makes a new store at path in a child process that dies just before its k-th write. Answers
// kKilled, or kCompleted when the store was made with fewer writes.
int makeStoreKilledAtWrite(const QString &path, int k)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // This happens after the fork, so only the child's SQLite gets the killing file layer; the
        // parent goes on with the normal one.
        KillingVfs::installAsDefault(k, kKilled);
        auto coordinator = StoreCoordinator::open(makeModel(), path, {}, nullptr);
        // _exit skips destructors and exit handlers. The test framework inherited from the parent
        // does not run its own ending a second time, and the store is left without an orderly
        // close even when its creation was completed.
        _exit(coordinator ? kCompleted : 1);
    }
    int status = 0;
    // A failed fork or a child ended by a signal becomes -1, which is neither of the two outcomes
    // the test accepts.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Hidden files count too, and sorting by name lets two listings be compared directly. Folders are
// not listed.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The id that Linux systems commonly give to the unprivileged user nobody; it serves as user and
// as group id.
constexpr uid_t kNobody = 65534;

// Opens the store at path in a child process that may not write what the permission bits
// forbid: root drops to an ordinary user first, since root writes whatever the bits say. Answers
// the open's error as "code message" (empty when it opened), or "child failed".
QString openInUnprivilegedChild(const QString &path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("child failed");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The group has to be dropped first: once the user id is no longer root's, the process may
        // not change its group any more. If either step fails the child leaves with 2, so the open
        // is never tried with root's rights.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(2);
        StoreError error;
        const bool opened = bool(StoreCoordinator::open(makeModel(), path, {}, &error));
        const QByteArray answer
            = opened ? QByteArray() : QByteArray::number(int(error.code)) + ' ' + error.message.toUtf8();
        // The answer goes through the pipe because an exit status cannot carry a message. An
        // incomplete write ends in code 3, so a lost answer is not taken for the empty one that
        // means the store opened.
        const bool written = write(fds[1], answer.constData(), size_t(answer.size())) == answer.size();
        _exit(written ? 0 : 3);
    }
    // The parent must close its own writing end, or the read loop below would never see the end of
    // the data and would hang.
    close(fds[1]);
    QByteArray answer;
    char buffer[512];
    // The pipe is emptied before waiting for the child: waiting first could block both sides if
    // the answer filled the pipe. After a failed fork no writing end is open, so the loop ends at
    // once.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child failed");
    return QString::fromUtf8(answer);
}

} // namespace

// A kill at any write of a store's creation leaves a file the next start opens as a new store.
TEST(StoreFile, StoreKilledAtEachWriteOfItsCreationOpensAsNewStore)
{
    // The kill moves one write further in each round, with a new path each time, until a creation
    // gets through before its k-th write.
    int k = 1;
    for (;; ++k) {
        SCOPED_TRACE(k);
        // Keeps the loop from running on without end if the child never reports a completed
        // creation.
        ASSERT_LT(k, 500) << "the creation never completed";
        const QString path = newStorePath();
        const int outcome = makeStoreKilledAtWrite(path, k);
        ASSERT_TRUE(outcome == kKilled || outcome == kCompleted) << outcome;
        StoreError error;
        auto coordinator = StoreCoordinator::open(makeModel(), path, {}, &error);
        ASSERT_TRUE(coordinator) << error.message.toStdString();
        Context ctx(coordinator, Context::MergePolicy::InMemoryWins);
        EXPECT_EQ(ctx.count(FetchRequest("Note")), 0);
        // Opening is not enough: the recovered store also has to accept and save a note.
        addNote(ctx, "n", "t");
        EXPECT_TRUE(ctx.save());
        // Leaves only after the checks above, so the completed store, which the child never
        // closed, is tested like the others.
        if (outcome == kCompleted)
            break;
    }
    // k ends at the first write number that was not reached, so more than 3 means that the
    // creation was killed at least three times.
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
        // A file of zero bytes would be a different case, since it becomes a new store without any
        // look at its contents. Each statement here must have written something.
        ASSERT_GT(QFileInfo(path).size(), 0);
        const QByteArray before = readFile(path);
        StoreError error;
        auto coordinator = StoreCoordinator::open(makeModel(), path, {}, &error);
        EXPECT_EQ(bool(coordinator), c.opens) << error.message.toStdString();
        // Only refused files are compared; one that opens gets the store's tables, so its bytes
        // are meant to change.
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
    // This option goes with the size rule under test; it is set both for making the package and
    // for opening the cut copies.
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
    // 500 titles of 900 characters are 450,000 bytes, above the 409,600 asked for here, so even
    // the largest cut takes away only a small tail.
    ASSERT_GT(bytes.size(), 400 * 1024);
    // A SQLite header keeps the page size in bytes 16 and 17, high byte first: 0x10 and 0x00 give
    // 4096. Going through uchar keeps a byte above 0x7f from turning negative.
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    // The control for the cases below: the same options accept the uncut file, so the later
    // refusals come from the changed length.
    ASSERT_TRUE(openStore(whole, makeModel(), options)) << "an intact package opens";
    struct Case
    {
        // Number of bytes taken off the end; a negative number adds that many zero bytes instead.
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
        // A cut of 512 keeps everything but the last 512 bytes, while -1 appends one zero byte.
        // The file is closed before the open, so its size on disk is already final.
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
        // Closing the last connection moves the contents of the log into the main file, so the
        // page damaged next is one that the store will read.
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
        // Starts on a 4096-byte boundary near the middle, so one whole block is overwritten, the
        // header stays intact and the length does not change.
        f.seek(f.size() / 2 / 4096 * 4096);
        f.write(QByteArray(4096, char(0x5a)));
    }
    const QString folder = QFileInfo(path).absolutePath();
    // Listed after the damage and before the open, so any difference later comes from the refused
    // open alone.
    const QStringList before = filesIn(folder);
    const QByteArray bytes = readFile(path);
    StoreError error;
    EXPECT_FALSE(StoreCoordinator::open(makeModel(), path, {}, &error));
    EXPECT_EQ(error.code, StoreError::Code::Corrupt);
    EXPECT_EQ(filesIn(folder), before) << "no -wal or -shm left beside the refused store";
    EXPECT_EQ(readFile(path), bytes);
}

// A store its user may not write (a read-only mount, another user's folder) is refused for that:
// never called damaged, never moved or changed, and whole once it may be written again.
TEST(StoreFile, StoreThatCannotBeWrittenIsRefusedAsSuchNeverAsDamaged)
{
    // Which of the folder and the file may be written, and whether a store is there at all before
    // the open.
    struct Case
    {
        bool folderWritable;
        bool fileWritable;
        bool fileExists;
        const char *why;
    };
    const Case kCases[] = {
        { false, true, true, "a read-only folder" },
        { true, false, true, "a read-only file" },
        { false, false, true, "both, as on a read-only mount" },
        { false, true, false, "a new store in a read-only folder" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const QString path = newStorePath();
        const QString folder = QFileInfo(path).absolutePath();
        if (c.fileExists) {
            // Made and closed while everything is still writable; the permissions change only
            // afterwards.
            auto coordinator = openStore(path);
            ASSERT_TRUE(coordinator);
            Context ctx(coordinator, Context::MergePolicy::InMemoryWins);
            for (int i = 0; i < 200; ++i)
                addNote(ctx, QStringLiteral("n%1").arg(i), "t", QString(100, QLatin1Char('x')));
            ASSERT_TRUE(ctx.save());
        }
        const QStringList before = filesIn(folder);
        const QByteArray bytes = c.fileExists ? readFile(path) : QByteArray();
        const QByteArray folderName = QFile::encodeName(folder);
        const QByteArray fileName = QFile::encodeName(path);
        // Only root can give files away, and only a child started as root changes its user. For an
        // ordinary user the mode bits already apply to the child as they are.
        if (geteuid() == 0) {
            // The child's user must reach the folder through the private test home.
            for (const std::string &above : { vltest::testHome(), vltest::testHome() + "/tmp" })
                ASSERT_EQ(chmod(above.c_str(), 0711), 0);
            // The child's user becomes the owner, so the owner bits set below decide: 0755 lets it
            // create files in the folder and 0555 does not.
            ASSERT_EQ(chown(folderName.constData(), kNobody, kNobody), 0);
            if (c.fileExists)
                ASSERT_EQ(chown(fileName.constData(), kNobody, kNobody), 0);
        }
        if (c.fileExists)
            ASSERT_EQ(chmod(fileName.constData(), c.fileWritable ? 0644 : 0444), 0);
        ASSERT_EQ(chmod(folderName.constData(), c.folderWritable ? 0755 : 0555), 0);

        const QString answer = openInUnprivilegedChild(path);

        // The modes go back before anything is judged, so a failed expectation leaves no locked
        // folder behind and the store can be opened again below.
        ASSERT_EQ(chmod(folderName.constData(), 0755), 0);
        if (c.fileExists)
            ASSERT_EQ(chmod(fileName.constData(), 0644), 0);
        // The space after the number belongs to the comparison: without it, code 1 would also
        // match an answer that begins with 12.
        EXPECT_TRUE(answer.startsWith(QString::number(int(StoreError::Code::CannotOpen)) + ' '))
            << answer.toStdString();
        EXPECT_TRUE(answer.contains(QLatin1String("cannot be written"))) << answer.toStdString();
        EXPECT_TRUE(answer.contains(QLatin1String("read-only"))) << answer.toStdString();
        EXPECT_FALSE(answer.contains(QLatin1String("damaged"))) << answer.toStdString();
        EXPECT_EQ(filesIn(folder), before) << "nothing set aside, nothing made beside it";
        // With no store made beforehand there is nothing to compare or reopen; the unchanged
        // listing has already shown that none was created.
        if (!c.fileExists)
            continue;
        EXPECT_EQ(readFile(path), bytes);
        auto coordinator = openStore(path);
        ASSERT_TRUE(coordinator);
        Context ctx(coordinator, Context::MergePolicy::InMemoryWins);
        // All 200 notes are still there once writing is allowed, so the refusal cost no data.
        EXPECT_EQ(ctx.count(FetchRequest("Note")), 200);
    }
}
