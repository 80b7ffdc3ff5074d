/*
 * Writes archives from files, bytes and whole folders, then has outside tools and the extractor
 * confirm names, order and content. The other half drives the writer into failures: a bad or
 * repeated name, an unreadable source, a destination that cannot be created. A writer opens its
 * archive when constructed, takes entries, and is completed by finish(). A failure sticks: later
 * calls return false and the partial file is removed, as it is when a writer is destroyed before
 * finish().
 */
#include "base/ZipWriter.h"
#include "base/ZipExtractor.h"
#include "support/OutsideTools.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString sandbox(const char *prefix)
{
    return QString::fromStdString(vltest::makeTempDir(prefix));
}

// A failed ASSERT here marks the test as failed but returns only from this helper, so the caller
// carries on. The file is flushed and closed when `f` goes out of scope.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

// Pseudo-random bytes (a fixed seed): content that deflate cannot shrink.
QByteArray noise(int size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which keeps the sequence the same on every
        // platform.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        out[i] = char(seed >> 24);
    }
    return out;
}

// The entry names `zipinfo -1` lists, in archive order.
QStringList zipinfoNames(const QString &zip)
{
    const vltest::ToolRun run
        = vltest::runOutsideTool(QStringLiteral("zipinfo"), { QStringLiteral("-1"), zip });
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    // Skipping empty parts drops the piece after the last line break.
    return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(ZipWriter, EntriesOfFilesAndBytesStandAtTheRootAndPassOutsideChecks)
{
    const QString dir = sandbox("zw");
    // noise() gives the same bytes for the same size and seed, so a test can compare content by
    // calling it again.
    const QByteArray book = noise(300 * 1024, 7);
    const QByteArray text = QByteArray("notes notes notes ").repeated(5000);
    writeFile(dir + "/book source.pdf", book);
    const QString zip = dir + "/out.vellorapkg";

    ZipWriter writer(zip);
    ASSERT_EQ(writer.status(), ZipWriter::Status::Ok);
    EXPECT_TRUE(writer.addFile(QStringLiteral("Lehrbuch ü 笔记.pdf"), dir + "/book source.pdf"));
    EXPECT_TRUE(writer.addData(QStringLiteral("Topic (2026-12-16-13-30-00).vellorances"), text));
    EXPECT_TRUE(writer.addData(QStringLiteral("empty.txt"), QByteArray()));
    // finish() has to come before the outside tools look, since they find the entries through the
    // index at the end of the archive.
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(writer.status(), ZipWriter::Status::Finished);

    EXPECT_EQ(zipinfoNames(zip),
        QStringList({ QStringLiteral("Lehrbuch ü 笔记.pdf"),
            QStringLiteral("Topic (2026-12-16-13-30-00).vellorances"), QStringLiteral("empty.txt") }))
        << "UTF-8 names, no folders";
    const vltest::ToolRun test
        = vltest::runOutsideTool(QStringLiteral("unzip"), { QStringLiteral("-t"), zip });
    EXPECT_TRUE(test.ok()) << test.out.toStdString() << test.err.toStdString();
    EXPECT_TRUE(test.out.contains(QStringLiteral("No errors detected"))) << test.out.toStdString();
    // The book is 307200 bytes and the text 90000, so the bound is 316200. Storing the text
    // unpacked would need at least 397200 and fail; the tenth leaves room for the packed text and
    // the headers.
    EXPECT_LT(QFileInfo(zip).size(), book.size() + text.size() / 10) << "the text is deflated";

    const QString out = dir + "/unpacked";
    const vltest::ToolRun unpack = vltest::runOutsideTool(
        QStringLiteral("unzip"), { QStringLiteral("-q"), zip, QStringLiteral("-d"), out });
    ASSERT_TRUE(unpack.ok()) << unpack.err.toStdString();
    const vltest::ToolRun cmp = vltest::runOutsideTool(
        QStringLiteral("cmp"), { dir + "/book source.pdf", out + QStringLiteral("/Lehrbuch ü 笔记.pdf") });
    EXPECT_TRUE(cmp.ok()) << cmp.out.toStdString();
    // The text entry is read back through the extractor, so both readers, the outside tool and the
    // program's own, are shown to understand the archive.
    EXPECT_EQ(ZipExtractor::readEntry(
                  zip, QStringLiteral("Topic (2026-12-16-13-30-00).vellorances"), ZipExtractor::Limits())
                  .data,
        text);
}

TEST(ZipWriter, RefusesEveryEntryNameThatIsNoSafeRelativePathAndLeavesNoArchive)
{
    const QString dir = sandbox("zwname");
    writeFile(dir + "/f", "x");
    // The last name has a null character in the middle. As a C string it would end after "a" and
    // look harmless, so the check has to work on the whole QString.
    const QString names[] = { QStringLiteral("../x.pdf"), QStringLiteral("a/../b.pdf"), QStringLiteral(".."),
        QStringLiteral("."), QString(), QStringLiteral("a\\b.pdf"), QStringLiteral("/etc/x"),
        QStringLiteral("a//b"), QStringLiteral("a/"), QStringLiteral("a/./b"),
        QStringLiteral("a") + QChar(0) + QStringLiteral("b") };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ZipWriter::isSafeEntryPath(name));
        const QString zip = dir + "/bad.zip";
        ZipWriter writer(zip);
        // A good entry goes in first, so the archive already has content when the bad name arrives
        // and its removal means something.
        ASSERT_TRUE(writer.addData(QStringLiteral("first"), "1"));
        EXPECT_FALSE(writer.addFile(name, dir + "/f"));
        EXPECT_EQ(writer.status(), ZipWriter::Status::BadEntryName);
        EXPECT_FALSE(writer.addData(QStringLiteral("later"), "2")) << "nothing is added after a failure";
        EXPECT_FALSE(writer.finish());
        EXPECT_FALSE(QFileInfo::exists(zip)) << "the partial archive is removed";
    }
    // Only the source file is left: the failed writers removed their archives and not the file
    // they were asked to read.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({ QStringLiteral("f") }));
    // Dots are refused only when they make up the whole component, so "..a" and "a.." pass.
    for (const char *plain : { "a.pdf", "..a", "a..", "笔记.epub", ".hidden" }) {
        EXPECT_TRUE(ZipWriter::isPlainEntryName(QString::fromUtf8(plain))) << plain;
        EXPECT_TRUE(ZipWriter::isSafeEntryPath(QString::fromUtf8(plain))) << plain;
    }
    // A plain name is a single component; a safe path may have folders in it. These paths
    // therefore fail the first check and pass the second.
    for (const char *path : { "a/b.pdf", "word/_rels/document.xml.rels", "_rels/.rels" }) {
        EXPECT_FALSE(ZipWriter::isPlainEntryName(QString::fromUtf8(path))) << path;
        EXPECT_TRUE(ZipWriter::isSafeEntryPath(QString::fromUtf8(path))) << path;
    }
}

TEST(ZipWriter, AFolderAddsEveryFileBelowItByItsRelativePath)
{
    const QString dir = sandbox("zwfolder");
    const QString root = dir + "/doc";
    ASSERT_TRUE(QDir().mkpath(root + "/word/_rels"));
    ASSERT_TRUE(QDir().mkpath(root + "/word/media"));
    ASSERT_TRUE(QDir().mkpath(root + "/_rels"));
    writeFile(root + "/[Content_Types].xml", "<Types/>");
    writeFile(root + "/_rels/.rels", "<Relationships/>");
    writeFile(root + "/word/document.xml", "<w:document/>");
    writeFile(root + "/word/_rels/document.xml.rels", "<Relationships/>");
    writeFile(root + "/word/media/笔记.png", noise(1000, 3));
    // The link points outside the folder. Following it would copy a foreign file into the archive,
    // so the expected list leaves it out.
    ASSERT_EQ(::symlink("/etc/passwd", QFile::encodeName(root + "/word/link").constData()), 0);
    const QString zip = dir + "/out.docx";

    ZipWriter writer(zip);
    ASSERT_TRUE(writer.addFolder(root));
    ASSERT_TRUE(writer.finish());
    // The order is fixed, not left to the file system: within "word", document.xml comes before
    // the contents of _rels and media, although "_rels" sorts ahead of it by name.
    EXPECT_EQ(zipinfoNames(zip),
        QStringList({ QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
            QStringLiteral("word/document.xml"), QStringLiteral("word/_rels/document.xml.rels"),
            QStringLiteral("word/media/笔记.png") }))
        << "files before subfolders, by name; no symbolic link";
    const vltest::ToolRun test
        = vltest::runOutsideTool(QStringLiteral("unzip"), { QStringLiteral("-t"), zip });
    EXPECT_TRUE(test.ok()) << test.out.toStdString() << test.err.toStdString();
    EXPECT_EQ(
        ZipExtractor::readEntry(zip, QStringLiteral("word/media/笔记.png"), ZipExtractor::Limits()).data,
        noise(1000, 3));

    ZipWriter missing(dir + "/missing.zip");
    EXPECT_FALSE(missing.addFolder(dir + "/nowhere"));
    EXPECT_EQ(missing.status(), ZipWriter::Status::CannotReadSource);
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing.zip"));
}

TEST(ZipWriter, EveryFailureIsReportedAndLeavesNoFile)
{
    struct Case
    {
        const char *why;
        // The steps ignore what the calls return; the status they leave in the writer is what each
        // row checks.
        std::function<void(ZipWriter &, const QString &dir)> steps;
        ZipWriter::Status status;
    };
    const Case cases[] = {
        { "a missing source file",
            [](ZipWriter &w, const QString &dir) {
                w.addFile(QStringLiteral("x.pdf"), dir + "/missing.pdf");
            },
            ZipWriter::Status::CannotReadSource },
        { "a source that is a folder",
            [](ZipWriter &w, const QString &dir) { w.addFile(QStringLiteral("x.pdf"), dir); },
            ZipWriter::Status::CannotReadSource },
        { "the same name twice",
            [](ZipWriter &w, const QString &) {
                w.addData(QStringLiteral("a.pdf"), "1");
                w.addData(QStringLiteral("a.pdf"), "2");
            },
            ZipWriter::Status::DuplicateEntry },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString dir = sandbox("zwfail");
        const QString zip = dir + "/out.zip";
        ZipWriter writer(zip);
        c.steps(writer, dir);
        EXPECT_EQ(writer.status(), c.status);
        EXPECT_FALSE(writer.finish());
        EXPECT_FALSE(QFileInfo::exists(zip));
    }

    // A destination that cannot be written: a missing folder, and a read-only one.
    const QString dir = sandbox("zwdest");
    ASSERT_TRUE(QDir().mkpath(dir + "/ro"));
    // Mode 0555 takes away the write permission, so the folder exists but no file can be created
    // in it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "/ro").constData(), 0555), 0);
    for (const QString &zip : { dir + "/no/such/folder/out.zip", dir + "/ro/out.zip" }) {
        SCOPED_TRACE(zip.toStdString());
        if (zip.contains(QStringLiteral("/ro/")) && ::geteuid() == 0)
            continue; // root writes into read-only folders; the missing folder still covers the path
        ZipWriter writer(zip);
        // The status is already CannotCreate after construction, so a caller can find out before
        // adding anything.
        EXPECT_EQ(writer.status(), ZipWriter::Status::CannotCreate);
        EXPECT_FALSE(writer.addData(QStringLiteral("a"), "1"));
        EXPECT_FALSE(writer.finish());
        EXPECT_FALSE(QFileInfo::exists(zip));
    }

    // A writer given up before finish() takes its partial archive with it.
    const QString abandoned = dir + "/abandoned.zip";
    {
        // The block ends the writer's life without finish(), so its destructor has to do the
        // removal.
        ZipWriter writer(abandoned);
        ASSERT_TRUE(writer.addData(QStringLiteral("a"), "1"));
        // Seeing the file here makes the check after the block meaningful: it was there and then
        // went away.
        EXPECT_TRUE(QFileInfo::exists(abandoned));
    }
    EXPECT_FALSE(QFileInfo::exists(abandoned));
}
