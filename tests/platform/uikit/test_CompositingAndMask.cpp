// A view's multiply compositing (whether it paints through its backing image or straight into the
// window's painter) and clipping to a mask image through a layer image.
#include "platform/uikit/GraphicsContext.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Fills `rects` in `colour`; paints directly when asked (as tiled and oversized views do).
class Marks : public View
{
public:
    // The same drawRect serves both ways of painting, so a difference between them in the result
    // comes from the rendering and not from what was drawn.
    Marks(const QRectF &frame, bool direct, QList<QRectF> rects, QColor colour)
        : View(frame)
        , m_rects(std::move(rects))
        , m_colour(colour)
    {
        // The rectangles need not cover the whole view, so what lies behind must show through the
        // rest.
        setOpaque(false);
        setDrawsWithoutBackingImage(direct);
    }
    void drawRect(QPainter &p, const QRectF &) override
    {
        for (const QRectF &r : m_rects)
            p.fillRect(r, m_colour);
    }

private:
    QList<QRectF> m_rects;
    QColor m_colour;
};

// The largest difference over red, green and blue, with alpha left out. For (100, 50, 25) and
// (102, 49, 25) it is 2.
int channelDistance(const QColor &a, const QColor &b)
{
    return std::max(
        { std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

} // namespace

TEST(Compositing, MultiplyHoldsForBackingImagesAndDirectPainting)
{
    const QColor backdrop(200, 100, 50);
    // Alpha 128 is about one half, so two fills leave 0.5 x 0.5 = 0.25 uncovered, which is alpha
    // 0.75. Multiplying by grey 0.5 at that alpha gives 0.25 + 0.75 x 0.5 = 0.625, and 200 x 0.625
    // = 125.
    const QColor halfGrey(128, 128, 128, 128);
    struct Case
    {
        const char *why;
        bool direct;
        Layer::CompositingFilter filter;
        QColor colour;
        bool overlap; // a second fill over the first at the sample point
        QColor expected; // at the sample point
    } cases[] = {
        { "backing image, multiplied: grey 128 halves the backdrop", false,
            Layer::CompositingFilter::Multiply, QColor(128, 128, 128), false, QColor(100, 50, 25) },
        { "direct painting, multiplied the same", true, Layer::CompositingFilter::Multiply,
            QColor(128, 128, 128), false, QColor(100, 50, 25) },
        { "no filter: the fill covers the backdrop", true, Layer::CompositingFilter::None,
            QColor(128, 128, 128), false, QColor(128, 128, 128) },
        { "white multiplied leaves the backdrop as it is", true, Layer::CompositingFilter::Multiply,
            Qt::white, false, backdrop },
        // Two half-transparent grey fills compose to grey at alpha 0.75 first; multiplying each fill
        // on its own would darken the backdrop more (factor 0.5625 instead of 0.625).
        { "direct: overlapping marks compose before they multiply", true, Layer::CompositingFilter::Multiply,
            halfGrey, true, QColor(125, 63, 31) },
        { "backing image: overlapping marks compose before they multiply", false,
            Layer::CompositingFilter::Multiply, halfGrey, true, QColor(125, 63, 31) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto root = std::make_shared<View>(QRectF(0, 0, 60, 40));
        root->setBackgroundColor(backdrop);
        // The view starts at x 5, so the sample at x 25 is 20 in the view's own coordinates. That
        // lies in this rectangle and also in the second one, which starts at 10.
        QList<QRectF> rects { QRectF(0, 0, 40, 40) };
        if (c.overlap)
            rects << QRectF(10, 0, 40, 40);
        auto marks = std::make_shared<Marks>(QRectF(5, 0, 50, 40), c.direct, rects, c.colour);
        marks->layer()->setCompositingFilter(c.filter);
        root->addSubview(marks);
        const QImage image = ViewRenderer(1).renderToImage(*root, 1);
        // A difference of 2 allows for rounding when half-transparent colours are composed and
        // multiplied in eight bits per channel.
        EXPECT_LE(channelDistance(image.pixelColor(25, 20), c.expected), 2)
            << qPrintable(image.pixelColor(25, 20).name());
        // The view ends at x 55, so nothing was painted here and the colour has to match exactly.
        EXPECT_EQ(image.pixelColor(58, 20), backdrop) << "outside the marks nothing changes";
    }
}

TEST(Compositing, MultipliedViewKeepsItsSubviewsNormal)
{
    auto root = std::make_shared<View>(QRectF(0, 0, 40, 40));
    root->setBackgroundColor(QColor(200, 100, 50));
    // Without rectangles the multiplied view paints nothing itself, so the sampled colour can only
    // come from the child or the backdrop.
    auto marks = std::make_shared<Marks>(QRectF(0, 0, 40, 40), false, QList<QRectF> {}, Qt::black);
    marks->layer()->setCompositingFilter(Layer::CompositingFilter::Multiply);
    auto child = std::make_shared<View>(QRectF(0, 0, 10, 10));
    child->setBackgroundColor(QColor(128, 128, 128));
    marks->addSubview(child);
    root->addSubview(marks);
    const QImage image = ViewRenderer(1).renderToImage(*root, 1);
    // If the parent's filter reached the child, the grey would halve the backdrop to about (100,
    // 50, 25).
    EXPECT_EQ(image.pixelColor(5, 5), QColor(128, 128, 128));
}

TEST(MaskClip, DrawingShowsOnlyWhereTheMaskCovers)
{
    // A 2 x 1 mask: left pixel covers, right pixel hides; stretched over the rectangle.
    QImage alphaMask(2, 1, QImage::Format_ARGB32);
    // The covering pixel is black and the hiding one white, the reverse of what a grey-level mask
    // would use, so reading the colour instead of the alpha would swap the two halves. The format
    // is not premultiplied, so the white survives at alpha 0.
    alphaMask.setPixelColor(0, 0, QColor(0, 0, 0, 255));
    alphaMask.setPixelColor(1, 0, QColor(255, 255, 255, 0));
    QImage greyMask(2, 1, QImage::Format_RGB32);
    // This format has no alpha channel, so only the grey level can decide: white covers and black
    // hides.
    greyMask.setPixelColor(0, 0, Qt::white);
    greyMask.setPixelColor(1, 0, Qt::black);
    struct Case
    {
        const char *why;
        QImage mask;
        qreal dpr;
        QPointF offset; // painter translation
    } cases[] = {
        { "a mask with alpha clips by its alpha, not its colour", alphaMask, 1, {} },
        { "an opaque mask clips by its grey level", greyMask, 1, {} },
        { "a translated painter on a 2x image", greyMask, 2, QPointF(10, 5) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The target is larger than the rectangle even when translated. At 2x it is 280 x 160
        // pixels, and the sample at (110, 25) with the offset falls on pixel (240, 60).
        QImage target((QSizeF(140, 80) * c.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(c.dpr);
        target.fill(Qt::white);
        {
            // The painter has a block of its own so that it has finished with the target before
            // pixels are read from it.
            QPainter p(&target);
            p.translate(c.offset);
            GraphicsContext::drawClippedToMask(p, QRectF(0, 0, 100, 50), c.mask, [](QPainter &lp) {
                EXPECT_EQ(GraphicsContext::current(), &lp) << "the layer painter is current while drawing";
                // The fill reaches past the rectangle on all sides, so anything left white outside
                // was kept so by the clipping and not by the drawing.
                lp.fillRect(QRectF(-20, -20, 200, 200), Qt::red);
            });
        }
        // Turns a point in the painter's coordinates into a pixel: in the third case (90, 25)
        // becomes ((90 + 10) x 2, (25 + 5) x 2) = (200, 60). The samples at 10 and 90 stay well
        // away from the middle, where a stretched mask may blend.
        const auto at = [&](qreal x, qreal y) {
            return target.pixelColor(
                QPoint(int((x + c.offset.x()) * c.dpr), int((y + c.offset.y()) * c.dpr)));
        };
        EXPECT_EQ(at(10, 25), QColor(Qt::red)) << "inside the covering half";
        EXPECT_EQ(at(90, 25), QColor(Qt::white)) << "inside the hiding half";
        EXPECT_EQ(at(110, 25).rgb(), QColor(Qt::white).rgb()) << "outside the rectangle";
        EXPECT_EQ(at(10, 55).rgb(), QColor(Qt::white).rgb()) << "below the rectangle";
    }
}

TEST(MaskClip, NullMaskOrEmptyRectangleDrawsNothing)
{
    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QImage mask(1, 1, QImage::Format_RGB32);
    mask.fill(Qt::white);
    int calls = 0;
    QPainter p(&target);
    // Each call has just one reason to draw nothing: here the mask is null and the rectangle good,
    // in the next the mask is good and the rectangle has no width.
    GraphicsContext::drawClippedToMask(p, QRectF(0, 0, 10, 10), QImage(), [&](QPainter &) { ++calls; });
    GraphicsContext::drawClippedToMask(p, QRectF(0, 0, 0, 10), mask, [&](QPainter &) { ++calls; });
    p.end();
    // The drawing function must not be called at all, so a caller cannot count on its side effects
    // when the mask or the rectangle is empty.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white));
}
