// The synced folder: settled versions, compare-and-swap writes through a hidden temporary,
// filtered listings and the status bits.
#include "sync/dropbox/SyncedFolder.h"

#include "platform/foundation/Clock.h"
#include "support/TestHome.h"
#include "sync/dropbox/SyncFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using dropbox::FileRev;
using dropbox::SyncedFolder;

class SyncedFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_linked = QString::fromStdString(vltest::makeTempDir("linked"));
        m_folder = std::make_unique<SyncedFolder>(m_linked);
        ASSERT_TRUE(m_folder->makeFolder(m_folder->rootPath()));
    }
    void TearDown() override { fnd::Clock::setSystem(); }
    QString path(const QString &name) const { return m_folder->rootPath() + "/" + name; }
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
    const auto first = m_folder->write(file, "one", FileRev {});
    ASSERT_EQ(first.state, SyncedFolder::WriteResult::Done);
    EXPECT_EQ(m_folder->read(file).data, "one");

    EXPECT_EQ(m_folder->write(file, "again", FileRev {}).state, SyncedFolder::WriteResult::Changed)
        << "a file that appeared meanwhile is not written over";
    const auto second = m_folder->write(file, "two", first.rev);
    ASSERT_EQ(second.state, SyncedFolder::WriteResult::Done);
    EXPECT_GT(second.rev.usn(), first.rev.usn()) << "every write moves the usn, even within one second";
    EXPECT_EQ(m_folder->write(file, "three", first.rev).state, SyncedFolder::WriteResult::Changed);
    EXPECT_EQ(m_folder->read(file).data, "two");
    EXPECT_EQ(QDir(m_folder->rootPath()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary is left beside the file";
}

TEST_F(SyncedFolderTest, AVersionSettlesWhenTwoLooksOneSecondApartAgree)
{
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc().addSecs(-1));
    const QString file = path("T.vellorance.opf");
    put(file, "from another computer");
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    const FileRev rev = m_folder->info(file);
    EXPECT_FALSE(m_folder->isSettled(file, rev)) << "just written by a client";
    fnd::Clock::advance(500);
    EXPECT_FALSE(m_folder->isSettled(file, rev));
    fnd::Clock::advance(600);
    EXPECT_TRUE(m_folder->isSettled(file, rev));

    const auto ours = m_folder->write(path("O.vellorance.opf"), "mine", FileRev {});
    EXPECT_TRUE(m_folder->isSettled(path("O.vellorance.opf"), ours.rev)) << "our own write";
}

TEST_F(SyncedFolderTest, ListingsLeaveOutHiddenTemporaryAndConflictNames)
{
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
    SyncedFolder gone(m_linked + "/unmounted");
    EXPECT_EQ(gone.status(), SyncedFolder::Unreachable);
    EXPECT_EQ(gone.write(gone.rootPath() + "/x", "y", FileRev {}).state, SyncedFolder::WriteResult::Failed);
    EXPECT_EQ(gone.userName(), gone.linkedFolder().replace(QDir::homePath(), "~"));
}
