/*
 * Checks how book archives become unpacked folders in the cache, and how those folders are named
 * and removed. The unpacking tests write small zip files into a temporary sandbox, run unpackBook
 * on them and compare the outcome with what stands on disk. Unfinished work shows in two ways
 * here: a sibling folder with the prefix .~ or a marker file inside the final folder. The removal
 * test works in the cache's own folder instead of a sandbox.
 */
#include "base/EpubCache.h"
#include "support/TestHome.h"
#include "support/TestZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Every path below `root`, relative, hidden ones too.
QStringList treeOf(const QString &root)
{
    QStringList out;
    // Hidden entries must be listed, or a leftover .~ folder would escape the comparison.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before it is compared with a literal
    // one.
    out.sort();
    return out;
}

std::vector<vltest::ZipEntry> smallBook()
{
    return { { "META-INF/container.xml", "<container/>" }, { "OEBPS/ch1.xhtml", "<html/>" } };
}

} // namespace

TEST(EpubCache, TheReaderFolderIsNamedOnlyByAHexIdentityAndAPlainFileName)
{
    // 305 characters; with 00ff_ in front 310, so the cut at 250 keeps 245 of the n's and loses
    // the extension.
    const QString longName = QString(300, QLatin1Char('n')) + ".epub";
    const struct
    {
        QString md5real, file, name;
    } cases[] = {
        { "0123456789abcdefABCDEF0123456789", "Book.epub", "0123456789abcdefABCDEF0123456789_Book.epub" },
        { "00ff", "folder/Book.epub", "00ff_Book.epub" }, // only the last component names it
        { "00ff", longName, ("00ff_" + longName).left(250) },
        { "../x", "Book.epub", "" },
        { "a/b", "Book.epub", "" },
        { "00ff ", "Book.epub", "" },
        { "", "Book.epub", "" },
        { "00ff", "..", "" },
        { "00ff", "", "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EpubCache::readerFolderNameFor(c.md5real, c.file), c.name) << c.md5real.toStdString();
        // The path must be empty whenever the name is, so a refused identity cannot yield a usable
        // folder.
        EXPECT_EQ(EpubCache::readerFolderFor(c.md5real, c.file).isEmpty(), c.name.isEmpty());
    }
}

TEST(EpubCache, AStoppedUnpackLeavesNoFinalFolderAndIsDoneAgain)
{
    const QString sandbox = QString::fromStdString(vltest::makeTempDir("epubcache"));
    const QString zip = sandbox + "/book.epub";
    vltest::writeEpubZip(zip, smallBook());
    const QString folder = sandbox + "/cache/00ff_book.epub";

    // What a killed run left: a half-written sibling, no final folder.
    ASSERT_TRUE(QDir().mkpath(sandbox + "/cache/.~00ff_book.epub/OEBPS"));
    EXPECT_FALSE(EpubCache::isUnpacked(folder));
    ASSERT_TRUE(EpubCache::unpackBook(zip, folder));
    EXPECT_EQ(treeOf(sandbox + "/cache"),
        QStringList({ "00ff_book.epub", "00ff_book.epub/META-INF", "00ff_book.epub/META-INF/container.xml",
            "00ff_book.epub/OEBPS", "00ff_book.epub/OEBPS/ch1.xhtml", "00ff_book.epub/mimetype" }));

    // An older half-done unpack marked in the final folder is unpacked again over it.
    QFile marker(folder + "/" + EpubCache::kMarker);
    // Opening for writing creates an empty file; its mere presence makes the folder count as not
    // unpacked.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // With the chapter gone, its return below proves that the archive was really extracted again.
    QFile::remove(folder + "/OEBPS/ch1.xhtml");
    EXPECT_FALSE(EpubCache::isUnpacked(folder));
    ASSERT_TRUE(EpubCache::unpackBook(zip, folder));
    EXPECT_TRUE(QFileInfo::exists(folder + "/OEBPS/ch1.xhtml"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + EpubCache::kMarker));

    // Unpacked: later opens leave the folder alone, even without the archive.
    QFile::remove(zip);
    // The archive no longer exists, so success can come only from the finished folder.
    EXPECT_TRUE(EpubCache::unpackBook(zip, folder));
}

TEST(EpubCache, ACraftedArchiveOpensNothingAndWritesNothingOutsideTheCache)
{
    const QString sandbox = QString::fromStdString(vltest::makeTempDir("epubcache"));
    ZipExtractor::Limits small;
    // The list built below holds 62 entries, above this limit, while each one stays far under the
    // byte limit.
    small.maxEntries = 50;
    small.maxEntryBytes = 1 << 20;
    std::vector<vltest::ZipEntry> many = smallBook();
    for (int i = 0; i < 60; ++i)
        many.push_back({ "OEBPS/f" + QByteArray::number(i), "x" });
    std::vector<vltest::ZipEntry> hostile = smallBook();
    hostile.push_back({ "../x", "escaped" });
    hostile.push_back({ (sandbox + "/abs/x").toUtf8(), "absolute" });
    // Octal 0120777 is the Unix mode of a symbolic link, whose content is its target: here the
    // sandbox, outside the cache.
    hostile.push_back({ "link", sandbox.toUtf8(), 0120777 });
    const struct
    {
        const char *name;
        std::vector<vltest::ZipEntry> entries;
        bool truncate;
        bool opens;
    } cases[] = {
        { "too many entries", many, false, false },
        { "no container", { { "OEBPS/ch1.xhtml", "<html/>" } }, false, false },
        { "truncated", smallBook(), true, false },
        { "hostile names", hostile, false, true }, // the refused entries are left out
    };
    for (const auto &c : cases) {
        const QString zip = sandbox + "/" + c.name + ".epub";
        vltest::writeEpubZip(zip, c.entries);
        if (c.truncate) {
            QFile f(zip);
            // ReadWrite keeps the content; WriteOnly alone would empty the file before it is
            // halved.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // A zip keeps its central directory at the end, so the cut removes it.
            f.resize(f.size() / 2);
        }
        const QString folder = sandbox + "/cache/00ff_" + c.name;
        EXPECT_EQ(EpubCache::unpackBook(zip, folder, small), c.opens) << c.name;
        EXPECT_EQ(QFileInfo::exists(folder), c.opens) << c.name;
        // The working sibling must be gone after success and failure alike.
        EXPECT_FALSE(QFileInfo::exists(sandbox + "/cache/.~00ff_" + QString(c.name))) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(sandbox + "/x"));
    EXPECT_FALSE(QFileInfo::exists(sandbox + "/abs"));
    // From a folder directly under cache, ../x would land here.
    EXPECT_FALSE(QFileInfo::exists(sandbox + "/cache/x"));
}

TEST(EpubCache, ABookGoesWithItsReaderFolder)
{
    const QString base = EpubCache::folder();
    const QString reader = EpubCache::readerFolderFor("00ff", "gone.epub");
    // The cache entry carries a suffix after the book's file name, while the reader folder starts
    // with the identity; both kinds must be found from one call.
    for (const QString &path : { base + "/gone.epub.2/OEBPS", reader + "/OEBPS", base + "/keep.epub.2" })
        ASSERT_TRUE(QDir().mkpath(path));
    EpubCache::removeEntriesOf("gone.epub", "00ff");
    EXPECT_FALSE(QFileInfo::exists(base + "/gone.epub.2"));
    EXPECT_FALSE(QFileInfo::exists(reader));
    EXPECT_TRUE(QFileInfo::exists(base + "/keep.epub.2"));
    // The identity ../x gives an empty reader folder name, so just the entries matched by file
    // name may go.
    EpubCache::removeEntriesOf("keep.epub", "../x");
    EXPECT_FALSE(QFileInfo::exists(base + "/keep.epub.2"));
    EXPECT_TRUE(QFileInfo::exists(base)) << "a hostile identity names no other folder";
}
