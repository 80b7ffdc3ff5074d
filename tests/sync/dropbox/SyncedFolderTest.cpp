// The synced folder: settled versions, compare-and-swap writes through a hidden temporary,
// filtered listings and the status bits.
#include "sync/dropbox/SyncedFolder.h"

#include "platform/foundation/Clock.h"
#include "support/TestHome.h"
#include "sync/dropbox/SyncFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using dropbox::FileRev;
using dropbox::SyncedFolder;

// Each test gets its own linked folder in a fresh temporary directory, so the counts of files left
// behind see only what that test wrote.
class SyncedFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_linked = QString::fromStdString(vltest::makeTempDir("linked"));
        m_folder = std::make_unique<SyncedFolder>(m_linked);
        // The SyncedFolder constructor is given only the linked folder, and its root is made here.
        // The tests that put files under path() need that directory to exist first.
        ASSERT_TRUE(m_folder->makeFolder(m_folder->rootPath()));
    }
    // The clock is shared by the whole process, so a manual time left behind would stop time for
    // the tests that run afterwards.
    void TearDown() override { fnd::Clock::setSystem(); }
    QString path(const QString &name) const { return m_folder->rootPath() + "/" + name; }
    // Writes straight to the file, as another program would, without the temporary and the version
    // check of SyncedFolder::write. Opening with WriteOnly cuts an existing file to nothing first.
    // A failed assertion leaves only this helper, and the test goes on.
    static void put(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString m_linked;
    std::unique_ptr<SyncedFolder> m_folder;
};

TEST_F(SyncedFolderTest, WritesReplaceOnlyTheVersionRead)
{
    const QString file = path("N.vellorance.opf");
    // An empty FileRev stands for "no file was there", so this write succeeds only while the name
    // is free. The same call is refused below once the file exists.
    const auto first = m_folder->write(file, "one", FileRev {});
    ASSERT_EQ(first.state, SyncedFolder::WriteResult::Done);
    EXPECT_EQ(m_folder->read(file).data, "one");

    EXPECT_EQ(m_folder->write(file, "again", FileRev {}).state, SyncedFolder::WriteResult::Changed)
        << "a file that appeared meanwhile is not written over";
    const auto second = m_folder->write(file, "two", first.rev);
    ASSERT_EQ(second.state, SyncedFolder::WriteResult::Done);
    EXPECT_GT(second.rev.usn(), first.rev.usn()) << "every write moves the usn, even within one second";
    // first.rev went stale when "two" was written, so the refused write has to leave "two" in
    // place.
    EXPECT_EQ(m_folder->write(file, "three", first.rev).state, SyncedFolder::WriteResult::Changed);
    EXPECT_EQ(m_folder->read(file).data, "two");
    // The temporaries start with a dot, so without QDir::Hidden one left behind would go uncounted
    // on Unix.
    EXPECT_EQ(QDir(m_folder->rootPath()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary is left beside the file";
}

TEST_F(SyncedFolderTest, AVersionSettlesWhenTwoLooksOneSecondApartAgree)
{
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc().addSecs(-1));
    const QString file = path("T.vellorance.opf");
    put(file, "from another computer");
    // The file system stamps files with real time, not with the manual clock. Setting the clock to
    // now makes the file look just written, and from here only advance() moves time.
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    const FileRev rev = m_folder->info(file);
    EXPECT_FALSE(m_folder->isSettled(file, rev)) << "just written by a client";
    fnd::Clock::advance(500);
    EXPECT_FALSE(m_folder->isSettled(file, rev));
    // 500 + 600 = 1100 ms after the first look, which is over the second. The look at 500 ms must
    // not restart the wait, or only 600 ms would have passed here.
    fnd::Clock::advance(600);
    EXPECT_TRUE(m_folder->isSettled(file, rev));

    // The clock doesn't move between this write and the question, so a version we wrote ourselves
    // needs no waiting time.
    const auto ours = m_folder->write(path("O.vellorance.opf"), "mine", FileRev {});
    EXPECT_TRUE(m_folder->isSettled(path("O.vellorance.opf"), ours.rev)) << "our own write";
}

TEST_F(SyncedFolderTest, ListingsLeaveOutHiddenTemporaryAndConflictNames)
{
    // Only the first name is an ordinary one. Both conflict names and the "~$" name still end in
    // ".vellorance.opf", so a test of the ending alone would let them through.
    for (const char *name : { "N.vellorance.opf", ".vl-N.vellorance.opf.x1.tmp", "N.vellorance.opf~",
             "N (conflicted copy 2026-01-02).vellorance.opf", "N.sync-conflict-20260101-1.vellorance.opf",
             "~$N.vellorance.opf", ".dropbox" })
        put(path(name), "x");
    EXPECT_EQ(m_folder->files(m_folder->rootPath()), QStringList { "N.vellorance.opf" });
}

TEST_F(SyncedFolderTest, StaleTemporariesGoAndFreshOnesStay)
{
    const QString stale = path(".vl-A.vellorance.opf.s.tmp");
    const QString fresh = path(".vl-B.vellorance.opf.f.tmp");
    put(stale, "half");
    put(fresh, "half");
    QFile s(stale);
    ASSERT_TRUE(s.open(QIODevice::ReadWrite));
    // setFileTime works only on an open file, and ReadWrite keeps the content. The names of the
    // two temporaries have the same shape, so only the 120 seconds of age tell them apart.
    ASSERT_TRUE(
        s.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120), QFileDevice::FileModificationTime));
    s.close();
    m_folder->removeStaleTemporaries(m_folder->rootPath());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh)) << "another instance may still be writing it";
}

TEST_F(SyncedFolderTest, AMissingFolderIsUnreachableAndReadsFail)
{
    EXPECT_EQ(m_folder->status(), 0);
    // Nobody calls makeFolder for this one, so its directory doesn't exist. The write must then
    // answer Failed, not Changed, because no other version stood in its way.
    SyncedFolder gone(m_linked + "/unmounted");
    EXPECT_EQ(gone.status(), SyncedFolder::Unreachable);
    EXPECT_EQ(gone.write(gone.rootPath() + "/x", "y", FileRev {}).state, SyncedFolder::WriteResult::Failed);
    EXPECT_EQ(gone.userName(), gone.linkedFolder().replace(QDir::homePath(), "~"));
}

TEST_F(SyncedFolderTest, AStreamedWriteGoesInPiecesOfAQuarterMegabyteAndOneRename)
{
    QByteArray bytes(600000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    QBuffer source(&bytes);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QList<QPair<qint64, bool>> pieces;
    const QString file = m_linked + "/Course.vellorances.opf";
    put(file, "an older export of the same name");
    // The callback's flag is false for the piece that starts the file and true for those added to
    // it: 600000 = 262144 + 262144 + 75712. No expected version is passed, so the older export is
    // simply replaced.
    const auto written = m_folder->writeFrom(file, source, [&](qint64 n, bool appended) {
        pieces.append({ n, appended });
    });
    ASSERT_EQ(written.state, SyncedFolder::WriteResult::Done);
    EXPECT_EQ(pieces, (QList<QPair<qint64, bool>> { { 262144, false }, { 262144, true }, { 75712, true } }));
    EXPECT_EQ(m_folder->read(file).data, bytes) << "replaced from the start";
    EXPECT_EQ(QDir(m_linked).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary is left";
}

// A device that removes the file being copied once the first piece arrived.
class VanishingSink : public QIODevice
{
public:
    explicit VanishingSink(QString victim)
        : m_victim(std::move(victim))
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray received;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        // Removing the file from inside the write places the loss exactly between two reads, with
        // no second thread. On later pieces the removal finds nothing and does no harm.
        QFile::remove(m_victim);
        received.append(data, len);
        // Claims that every byte was taken, so the copy goes on and has to notice the missing file
        // itself.
        return len;
    }

private:
    QString m_victim;
};

TEST_F(SyncedFolderTest, ACopyOfAFileThatVanishesOrChangesMidwayIsNotDone)
{
    const QString file = m_linked + "/Book.pdf";
    put(file, QByteArray(700000, 'x'));
    VanishingSink sink(file);
    EXPECT_EQ(m_folder->copyTo(file, m_folder->info(file), sink), SyncedFolder::ReadResult::Missing);

    put(file, QByteArray(700000, 'y'));
    const FileRev before = m_folder->info(file);
    // The new version differs in length as well as in bytes, so the two aren't told apart by a
    // write time alone, which could fall in the same second.
    put(file, QByteArray(800000, 'z'));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(m_folder->copyTo(file, before, out), SyncedFolder::ReadResult::Changing)
        << "not the version the caller looked at";
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    EXPECT_EQ(m_folder->copyTo(file, m_folder->info(file), whole), SyncedFolder::ReadResult::Done);
    EXPECT_EQ(whole.data(), QByteArray(800000, 'z'));
}
