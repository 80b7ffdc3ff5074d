/*
 * Builds small archives in temporary folders and checks what the extractor writes, refuses and
 * reports. Whole-archive runs are judged by status, by the count of files, by the list of refused
 * names and by a listing of the folder tree afterwards. Reads of a single entry into memory are
 * judged by status and data, and must leave the disk as it was. Size and count limits are set low
 * in the tests so that tiny inputs reach them.
 */
#include "base/ZipExtractor.h"
#include "support/TestHome.h"
#include "support/TestZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Entry = vltest::ZipEntry;
using vltest::writeZip;

// Every path below `root`, relative, links not followed.
QStringList listTree(const QString &root)
{
    // Hidden and System are asked for so that dot files and broken links show up too; a stray file
    // of that kind would otherwise go unnoticed.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, so the list is sorted before it is compared with a fixed
    // one.
    out.sort();
    return out;
}

// Gives empty bytes both for an empty file and for one that cannot be opened, so compare the
// result with non-empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Mixes refused entries with good ones in one archive. The good ones stand after the bad ones as
// well, which shows that a refusal skips one entry and the run goes on.
TEST(ZipExtractor, HostileEntriesWriteNothingOutsideTheBookFolder)
{
    const QString sandbox = QString::fromStdString(vltest::makeTempDir("zip"));
    const QString dest = sandbox + "/cache/book.epub.2";
    const QString outside = sandbox + "/outside";
    // The target of the links has to be a real folder, or a write through a link would fail by
    // itself and prove nothing.
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(dest));
    // A link already standing in the folder (from an earlier, foreign unpack) must not lead out.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dest + "/planted").constData()),
        0);

    const QString zip = sandbox + "/book.epub";
    // The third field of an entry is its Unix mode in octal: 0120777 marks a symbolic link, whose
    // data is the path it points to.
    writeZip(zip,
        {
            { "META-INF/container.xml", "<container/>" },
            { "../evil", "escaped" },
            { "OEBPS/../../evil2", "escaped" },
            { (sandbox + "/abs").toUtf8(), "absolute" },
            { "\\\\server\\share", "absolute, DOS style" },
            { "link", outside.toUtf8(), 0120777 },
            { "link/through", "into the link" },
            { "planted/x.txt", "through a planted link" },
            { "big.bin", QByteArray(5000, 'x') },
            { "OEBPS/ch1.xhtml", "<html/>" },
            { "mimetype", "application/epub+zip" },
        });
    ZipExtractor::Limits limits;
    // big.bin holds 5000 bytes, above this cap of 4096, so it is refused for its size alone.
    limits.maxEntryBytes = 4096;
    const ZipExtractor::Result r = ZipExtractor::extract(zip, dest, limits);

    EXPECT_EQ(r.status, ZipExtractor::Status::Ok) << "refused entries do not stop the rest";
    EXPECT_EQ(r.filesWritten, 4) << "container, link/through (a real folder), chapter, mimetype";
    // Refused names come back as they are spelled in the archive and in archive order, not cleaned
    // or sorted.
    EXPECT_EQ(r.refused,
        QStringList({ "../evil", "OEBPS/../../evil2", sandbox + "/abs", "\\\\server\\share", "link",
            "planted/x.txt", "big.bin" }));
    EXPECT_EQ(listTree(outside), QStringList()) << "nothing written through links";
    // The listing still holds "planted": the link that stood there before is left in place and is
    // not followed. "cache/book.epub.2/link" is a folder, made for "link/through" after the link
    // entry of that name was refused.
    EXPECT_EQ(listTree(sandbox),
        QStringList({ "book.epub", "cache", "cache/book.epub.2", "cache/book.epub.2/META-INF",
            "cache/book.epub.2/META-INF/container.xml", "cache/book.epub.2/OEBPS",
            "cache/book.epub.2/OEBPS/ch1.xhtml", "cache/book.epub.2/link", "cache/book.epub.2/link/through",
            "cache/book.epub.2/mimetype", "cache/book.epub.2/planted", "outside" }));
    EXPECT_FALSE(QFileInfo(dest + "/link").isSymLink()) << "a link entry never becomes a link";
    EXPECT_EQ(readAll(dest + "/OEBPS/ch1.xhtml"), "<html/>");
}

TEST(ZipExtractor, RunsStopAtTheCaps)
{
    struct Case
    {
        ZipExtractor::Limits limits;
        ZipExtractor::Status status;
        int written;
        const char *why;
    };
    // The second limit is the total and the third the number of entries. With a total of 2500, "a"
    // and "b" bring the sum to 2000 and "c" would bring it to 3000, so two files remain. With a
    // count limit of 2, the archive of three is turned down before the first file.
    const Case cases[] = {
        { { 1 << 20, 1 << 20, 3 }, ZipExtractor::Status::Ok, 3, "within every cap" },
        { { 1 << 20, 1 << 20, 2 }, ZipExtractor::Status::TooManyEntries, 0,
            "entry count checked before anything is written" },
        { { 1 << 20, 2500, 3 }, ZipExtractor::Status::TooLarge, 2,
            "the total cap stops the run and removes the partial file" },
    };
    const QString sandbox = QString::fromStdString(vltest::makeTempDir("zipcap"));
    const QString zip = sandbox + "/a.zip";
    writeZip(zip,
        { { "a", QByteArray(1000, 'a') }, { "b", QByteArray(1000, 'b') }, { "c", QByteArray(1000, 'c') } });
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case unpacks into its own folder (d0, d1, d2), so files of one run are not counted
        // in the next.
        const QString dest = sandbox + QStringLiteral("/d%1").arg(n++);
        const ZipExtractor::Result r = ZipExtractor::extract(zip, dest, c.limits);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.filesWritten, c.written);
        // The entries are flat, so each written file is one path in the listing; a partial file
        // left behind would make the listing longer than the count.
        EXPECT_EQ(listTree(dest).size(), c.written);
    }
}

TEST(ZipExtractor, OverwritesAnEarlierUnpackAndRefusesNonArchives)
{
    const QString sandbox = QString::fromStdString(vltest::makeTempDir("zipover"));
    const QString zip = sandbox + "/a.zip";
    // The mode 040755 marks a folder entry. The folder exists already when the archive is
    // unpacked, which must not count as an error.
    writeZip(zip, { { "dir/", "", 040755 }, { "dir/f.txt", "new" } });
    const QString dest = sandbox + "/out";
    ASSERT_TRUE(QDir().mkpath(dest + "/dir"));
    {
        // The old content is longer than the new on purpose: writing "new" over it without
        // truncating would leave "new and longer". The block closes the file, and so flushes it,
        // before the extractor runs.
        QFile old(dest + "/dir/f.txt");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old and longer");
    }
    EXPECT_EQ(ZipExtractor::extract(zip, dest).status, ZipExtractor::Status::Ok);
    EXPECT_EQ(readAll(dest + "/dir/f.txt"), "new");

    QFile notZip(sandbox + "/not.zip");
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("plain text");
    // Closing flushes the text to disk; the extractor opens the file by name and would otherwise
    // see an empty one.
    notZip.close();
    EXPECT_EQ(ZipExtractor::extract(notZip.fileName(), sandbox + "/none").status,
        ZipExtractor::Status::CannotOpenArchive);
    EXPECT_FALSE(QFileInfo::exists(sandbox + "/none")) << "no folder for an archive that cannot be read";
}

namespace {

// An entry whose header claims `claimed` bytes while its deflated data inflates to `real`.
void writeLyingZip(const QString &path, const QByteArray &name, const QByteArray &real, uLong claimed)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    z_stream s {};
    // Negative window bits give a bare deflate stream without the zlib header and trailer, which
    // is the form zip entries hold.
    ASSERT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound() gives the worst-case size, so a single deflate() call with Z_FINISH can reach
    // the end of the stream.
    QByteArray packed(int(deflateBound(&s, uLong(real.size()))), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(real.constData()));
    s.avail_in = uInt(real.size());
    s.next_out = reinterpret_cast<Bytef *>(packed.data());
    s.avail_out = uInt(packed.size());
    ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    packed.resize(int(s.total_out));
    deflateEnd(&s);
    zip_fileinfo info {};
    // The last argument, 1, selects raw mode: the bytes are stored as given and not deflated a
    // second time.
    ASSERT_EQ(zipOpenNewFileInZip2(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                  Z_BEST_COMPRESSION, 1),
        ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf, packed.constData(), unsigned(packed.size())), ZIP_OK);
    // The checksum is that of the real data, so the size is the only false statement in the entry.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(real.constData()), uInt(real.size()));
    ASSERT_EQ(zipCloseFileInZipRaw(zf, claimed, crc), ZIP_OK);
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

} // namespace

TEST(ZipExtractor, ReadsOneEntryByNameIntoMemoryUnderTheSameRefusals)
{
    const QString sandbox = QString::fromStdString(vltest::makeTempDir("zipread"));
    const QString zip = sandbox + "/map.mmap";
    writeZip(zip,
        {
            { "Document.xml", "<doc/>" },
            { "bin/a.png", "png bytes" },
            { "../x", "escaped" },
            { "link", "/etc/passwd", 0120777 },
            { "dir/", "", 040755 },
            { "big.bin", QByteArray(100000, '\0') },
        });
    ZipExtractor::Limits limits;
    // big.bin is 100000 zeros that pack to far less than 4096 bytes, so the cap has to be held
    // against the unpacked size.
    limits.maxEntryBytes = 4096;
    struct Case
    {
        const char *why;
        QString name;
        ZipExtractor::Status status;
        QByteArray data;
    };
    // "./bin//a.png" is reduced to "bin/a.png" before the lookup, while letter case is kept, so
    // "document.xml" is not found. The folder stored as "dir/" is met under the name "dir" and
    // refused rather than reported as missing.
    const Case cases[] = {
        { "an entry by its archive name", "Document.xml", ZipExtractor::Status::Ok, "<doc/>" },
        { "a name with a folder and a dot component", "./bin//a.png", ZipExtractor::Status::Ok, "png bytes" },
        { "a \"..\" name is refused before the index is read", "../x", ZipExtractor::Status::Refused, {} },
        { "an absolute name", "/bin/a.png", ZipExtractor::Status::Refused, {} },
        { "a link entry", "link", ZipExtractor::Status::Refused, {} },
        { "a folder entry", "dir", ZipExtractor::Status::Refused, {} },
        { "an entry past the size cap, however well it packs", "big.bin", ZipExtractor::Status::Refused, {} },
        { "names are matched exactly", "document.xml", ZipExtractor::Status::NotFound, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const ZipExtractor::EntryData r = ZipExtractor::readEntry(zip, c.name, limits);
        EXPECT_EQ(r.status, c.status);
        // Rows that are not Ok expect empty data, so a refused entry hands over none of its bytes.
        EXPECT_EQ(r.data, c.data);
    }
    EXPECT_EQ(listTree(sandbox), QStringList({ "map.mmap" })) << "reading writes nothing";

    // The archive has six entries, so a limit of 5 turns it down even though the wanted entry is
    // the first and small.
    limits.maxEntries = 5;
    EXPECT_EQ(
        ZipExtractor::readEntry(zip, "Document.xml", limits).status, ZipExtractor::Status::TooManyEntries);
    EXPECT_EQ(ZipExtractor::readEntry(sandbox + "/missing.mmap", "Document.xml", limits).status,
        ZipExtractor::Status::CannotOpenArchive);
}

TEST(ZipExtractor, AnEntryLyingAboutItsSizeIsNotAnswered)
{
    const QString sandbox = QString::fromStdString(vltest::makeTempDir("ziplie"));
    const QString zip = sandbox + "/bomb.zip";
    // The entry claims 10 bytes and inflates to 1048576. The claim fits under the cap of 4096, so
    // a check of the header alone would pass it and the reading itself has to notice.
    writeLyingZip(zip, "Document.xml", QByteArray(1 << 20, 'a'), 10);
    ZipExtractor::Limits limits;
    limits.maxEntryBytes = 4096;
    const ZipExtractor::EntryData r = ZipExtractor::readEntry(zip, "Document.xml", limits);
    // Which failure is reported is left open; the test asks only that it is not Ok and that no
    // data comes back.
    EXPECT_NE(r.status, ZipExtractor::Status::Ok);
    EXPECT_TRUE(r.data.isEmpty()) << "no part of the entry is answered";
}
