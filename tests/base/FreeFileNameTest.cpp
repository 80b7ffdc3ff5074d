/*
 * Checks the choice of a file name that is still free in a folder. Each case fills a new temporary
 * folder with taken names, asks freeFilePath for a path and compares it with the expected one; the
 * function is expected to return a path, and the tests create the files themselves.
 */
#include "base/FreeFileName.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

void touch(const QString &path)
{
    QFile f(path);
    // ASSERT leaves just this helper, not the calling test, but the failure is still recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
}

} // namespace

TEST(FreeFileName, TakenNamesCountUpTheirTrailingNumber)
{
    struct Case
    {
        const char *why;
        QStringList taken; // names standing in the folder
        QString name;
        QString expected;
    };
    const Case kCases[] = {
        { "a free name is used as it is", {}, "Notes.pdf", "Notes.pdf" },
        { "a taken name gets 2", { "Notes.pdf" }, "Notes.pdf", "Notes 2.pdf" },
        { "then 3", { "Notes.pdf", "Notes 2.pdf" }, "Notes.pdf", "Notes 3.pdf" },
        { "a word is no number", { "My Book.pdf" }, "My Book.pdf", "My Book 2.pdf" },
        { "1 is below 2: appended", { "Notes 1.pdf" }, "Notes 1.pdf", "Notes 1 2.pdf" },
        { "a number of 2 or more counts on", { "Ch 12.pdf" }, "Ch 12.pdf", "Ch 13.pdf" },
        { "the extension stays the file's", { "a.b.epub" }, "a.b.epub", "a.b 2.epub" },
        { "no extension: no dot", { "README" }, "README", "README 2" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // A new folder for each case keeps names taken earlier from raising the number.
        const QString folder = QString::fromStdString(vltest::makeTempDir("free"));
        for (const QString &name : c.taken)
            touch(folder + QLatin1Char('/') + name);
        EXPECT_EQ(freeFilePath(folder, c.name), folder + QLatin1Char('/') + c.expected);
    }
}

TEST(FreeFileName, FoldersAndDanglingLinksCountAsTaken)
{
    const QString folder = QString::fromStdString(vltest::makeTempDir("free"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Notes.pdf")));
    // An existence check that follows links reports a dangling one as missing, yet the name is
    // occupied. With the folder holding the plain name and the link holding 2, the answer must be
    // 3.
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(folder + "/Notes 2.pdf").constData()), 0);
    EXPECT_EQ(freeFilePath(folder, QStringLiteral("Notes.pdf")), folder + QStringLiteral("/Notes 3.pdf"));
    EXPECT_TRUE(freeFilePath(folder, QString()).isNull()) << "no name, no path";
}
