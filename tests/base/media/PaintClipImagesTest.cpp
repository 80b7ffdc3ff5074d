// Paints composed over their PDF page clip, and the clip cache.
#include "MediaTestSupport.h"

#include "base/MD5Additions.h"
#include "base/MediaCacheFile.h"
#include "base/media/MediaImages.h"
#include "base/media/PaintClipImages.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRectF>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>

using namespace mediatest;

namespace {

// 32 hex digits, the form of an MD5. Only the first eight appear in the clip file names expected
// below.
const QString kBook = QStringLiteral("0123456789abcdef0123456789abcdef");

TEST(PaintClipPaddedSize, AddsATenthAroundWithAtLeast25PixelsAboveAndBelow)
{
    struct Case
    {
        double w, h;
        QSizeF padded;
        const char *why;
    };
    // The width grows by a fifth. The height grows by a fifth or by 50, whichever is more: 100
    // would gain 20 and so gets 50, 400 gains 80, and 300 gains 60. The two rules meet at a height
    // of 250.
    const Case cases[] = {
        { 100, 100, { 120, 150 }, "small paint: vertical margin floors at 50" },
        { 500, 400, { 600, 480 }, "large paint: a fifth of the height" },
        { 10, 300, { 12, 360 }, "narrow paint keeps the width ratio" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QSizeF s = PaintClipPaddedSize(c.w, c.h);
        EXPECT_NEAR(s.width(), c.padded.width(), 1e-3);
        EXPECT_NEAR(s.height(), c.padded.height(), 1e-3);
    }
}

// Builds a note as the clip functions take it: pdf_rect is in page points, while size is the
// paint's size in pixels before the margin is added.
QVariantMap paintItem(const QString &paint, QRectF rect, int page, QSizeF size)
{
    return { { QStringLiteral("type"), QStringLiteral("PaintNote") }, { QStringLiteral("paint"), paint },
        { QStringLiteral("pdf_rect"), rect }, { QStringLiteral("pdf_page"), page },
        { QStringLiteral("size"), size } };
}

TEST(PaintClipCachePath, NamesTheClipByBookPaintTruncatedRectAndPage)
{
    const QString paint = QString(32, u'e');
    struct Case
    {
        QString book;
        QVariantMap item;
        QString name;
        const char *why;
    };
    // The rectangle is cut toward zero, so -3.7 becomes -3 where rounding down would give -4.
    // Missing fields count as 0. Book and paint keys end up in a file name, so one that holds a
    // path gives an empty result instead of a cache path.
    const Case cases[] = {
        { kBook, paintItem(paint, QRectF(10.9, -3.7, 100.2, 50.99), 7, { 1, 1 }),
            QStringLiteral("01234567") + paint + QStringLiteral("_10_-3_100_50_7.12.png"),
            "truncation toward zero" },
        { kBook + kBook, paintItem(paint, QRectF(1, 2, 3, 4), 1, { 1, 1 }),
            QStringLiteral("01234567") + paint + QStringLiteral("_1_2_3_4_1.12.png"), "long book identity" },
        { kBook, { { QStringLiteral("paint"), paint } },
            QStringLiteral("01234567") + paint + QStringLiteral("_0_0_0_0_0.12.png"),
            "no rectangle, no page" },
        { QStringLiteral("../../x"), paintItem(paint, {}, 1, {}), QString(), "book md5 with a path" },
        { kBook, paintItem(QStringLiteral("/etc/passwd"), {}, 1, {}), QString(), "paint key with a path" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = PaintClipCachePath(c.item, c.book);
        EXPECT_EQ(path.isEmpty() ? QString() : QFileInfo(path).fileName(), c.name);
        if (!path.isEmpty()) {
            // Comparing the parent folder as well as the name shows that the file sits directly in
            // the cache folder, not in one above or below it.
            EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(MediaCacheFile::folder()).absoluteFilePath());
        }
    }
}

class PaintClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(MediaCacheFile::folder()).removeRecursively();
        m_folder = QString::fromStdString(vltest::makeTempDir("clip"));
        // The book table gives a path to a real file, so a clip can be rendered from an actual
        // page; the tests count these lookups in bookReads.
        m_src.books.insert(kBook, writeTestPdf(m_folder));
        // The paint: transparent but for a yellow top half and a magenta bottom half in its middle
        // column, so the page shows through around it.
        QImage paint(100, 100, QImage::Format_ARGB32);
        paint.fill(Qt::transparent);
        paint.setPixelColor(50, 10, Qt::yellow);
        // Columns 45 to 54 are opaque, yellow in rows 0 to 49 and magenta below. The two colours
        // tell top from bottom, so a paint drawn upside down is noticed.
        for (int y = 0; y < 100; ++y)
            for (int x = 45; x < 55; ++x)
                paint.setPixelColor(x, y, y < 50 ? QColor(Qt::yellow) : QColor(Qt::magenta));
        const QByteArray png = pngOf(paint);
        m_paint = DataMD5Hex(png);
        m_src.media.insert(m_paint, png);
        // 200 x 200 points shown at 100 x 100 pixels make the half scale that the positions in the
        // tests below rest on.
        m_item = paintItem(m_paint, QRectF(100, 100, 200, 200), 1, { 100, 100 });
    }

    FakeSources m_src;
    QString m_folder;
    QString m_paint;
    QVariantMap m_item;
};

// The clip of R = (100,100,200,200) at 100 x 100 covers R' = (80,50,240,300) at half scale; the
// paint sits at canvas (10,25)-(110,125).
TEST_F(PaintClipTest, ClipMatchesMutoolOfTheSamePageRegion)
{
    // The comparison needs an outside renderer, so the test is skipped where mutool is not
    // installed.
    const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (mutool.isEmpty())
        GTEST_SKIP() << "mutool is not installed";
    const QImage clip = LoadPaintClipImage(m_item, kBook);
    ASSERT_EQ(clip.size(), QSize(120, 150));
    const QString out = m_folder + QStringLiteral("/ref.png");
    // PDF has 72 points to the inch, so 36 dpi draws at half scale like the clip, and the 400
    // point page becomes 200 pixels wide and high.
    ASSERT_EQ(QProcess::execute(mutool,
                  { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("36"),
                      QStringLiteral("-o"), out, m_src.books.value(kBook), QStringLiteral("1") }),
        0);
    QImage ref;
    ASSERT_TRUE(ref.load(out));
    ASSERT_EQ(ref.size(), QSize(200, 200));
    // Canvas (x, y) shows page device pixel (40 + x, 25 + y) at 36 dpi.
    double total = 0;
    int count = 0;
    // The offsets come from R' at half scale. Its left side at 80 points is pixel 40. PDF counts
    // upwards, so its top at 50 + 300 = 350 lies 50 points below the page top, which is pixel 25.
    for (int y = 0; y < clip.height(); ++y) {
        for (int x = 0; x < clip.width(); ++x) {
            // The paint covers columns 10 to 109 and rows 25 to 124. Two more pixels are left out
            // on each side, so that blending at its border does not count against the page.
            if (x >= 8 && x < 112 && y >= 23 && y < 127)
                continue; // under the paint
            const QColor a = clip.pixelColor(x, y);
            const QColor b = ref.pixelColor(40 + x, 25 + y);
            // The three channel differences are added up, so the limit of 6 on the mean allows
            // about two levels per channel. This leaves room for small differences along edges
            // without accepting a shifted page.
            total += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                + std::abs(a.blue() - b.blue());
            ++count;
        }
    }
    EXPECT_LT(total / count, 6.0) << "mean channel difference per pixel";
    // The page shows through the paint's transparent part.
    EXPECT_EQ(clip.pixelColor(20, 120).rgb(), ref.pixelColor(60, 145).rgb());
}

TEST_F(PaintClipTest, PaintIsDrawnUprightIntoItsRectangle)
{
    const QImage clip = LoadPaintClipImage(m_item, kBook);
    ASSERT_EQ(clip.size(), QSize(120, 150));
    // The paint starts at canvas (10,25) and is not scaled, so (60,35) is its pixel (50,10) in the
    // yellow half and (60,115) is (50,90) in the magenta half. Canvas (2,2) is page pixel (42,27),
    // above the red square and left of the blue one.
    EXPECT_EQ(clip.pixelColor(60, 35).rgb(), QColor(Qt::yellow).rgb()) << "top of the paint at the top";
    EXPECT_EQ(clip.pixelColor(60, 115).rgb(), QColor(Qt::magenta).rgb());
    EXPECT_EQ(clip.pixelColor(2, 2).rgb(), QColor(Qt::white).rgb()) << "page background beyond the content";
}

TEST_F(PaintClipTest, SecondLoadReadsTheCacheAndACorruptCacheIsRenderedAgain)
{
    const QImage first = LoadPaintClipImage(m_item, kBook);
    ASSERT_FALSE(first.isNull());
    const QString path = PaintClipCachePath(m_item, kBook);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(m_src.bookReads, 1);
    // Both images are brought to one format first, because a picture read back from PNG can have
    // another pixel format than the one just composed, and QImage compares formats too.
    EXPECT_EQ(LoadPaintClipImage(m_item, kBook).convertToFormat(QImage::Format_ARGB32),
        first.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(m_src.bookReads, 1) << "the cached clip needs neither book nor page";

    // Opening for writing empties the file, so the cache now holds just these four bytes. The next
    // load has to fail at decoding them, look the book up once more and put a good file in their
    // place.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("junk");
    f.close();
    EXPECT_EQ(LoadPaintClipImage(m_item, kBook).size(), QSize(120, 150));
    EXPECT_EQ(m_src.bookReads, 2);
    EXPECT_FALSE(ReadImagePNG(path).isNull()) << "rewritten";
}

TEST_F(PaintClipTest, WholeCompositionNeverRendersAPage)
{
    // A note that names a stored picture under paintPdfAll gets its clip from that picture. At 60
    // x 75 it is half the padded size in both directions and is scaled up to 120 x 150 without
    // looking up the book.
    const QByteArray whole = pngOf(twoBands(60, 75, Qt::cyan, Qt::cyan));
    m_src.media.insert(DataMD5Hex(whole), whole);
    QVariantMap item = m_item;
    item.insert(QStringLiteral("paintPdfAll"), DataMD5Hex(whole));
    const QImage clip = LoadPaintClipImage(item, kBook);
    EXPECT_EQ(clip.size(), QSize(120, 150));
    EXPECT_EQ(m_src.bookReads, 0);
}

TEST_F(PaintClipTest, UnknownBookOrMissingFileBehaveAsDocumented)
{
    // The two failures differ. A book without a record gives no image, while a record whose file
    // is gone still gives the paint on white. That second clip must stay out of the cache, or it
    // would be served even after the file had come back.
    EXPECT_TRUE(LoadPaintClipImage(m_item, QString(32, u'9')).isNull()) << "no book record";
    m_src.books.insert(QString(32, u'8'), m_folder + QStringLiteral("/gone.pdf"));
    const QImage noPage = LoadPaintClipImage(m_item, QString(32, u'8'));
    EXPECT_EQ(noPage.size(), QSize(120, 150)) << "the paint over white when the file cannot be opened";
    EXPECT_FALSE(QFileInfo::exists(PaintClipCachePath(m_item, QString(32, u'8'))))
        << "an incomplete clip is not cached";
}

} // namespace
