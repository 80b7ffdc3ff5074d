/*
 * Checks where the application's folders lie, that asking for one also creates it, and that the
 * temporary folder stays private to the user. Expected paths are built from the test home, and the
 * tests of the temporary folder change the real entry on disk and then ask for it again. The last
 * two tests cover the form of generated ids and the replaceable id generator.
 */
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/Uuid.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>

using fnd::StandardFolders;

namespace {

QString home()
{
    return QString::fromStdString(vltest::testHome());
}

// Uses lstat, so a symbolic link is judged itself and not its target. The mask drops the file type
// bits: 040700 for a folder becomes 0700. A path that cannot be read gives 0, which fails a
// comparison with 0700.
mode_t modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

TEST(StandardFoldersTest, FoldersLieUnderTheXdgFoldersAndAreCreated)
{
    struct Case
    {
        const char *why;
        QString path;
        QString expected;
    };
    const Case cases[] = {
        { "data folder is the application's own subfolder of the data home", StandardFolders::dataFolder(),
            home() + "/.local/share/Tessaly.VelloranceMac" },
        { "cache folder is our own subfolder of the cache home", StandardFolders::cacheFolder(),
            home() + "/.cache/Vellorance" },
        { "documents folder is a folder of our own, never the whole Documents folder",
            StandardFolders::documentsFolder(), home() + "/Documents/Vellorance" },
        { "config folder holds the defaults file", StandardFolders::configFolder(),
            home() + "/.config/Vellorance" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.path, c.expected);
        // The folder accessors ran while the table was being built, so the folders must exist by
        // now.
        EXPECT_TRUE(QFileInfo(c.path).isDir());
    }
}

TEST(StandardFoldersTest, TemporaryFolderIsPrivateAndNotTheSharedOne)
{
    const QString tmp = StandardFolders::temporaryFolder();
    ASSERT_FALSE(tmp.isEmpty());
    EXPECT_NE(tmp, QDir::tempPath());
    EXPECT_TRUE(tmp.startsWith(StandardFolders::cacheFolder() + "/")) << "inside our own folder of this user";
    EXPECT_EQ(modeOf(tmp), mode_t(0700));
}

TEST(StandardFoldersTest, LooseTemporaryFolderIsTightened)
{
    const QString tmp = StandardFolders::temporaryFolder();
    // Opens the folder to everyone; the next request must answer the same path and also put the
    // mode back to 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 0777), 0);
    EXPECT_EQ(StandardFolders::temporaryFolder(), tmp);
    EXPECT_EQ(modeOf(tmp), mode_t(0700));
}

TEST(StandardFoldersTest, SymlinkInPlaceOfTheTemporaryFolderIsRefused)
{
    const QString tmp = StandardFolders::cacheFolder() + "/tmp";
    // Earlier calls may have left a real folder here, and a link cannot be made over an existing
    // entry.
    QDir(tmp).removeRecursively();
    const QString elsewhere = QString::fromStdString(vltest::makeTempDir("elsewhere"));
    ASSERT_TRUE(QFile::link(elsewhere, tmp));
    EXPECT_EQ(StandardFolders::temporaryFolder(), QString())
        << "a planted link must not redirect scratch files";
    // Removes the link alone, not the folder it points to.
    QFile::remove(tmp);
    EXPECT_EQ(StandardFolders::temporaryFolder(), tmp) << "once the link is gone the folder is made";
}

TEST(UuidTest, AnswersDistinctUpperCaseVersion4Strings)
{
    // The third group starts with the version digit 4, and the fourth with 8, 9, A or B for the
    // variant. The 32 digits and 4 hyphens make the 36 characters checked below.
    static const QRegularExpression form(
        "^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = fnd::Uuid::createString();
        ASSERT_EQ(id.size(), 36);
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // A set drops duplicates, so one repeated id would make this 999.
    EXPECT_EQ(seen.size(), 1000);
}

TEST(UuidTest, TestGeneratorReplacesAndRestores)
{
    int n = 0;
    fnd::Uuid::setGeneratorForTesting([&] { return QStringLiteral("ID-%1").arg(++n); });
    EXPECT_EQ(fnd::Uuid::createString(), "ID-1");
    EXPECT_EQ(fnd::Uuid::createString(), "ID-2");
    // The generator is set on the class and refers to the local `n`, so it must be dropped before
    // the test returns. An empty function brings the normal ids back.
    fnd::Uuid::setGeneratorForTesting({});
    EXPECT_EQ(fnd::Uuid::createString().size(), 36);
}

} // namespace
