// Book information: PDF cover geometry and pixels, authors, EPUB books unpacked and read for their
// title, author and cover, and the book-opening mark around each book on the loader's thread.
#include "base/EpubCache.h"
#include "epub/EpubPackage.h"
#include "library/BookInfoLoader.h"
#include "support/PdfBuilder.h"
#include "support/TestEpub.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <minizip/zip.h>

namespace {

using vltest::PdfBuilder;

// The folder is new for each call's prefix, so tests can reuse short file names such as a.pdf.
QString tempDir(const char *prefix)
{
    return QString::fromStdString(vltest::makeTempDir(prefix));
}

// One page whose crop box is 600 x 800 at (50, 50) inside a larger media box, black over the crop
// box's lower-left quarter; `pageCount` 0 makes a document without pages.
QString writePdf(
    const QString &dir, const QString &name, int rotate, const std::string &author, int pageCount = 1)
{
    PdfBuilder b;
    // The page names its parent and the page tree names its kids, so the tree's object number is
    // reserved first and its content is set once the page is known. A reserved number must be
    // filled in before the write.
    const int pages = b.reserve();
    std::string kids;
    if (pageCount > 0) {
        // The rectangle starts at the crop box's corner (50, 50) and measures 300 x 400, half of
        // 600 x 800 each way. The cover tests look for this dark quarter to tell which way the
        // page was turned.
        const int content = b.add(PdfBuilder::stream("", "0 0 0 rg 50 50 300 400 re f"));
        const int page = b.add("<< /Type /Page /Parent " + PdfBuilder::ref(pages)
            + " /MediaBox [0 0 700 900] /CropBox [50 50 650 850] /Rotate " + std::to_string(rotate)
            + " /Contents " + PdfBuilder::ref(content) + " >>");
        kids = PdfBuilder::ref(page);
    }
    b.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
    const int catalog = b.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(pages) + " >>");
    // The author goes between the parentheses as raw bytes, which lets a test pass broken UTF-8.
    // An unbalanced parenthesis or a backslash in it would change how the PDF string is read.
    const int info = b.add("<< /Author (" + author + ") >>");
    const QString path = dir + "/" + name;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void and this one
    // returns the path.
    EXPECT_TRUE(b.write(path.toStdString(), catalog, "/Info " + PdfBuilder::ref(info)));
    return path;
}

// Builds the map that calcPdfInfo, calcEpubInfo and the loader take for one book. The md5 is made
// up, not computed from the file; a test that has to tell books apart passes its own.
QVariantMap job(const QString &path, const QString &md5 = QString(64, 'a'))
{
    return { { "file", QFileInfo(path).fileName() }, { "md5", md5 }, { "bookurl", path } };
}

// Packs just the given entries, so a test can leave out parts an EPUB needs. A failed ASSERT
// leaves only this helper: the calling test carries on and fails later on the bad file.
void writeZip(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &entries)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto &[name, data] : entries) {
        zip_fileinfo info {};
        ASSERT_EQ(zipOpenNewFileInZip64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                      Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
            ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, data.constData(), unsigned(data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    // Closing writes the zip's central directory, without which a reader finds no entries.
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// Black is 0 and white 255; the limit of 64 leaves room for small colour differences from
// rendering.
bool isDark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 64;
}

// Runs the calling thread's events until the condition holds, so hooks delivered to the main
// thread can run while a test waits. There is no time limit: a condition that never comes true
// hangs the test.
void pumpUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

} // namespace

// The width is always 232 and the height follows the box's proportions. A quarter turn swaps the
// sides, so 600 x 800 becomes 800 x 600 and gives 232 * 600 / 800 = 174.
TEST(BookInfo, CoverSizeFollowsTheCropBoxAndRotation)
{
    struct Case
    {
        int rotate;
        double height;
        const char *why;
    };
    const Case cases[] = {
        { 0, 232.0 * 800 / 600, "upright: 232 x 309.33" },
        { 90, 232.0 * 600 / 800, "turned: 232 x 174" },
        { 180, 232.0 * 800 / 600, "upside down keeps the upright size" },
        { 270, 174, "turned the other way" },
        { 360, 232.0 * 800 / 600, "360 counts as 0" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QSizeF size = BookInfoLoader::coverSize(QRectF(50, 50, 600, 800), c.rotate);
        EXPECT_DOUBLE_EQ(size.width(), 232);
        EXPECT_NEAR(size.height(), c.height, 1e-9);
    }
    EXPECT_TRUE(BookInfoLoader::coverSize(QRectF(0, 0, 0, 800), 0).isEmpty()) << "an empty box draws nothing";
}

TEST(BookInfo, PdfCoverDrawsTheCropBoxAndIsStoredAtHalfSize)
{
    struct Case
    {
        int rotate;
        QSize drawn, stored;
        QPoint dark, light; // in the drawn image
        const char *why;
    };
    // The drawn height drops its fraction, 309.33 to 309. The stored size is not always a plain
    // half: 309 gives 154, but 174 gives 86 rather than 87. The dark quarter covers x below 116,
    // and y from about 155 down when upright or y above 87 when turned, so each sample point lies
    // well away from its edge.
    const Case cases[] = {
        { 0, { 232, 309 }, { 116, 154 }, { 20, 290 }, { 200, 20 }, "lower-left quarter at the bottom left" },
        { 90, { 232, 174 }, { 116, 86 }, { 20, 20 }, { 200, 150 },
            "turned clockwise: the quarter goes top left" },
        { 360, { 232, 309 }, { 116, 154 }, { 20, 290 }, { 200, 20 }, "360 draws as 0" },
    };
    const QString dir = tempDir("pdfcover");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = writePdf(dir, QStringLiteral("r%1.pdf").arg(c.rotate), c.rotate, "Ann");
        const QVariantMap result = BookInfoLoader::calcPdfInfo(job(path), {});
        const QImage image = result.value("image").value<QImage>();
        ASSERT_EQ(image.size(), c.drawn);
        EXPECT_TRUE(isDark(image, c.dark.x(), c.dark.y()));
        EXPECT_FALSE(isDark(image, c.light.x(), c.light.y())) << "white where the page is empty";
        EXPECT_EQ(BookInfoLoader::halfSize(image).size(), c.stored);
        EXPECT_EQ(result.value("title"), QString("")) << "the title is never read";
        EXPECT_EQ(result.value("md5"), QString(64, 'a'));
    }
}

TEST(BookInfo, PdfAuthorAndBadFiles)
{
    const QString dir = tempDir("pdfauthor");
    const QVariantMap utf8 = BookInfoLoader::calcPdfInfo(job(writePdf(dir, "a.pdf", 0, "Ann \xc3\xa9")), {});
    EXPECT_EQ(utf8.value("author"), QString::fromUtf8("Ann \xc3\xa9"));
    // \xc3 opens a two-byte UTF-8 sequence and "A" cannot continue it. The literal is split
    // because "\xc3A" in one piece would be read as a single, longer hex escape.
    const QVariantMap bad = BookInfoLoader::calcPdfInfo(job(writePdf(dir, "b.pdf", 0,
                                                            "Ann \xc3"
                                                            "A")),
        {});
    EXPECT_FALSE(bad.isEmpty()) << "the cover still comes";
    EXPECT_FALSE(bad.contains("author")) << "bytes that are not UTF-8 give no author";

    EXPECT_TRUE(BookInfoLoader::calcPdfInfo(job(writePdf(dir, "none.pdf", 0, "x", 0)), {}).isEmpty())
        << "no first page, no cover";
    QFile junk(dir + "/junk.pdf");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a pdf");
    // Closed before the call so that the bytes have reached the disk when the file is read.
    junk.close();
    EXPECT_TRUE(BookInfoLoader::calcPdfInfo(job(junk.fileName()), {}).isEmpty());
}

TEST(BookInfo, ALockedPdfHasACoverOnlyWithItsPassword)
{
    const QString dir = tempDir("pdflocked");
    const QString plain = writePdf(dir, "plain.pdf", 0, "Ann");
    const QString locked = dir + "/locked.pdf";
    QProcess qpdf;
    // The arguments are the user password, the owner password and the key length in bits. The qpdf
    // tool must be on the path; if it cannot start, waitForFinished returns false and the test
    // fails here.
    qpdf.start("qpdf", { "--encrypt", "user", "owner", "256", "--", plain, locked });
    ASSERT_TRUE(qpdf.waitForFinished(30000) && qpdf.exitCode() == 0) << "qpdf made no locked copy";
    EXPECT_TRUE(BookInfoLoader::calcPdfInfo(job(locked), {}).isEmpty()) << "no password: no blank cover";
    EXPECT_TRUE(BookInfoLoader::calcPdfInfo(job(locked), "wrong").isEmpty()) << "a wrong one neither";
    EXPECT_FALSE(BookInfoLoader::calcPdfInfo(job(locked), "user").value("image").value<QImage>().isNull())
        << "the right one opens it";
}

TEST(BookInfo, EpubTitleAuthorAndCoverOrFirstPageFromThePackage)
{
    const QString dir = tempDir("epub");
    struct Case
    {
        QByteArray coverItem; // the manifest's cover item, replacing the book's own
        QString expected; // from the unpacked folder; "" for none
        const char *why;
    };
    // An href counts from the package's folder, OEBPS. One ".." reaches the unpacked folder and
    // the next leaves it, so the last case points outside the book. That falls back to the first
    // page, while the undecodable href gives no cover at all.
    const Case cases[] = {
        { "", "OEBPS/cover.xhtml", "the package's own cover" },
        { "<item id=\"cover\" href=\"my%20cover.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "OEBPS/my cover.xhtml", "escapes undone" },
        { "<item id=\"cover\" href=\"%FF.xhtml\" media-type=\"application/xhtml+xml\"/>", "",
            "escapes that are not UTF-8 give no cover" },
        { "<item id=\"cover\" href=\"../../../elsewhere.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "OEBPS/cover.xhtml", "a cover outside the book is none: the first page" },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        vltest::EpubBookSpec spec;
        spec.title = QString::fromUtf8("Title \xc3\xa9");
        spec.author = "Author";
        std::vector<vltest::ZipEntry> files = vltest::epubBookFiles(spec);
        // The replaced item takes the id "cover", so cover.xhtml is listed again as "front" and
        // the reading order is pointed at it. The first page thus stays cover.xhtml, which the
        // fallback case expects. Both replacements match the exact text from epubBookFiles; if
        // that text changes, they do nothing.
        for (vltest::ZipEntry &f : files)
            if (f.name == "OEBPS/content.opf" && !c.coverItem.isEmpty())
                f.data
                    .replace(
                        QByteArray(
                            "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>"),
                        c.coverItem
                            + "<item id=\"front\" href=\"cover.xhtml\" "
                              "media-type=\"application/xhtml+xml\"/>")
                    .replace("idref=\"cover\"", "idref=\"front\"");
        // A new file name per case, since the cache folder is named after the book's file and a
        // shared name would mix the cases' unpacked files.
        const QString book = dir + QString("/b%1.epub").arg(n++);
        vltest::writeEpubZip(book, files);
        const QString unpacked = EpubCache::folder() + "/" + EpubCache::folderNameFor(book);
        const QVariantMap result = BookInfoLoader::calcEpubInfo(job(book));
        EXPECT_EQ(result.value("cover"), c.expected.isEmpty() ? QString() : unpacked + "/" + c.expected);
        EXPECT_EQ(result.value("folder"), unpacked) << "the folder its pages are served from";
        EXPECT_EQ(result.value("title"), spec.title);
        EXPECT_EQ(result.value("author"), "Author");
        // No case names this chapter as cover or first page, so finding it shows that more than
        // the cover was unpacked.
        EXPECT_TRUE(QFileInfo(unpacked + "/OEBPS/chapter1.xhtml").isFile())
            << "unpacked into the cache folder";
    }
}

TEST(BookInfo, EpubWithoutContainerOrWithALongNameInItsCacheFolder)
{
    const QString dir = tempDir("epubbad");
    const QString noContainer = dir + "/n.epub";
    writeZip(noContainer, { { "OEBPS/p1.xhtml", "<html/>" } });
    EXPECT_TRUE(BookInfoLoader::calcEpubInfo(job(noContainer)).isEmpty())
        << "no META-INF/container.xml, no cover";
    const QString noNcx = dir + "/x.epub";
    // The container is there but names no package file, so this fails one step later than the book
    // above.
    writeZip(noNcx, { { "META-INF/container.xml", "<container/>" } });
    EXPECT_TRUE(BookInfoLoader::calcEpubInfo(job(noNcx)).isEmpty()) << "a package that does not open";

    const QString longName = QString(247, 'l') + ".epub"; // 252 characters
    const QString book = dir + "/" + longName;
    vltest::writeEpubZip(book, vltest::epubBookFiles({}));
    EXPECT_FALSE(BookInfoLoader::calcEpubInfo(job(book)).isEmpty());
    // The folder name is the file name plus ".2", cut to 250 characters. Here 252 + 2 = 254 loses
    // four, leaving the 247 letters and ".ep".
    const QString folderName = (longName + ".2").left(250);
    EXPECT_EQ(EpubCache::folderNameFor(book), folderName);
    EXPECT_TRUE(QFileInfo(EpubCache::folder() + "/" + folderName + "/META-INF/container.xml").isFile());
}

// The hooks record the order of events: the mark is set with the md5 before a book and cleared
// with a null string after it. Cancelling while the first book is marked still lets that book
// finish, deliver its cover and clear its mark.
TEST(BookInfo, MarkSurroundsEachBookAndCancellingBetweenBooksLeavesItClear)
{
    const QString dir = tempDir("marks");
    const QVariantList jobs { job(writePdf(dir, "1.pdf", 0, "a"), QString(64, '1')),
        job(writePdf(dir, "2.pdf", 0, "b"), QString(64, '2')) };
    QStringList marks;
    QString mark;
    int covers = 0;
    bool finished = false;
    // Declared before the hooks because one of them calls cancel through it; it is filled in
    // before start, so the pointer is set by the time a hook runs. Being declared after the
    // recorded values, it is also destroyed before them.
    std::unique_ptr<BookInfoLoader> loader;
    BookInfoLoader::Hooks hooks;
    hooks.setBookOpening = [&](const QString &md5) {
        // The covers are made on the loader's thread, but the mark must change on the main thread.
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        mark = md5;
        marks << (md5.isNull() ? QStringLiteral("-") : md5.left(1));
        if (!md5.isNull())
            loader->cancel(); // between the first and the second book
    };
    hooks.loadPdfInfo = [&](const QVariantMap &) { ++covers; };
    hooks.finished = [&] { finished = true; };
    loader = std::make_unique<BookInfoLoader>(jobs, QVariantMap(), hooks);
    loader->start();
    // The main thread has to keep handling events here, or the hooks that run on it would not be
    // called and the wait would not end.
    pumpUntil([&] { return finished; });
    EXPECT_EQ(marks, QStringList({ "1", "-" })) << "the second book never started";
    EXPECT_TRUE(mark.isNull());
    EXPECT_EQ(covers, 1);
}
