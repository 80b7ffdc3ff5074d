// Page paints: a drawing layer's picture over two pages cut back into each page's paint, merged with
// what the page had and trimmed, and the paints composed into the layer again, at zooms 1 and 2.5.
// The layer is 600 x 800 points; pages of 600 x 800 PDF points lie one under the other with the
// border between pages 1 and 2 at the layer's y 400. Strokes are drawn with QPainter, as the
// drawing view leaves them in its picture.
#include "drawing/PagePaints.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr QSizeF kLayer(600, 800);
constexpr double kPageW = 600, kPageH = 800;
constexpr double kBorder = 400;

struct Geometry
{
    double zoom;

    double pageTop(int page) const { return kBorder - (2 - page) * kPageH * zoom; }
    // A layer point in PDF points of the page.
    QPointF toPdf(int page, QPointF p) const
    {
        return QPointF(p.x() / zoom, kPageH - (p.y() - pageTop(page)) / zoom);
    }
    QRectF toPdf(int page, const QRectF &r) const
    {
        return QRectF(toPdf(page, r.topLeft()), toPdf(page, r.bottomRight())).normalized();
    }
    HighlightObject object(int page) const
    {
        HighlightObject o;
        o.pdfPageNo = page;
        o.pdfPaintRect = toPdf(page, QRectF(QPointF(), kLayer));
        o.pageClipRect = QRectF(0, pageTop(page), kPageW * zoom, kPageH * zoom);
        return o;
    }
};

QImage blankLayer()
{
    QImage image(kLayer.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A 4-point wide square-capped line, exactly covering its rectangle.
void line(QImage &image, const QRectF &covered)
{
    QPainter p(&image);
    p.fillRect(covered, Qt::black);
}

QRectF rectOf(const HighlightObject &o)
{
    return o.paintNote.value(PagePaints::kPdfRect).toRectF();
}

void expectRect(const QRectF &actual, const QRectF &expected, double tolerance)
{
    EXPECT_NEAR(actual.left(), expected.left(), tolerance);
    EXPECT_NEAR(actual.right(), expected.right(), tolerance);
    EXPECT_NEAR(actual.top(), expected.top(), tolerance);
    EXPECT_NEAR(actual.bottom(), expected.bottom(), tolerance);
}

const PaintFrame kFrame = PaintFrame::ofPdf(nullptr, 1);

class PagePaintsTest : public testing::TestWithParam<double>
{
};

TEST_P(PagePaintsTest, AStrokeFromOnePageOntoTheNextGivesTwoPaintsEachClippedToItsPage)
{
    const Geometry g { GetParam() };
    QList<HighlightObject> pages { g.object(1), g.object(2) };
    QImage layer = blankLayer();
    const QRectF stroke(298, 300, 4, 200); // crosses the border at y 400
    line(layer, stroke);
    PagePaints::cutIntoPages(layer, kLayer, pages, kFrame);
    const double px = 1 / g.zoom; // a layer pixel in PDF points
    expectRect(rectOf(pages[0]), g.toPdf(1, QRectF(298, 300, 4, 100)), px);
    expectRect(rectOf(pages[1]), g.toPdf(2, QRectF(298, 400, 4, 100)), px);
    EXPECT_NEAR(rectOf(pages[0]).top(), 0, px) << "page 1's paint ends at its foot";
    EXPECT_NEAR(rectOf(pages[1]).bottom(), kPageH, px) << "page 2's paint starts at its head";
    for (const HighlightObject &o : pages)
        EXPECT_EQ(o.paintNote.value(PagePaints::kPdfPage).toInt(), o.pdfPageNo);
}

TEST_P(PagePaintsTest, ErasingAPageRemovesItsPaintAloneAndAPageOutsideTheLayerKeepsItsPaint)
{
    const Geometry g { GetParam() };
    QList<HighlightObject> pages { g.object(1), g.object(2), g.object(3) };
    QImage drawn = blankLayer();
    line(drawn, QRectF(100, 200, 100, 4));
    line(drawn, QRectF(100, 600, 100, 4));
    PagePaints::cutIntoPages(drawn, kLayer, pages, kFrame);
    pages[2].paintNote = PagePaints::paint(blankLayer(), QRectF(10, 10, 50, 50), 3); // off the layer
    const QVariantMap third = pages[2].paintNote;
    ASSERT_FALSE(pages[0].paintNote.isEmpty());
    ASSERT_FALSE(pages[1].paintNote.isEmpty());

    // Loaded again, page 2's stroke erased.
    QImage loaded = PagePaints::composeLayer(pages, kLayer, kFrame);
    ASSERT_FALSE(loaded.isNull());
    {
        QPainter p(&loaded);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRectF(0, 500, 600, 300), Qt::transparent);
    }
    PagePaints::cutIntoPages(loaded, kLayer, pages, kFrame);
    EXPECT_FALSE(pages[0].paintNote.isEmpty()) << "page 1 keeps its stroke";
    expectRect(rectOf(pages[0]), g.toPdf(1, QRectF(100, 200, 100, 4)), 1 / g.zoom);
    EXPECT_TRUE(pages[1].paintNote.isEmpty()) << "page 2 has no drawing left";
    EXPECT_EQ(pages[2].paintNote, third) << "a page wholly outside the layer is left as it was";
}

TEST_P(PagePaintsTest, ASecondStrokeBesideAnEarlierOneGivesOnePaintCoveringBothExactly)
{
    const Geometry g { GetParam() };
    QList<HighlightObject> pages { g.object(1), g.object(2) };
    QImage first = blankLayer();
    line(first, QRectF(100, 100, 100, 4));
    PagePaints::cutIntoPages(first, kLayer, pages, kFrame);
    QImage second = PagePaints::composeLayer(pages, kLayer, kFrame);
    line(second, QRectF(300, 250, 4, 100));
    PagePaints::cutIntoPages(second, kLayer, pages, kFrame);
    expectRect(rectOf(pages[0]), g.toPdf(1, QRectF(100, 100, 204, 250)), 1 / g.zoom);
    EXPECT_TRUE(pages[1].paintNote.isEmpty());
}

TEST_P(PagePaintsTest, ALargeDrawingAtHighZoomStaysWithin921600SquarePointsWithItsAspect)
{
    const Geometry g { GetParam() * 4 };
    QList<HighlightObject> pages { g.object(1), g.object(2) };
    // An earlier drawing at the page's far corner, out of view: the merge spans nearly the whole
    // page at the zoom of the new strokes.
    QImage earlier(20, 20, QImage::Format_ARGB32_Premultiplied);
    earlier.fill(Qt::black);
    const QRectF far(550, 700, 20, 20);
    pages[0].paintNote = PagePaints::paint(earlier, far, 1);
    QImage layer = blankLayer();
    line(layer, QRectF(100, 100, 400, 4));
    PagePaints::cutIntoPages(layer, kLayer, pages, kFrame);
    const QImage image = pages[0].paintNote.value(PagePaints::kUiImage).value<QImage>();
    ASSERT_FALSE(image.isNull());
    const QSizeF points = QSizeF(image.size()) / image.devicePixelRatio();
    EXPECT_LE(points.width() * points.height(), 921600.0 * 1.01);
    EXPECT_GT(points.width() * points.height(), 921600.0 * 0.5) << "scaled down to the cap, not below";
    const QRectF rect = rectOf(pages[0]);
    EXPECT_NEAR(points.width() / points.height(), rect.width() / rect.height(), 0.02) << "the aspect kept";
    EXPECT_TRUE(rect.adjusted(-1, -1, 1, 1).contains(far)) << "the earlier drawing kept";
}

TEST_P(PagePaintsTest, PaintsComposeIntoTheLayerWhereTheyWereDrawn)
{
    const Geometry g { GetParam() };
    QList<HighlightObject> pages { g.object(1), g.object(2) };
    QImage layer = blankLayer();
    line(layer, QRectF(50, 150, 200, 4));
    line(layer, QRectF(350, 700, 4, 60));
    PagePaints::cutIntoPages(layer, kLayer, pages, kFrame);
    const QImage composed = PagePaints::composeLayer(pages, kLayer, kFrame);
    ASSERT_FALSE(composed.isNull());
    int differ = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 600; ++x)
            differ += (qAlpha(layer.pixel(x, y)) > 127) != (qAlpha(composed.pixel(x, y)) > 127);
    EXPECT_LT(differ, 20) << "the strokes come back in place";
}

INSTANTIATE_TEST_SUITE_P(Zooms, PagePaintsTest, testing::Values(1.0, 2.5));

TEST(PagePaintsTrim, ADrawingWithNoDrawnPixelIsNone)
{
    EXPECT_TRUE(
        PagePaints::trimImage(PagePaints::paint(blankLayer(), QRectF(0, 0, 600, 800), 1), kFrame).isEmpty());
    EXPECT_TRUE(
        PagePaints::combineImage({}, PagePaints::paint(blankLayer(), QRectF(0, 0, 600, 800), 1), kFrame)
            .isEmpty());
}

} // namespace
