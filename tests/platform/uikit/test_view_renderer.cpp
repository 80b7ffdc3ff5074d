// Painting the view tree into an image: layer look, clipping, scrolling, transforms, group
// opacity, the upper plane, and the backing image of drawRect.
#include "platform/uikit/Layer.h"
#include "platform/uikit/ShadowCache.h"
#include "platform/uikit/ShapeLayer.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Paints small view trees into images and compares single pixels with known colors, and also
// checks how much work a paint takes and which regions are marked as damaged. The pixel tests
// build a window, attach colored boxes, run a ViewRenderer over the whole window, a region or one
// plane, and sample the result. CountingView records its drawRect calls, which shows when a
// backing image is reused. Damage tests first call takeDamage to discard what the setup caused,
// then make one change and take the damage again.
class CountingView : public View
{
public:
    using View::View;
    int draws = 0;
    QRectF lastRect;
    void drawRect(QPainter &p, const QRectF &rect) override
    {
        ++draws;
        lastRect = rect;
        p.fillRect(QRectF(0, 0, 5, 5), Qt::magenta); // top left of the bounds' coordinates
    }
};

QColor pixel(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y);
}

// The tolerance is per channel and absorbs the rounding of blending. Alpha counts too, so a
// transparent pixel does not pass for an opaque one of the same color.
bool near(const QColor &a, const QColor &b, int tol = 3)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol
        && std::abs(a.blue() - b.blue()) <= tol && std::abs(a.alpha() - b.alpha()) <= tol;
}

// The parent keeps the new view alive, so callers may drop the result. Each box is added last and
// so lies above the ones before it.
ViewPtr box(View &parent, const QRectF &frame, const QColor &c)
{
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(c);
    parent.addSubview(v);
    return v;
}

} // namespace

TEST(ViewRenderer, PixelsOfASmallTree)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 100, 100));
    window->setBackgroundColor(Qt::white);
    // Clipping parent scrolled by (10, 0): its child at x=10 shows at the parent's left edge.
    auto clip = box(*window, QRectF(0, 0, 40, 40), Qt::white);
    clip->setClipsToBounds(true);
    // The child spans x 10 to 70 in content coordinates, which shows as 0 to 60. Clipping cuts it
    // at 40, so the pixel at x = 45 stays white.
    clip->setBounds(QRectF(10, 0, 40, 40));
    box(*clip, QRectF(10, 0, 60, 20), Qt::red);
    // Group opacity: two overlapping opaque children faded as one.
    auto group = std::make_shared<View>(QRectF(50, 0, 50, 50));
    // The alpha is on the parent, so both children must be merged before fading. Blue at half
    // strength over white gives about (127, 127, 255), in the overlap as well; fading each child
    // by itself would make the overlap deeper.
    group->setAlpha(0.5);
    window->addSubview(group);
    box(*group, QRectF(0, 0, 30, 30), Qt::blue);
    box(*group, QRectF(10, 10, 30, 30), Qt::blue);
    // Rounded corners with clipping, and a border.
    auto round = box(*window, QRectF(0, 50, 40, 40), Qt::green);
    // The sampled pixel (1, 51) is 1 point in from both edges of this view. The corner arc has its
    // center 15 points in, about 19 away from that pixel, so the pixel lies outside the radius.
    round->layer()->setCornerRadius(15);
    round->setClipsToBounds(true);
    auto bordered = box(*window, QRectF(50, 60, 30, 30), Qt::white);
    // The border lies within the bounds: the leftmost column of the view, x = 50, is already
    // black.
    bordered->layer()->setBorderWidth(2);
    bordered->layer()->setBorderColor(Qt::black);
    // Hidden views paint nothing.
    box(*window, QRectF(85, 85, 15, 15), Qt::red)->setHidden(true);
    // A translated view and a shape sublayer.
    auto moved = box(*window, QRectF(0, 92, 8, 8), Qt::black);
    // The move by 90 shows the view at x 90 to 98, and nothing may be left at its frame's original
    // place, x 0 to 8.
    moved->setTransform(QTransform::fromTranslate(90, 0));
    auto shape = std::make_shared<ShapeLayer>();
    shape->setFrame(QRectF(0, 0, 30, 30));
    QPainterPath tri;
    // The path fills just the upper left 10x10 of a 30x30 layer, so (55, 65) is yellow while (75,
    // 85) still shows the view's white.
    tri.addRect(QRectF(0, 0, 10, 10));
    shape->setPath(tri);
    shape->setFillColor(Qt::yellow);
    bordered->layer()->addSublayer(shape);

    const QImage img = ViewRenderer().renderToImage(*window);
    struct Case
    {
        const char *why;
        QPoint at;
        QColor expected;
    } cases[] = {
        { "scrolled child starts at the parent's left edge", { 1, 5 }, Qt::red },
        { "clipping cuts the child at the parent's right edge", { 45, 5 }, Qt::white },
        { "below the child inside the parent", { 5, 30 }, Qt::white },
        { "group opacity: single layer at half strength", { 55, 5 }, QColor(127, 127, 255) },
        { "group opacity: overlap is not darker", { 65, 15 }, QColor(127, 127, 255) },
        { "rounded corner is cut away", { 1, 51 }, Qt::white },
        { "inside the rounded view", { 20, 70 }, Qt::green },
        { "border on the edge", { 50, 75 }, Qt::black },
        { "shape layer fill", { 55, 65 }, Qt::yellow },
        { "inside the border", { 75, 85 }, Qt::white },
        { "hidden view", { 87, 87 }, Qt::white },
        { "transform moved the view", { 94, 96 }, Qt::black },
        { "where the moved view was", { 4, 96 }, Qt::white },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(near(pixel(img, c.at.x(), c.at.y()), c.expected))
            << pixel(img, c.at.x(), c.at.y()).name(QColor::HexArgb).toStdString();
    }
}

TEST(ViewRenderer, LayerLookAndContentModes)
{
    // Each case paints one 40x20 view on white at (10, 10) in a 60x40 window.
    struct Case
    {
        const char *why;
        // Runs after the view is in its window. Some of these functions hold the images by
        // reference, so the images must outlive the table.
        std::function<void(View &)> setup;
        QPoint at;
        QColor expected;
    };
    QImage half(20, 20, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::red);
    // Left half blue, right half red.
    QImage halves(20, 10, QImage::Format_ARGB32_Premultiplied);
    halves.fill(Qt::blue);
    // The painter is a temporary and ends with this statement, so the image has no active painter
    // when it is used as contents.
    QPainter(&halves).fillRect(QRect(10, 0, 10, 10), Qt::red);
    auto dashed = [](View &v) {
        auto s = std::make_shared<ShapeLayer>();
        // The layer covers the view's bounds, so the line at y = 10 shows at y = 20 in the window,
        // where the dash cases sample.
        s->setFrame(v.bounds());
        QPainterPath line;
        line.moveTo(0, 10);
        line.lineTo(40, 10);
        s->setPath(line);
        s->setStrokeColor(Qt::black);
        s->setLineWidth(4);
        // The line starts at x = 10 in the window, so it is drawn from 10 to 20, blank to 30 and
        // drawn again to 40. If the pattern counted line widths, a dash would be 40 long and x =
        // 25 would be black.
        s->setLineDashPattern({ 10, 10 }); // points, not line widths
        v.layer()->addSublayer(s);
    };
    const std::vector<Case> cases = {
        { "dash on", dashed, { 15, 20 }, Qt::black },
        { "dash off after 10 points", dashed, { 25, 20 }, Qt::white },
        { "dash on again", dashed, { 35, 20 }, Qt::black },
        { "contents image stretched over the bounds", [&](View &v) { v.layer()->setContents(half); },
            { 45, 25 }, Qt::red },
        { "contents rectangle: only the chosen half, stretched over the bounds",
            [&](View &v) {
                v.layer()->setContents(halves);
                // The rectangle is in fractions of the image: this one picks the right, red half.
                // Without it the left part of the view, where x = 12 is sampled, would be blue.
                v.layer()->setContentsRect(QRectF(0.5, 0, 0.5, 1));
            },
            { 12, 15 }, Qt::red },
        { "contents rectangle on a free-standing layer",
            [&](View &v) {
                auto tile = std::make_shared<Layer>();
                tile->setAnchorPoint(QPointF(0, 0));
                tile->setFrame(v.bounds());
                tile->setContents(halves);
                // Picks the left, blue half. The sample at x = 48 is near the right edge, which
                // would be red if the whole image were stretched.
                tile->setContentsRect(QRectF(0, 0, 0.5, 1));
                v.layer()->addSublayer(tile);
            },
            { 48, 15 }, Qt::blue },
        { "an empty contents rectangle shows nothing",
            [&](View &v) {
                v.layer()->setContents(halves);
                // The rectangle lies wholly outside the image, whose fractions end at 1, so there
                // is nothing to draw.
                v.layer()->setContentsRect(QRectF(2, 2, 1, 1));
            },
            { 30, 20 }, Qt::white },
        { "shadow below the view",
            [](View &v) {
                v.setBackgroundColor(Qt::white);
                v.layer()->setShadowOpacity(1);
                // The view covers y 10 to 30 and its shadow 16 to 36, so a strip from 30 to 36
                // shows below it. With radius 0 the strip has a hard edge and full strength at y =
                // 33.
                v.layer()->setShadowOffset(QSizeF(0, 6));
                v.layer()->setShadowRadius(0);
            },
            { 20, 33 }, Qt::black },
        { "no shadow beside it",
            [](View &v) {
                v.layer()->setShadowOpacity(1);
                // With no radius the shadow does not spread, so a pixel 5 points left of the view
                // stays white.
                v.layer()->setShadowRadius(0);
            },
            { 5, 20 }, Qt::white },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets its own window and view, so the layer settings of one cannot leak into
        // the next.
        auto window = std::make_shared<Window>(QRectF(0, 0, 60, 40));
        window->setBackgroundColor(Qt::white);
        auto v = std::make_shared<View>(QRectF(10, 10, 40, 20));
        window->addSubview(v);
        c.setup(*v);
        const QImage img = ViewRenderer().renderToImage(*window);
        EXPECT_TRUE(near(img.pixelColor(c.at), c.expected)) << img.pixelColor(c.at).name().toStdString();
    }
    // The content is 10x10 and the bounds 40x20. Fit scales by the smaller ratio, 2, giving 20x20
    // centered at x = 10. Fill scales by the larger, 4, giving 40x40, which sticks out by 10 above
    // and below. The last three modes keep the size and only place it, as with Center at (40 - 10)
    // / 2 = 15 and (20 - 10) / 2 = 5.
    struct Mode
    {
        ContentMode mode;
        QRectF expected;
    } modes[] = {
        { ContentMode::ScaleToFill, { 0, 0, 40, 20 } },
        { ContentMode::ScaleAspectFit, { 10, 0, 20, 20 } },
        { ContentMode::ScaleAspectFill, { 0, -10, 40, 40 } },
        { ContentMode::Center, { 15, 5, 10, 10 } },
        { ContentMode::TopRight, { 30, 0, 10, 10 } },
        { ContentMode::Bottom, { 15, 10, 10, 10 } },
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(int(m.mode));
        EXPECT_EQ(View::rectForContentMode(m.mode, QSizeF(10, 10), QRectF(0, 0, 40, 20)), m.expected);
    }
}

TEST(ViewRenderer, BackingImageIsKeptUntilSetNeedsDisplay)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 50, 50));
    auto v = std::make_shared<CountingView>(QRectF(10, 10, 20, 20));
    v->setBounds(QRectF(-5, -5, 20, 20)); // draws in bounds coordinates: (0,0) shows at (15,15)
    window->addSubview(v);
    ViewRenderer r;
    QImage img = r.renderToImage(*window);
    EXPECT_EQ(v->draws, 1);
    EXPECT_TRUE(near(img.pixelColor(17, 17), Qt::magenta));
    // Neither the window nor the view has a background here, so a pixel that drawRect leaves alone
    // stays fully transparent.
    EXPECT_TRUE(near(img.pixelColor(12, 12), QColor(0, 0, 0, 0)));
    r.renderToImage(*window);
    EXPECT_EQ(v->draws, 1) << "second paint uses the backing image";
    // A partial request costs one more drawRect call, and the call receives just the requested
    // rectangle instead of the whole bounds.
    v->setNeedsDisplayInRect(QRectF(0, 0, 2, 2));
    r.renderToImage(*window);
    EXPECT_EQ(v->draws, 2);
    EXPECT_EQ(v->lastRect, QRectF(0, 0, 2, 2));
    v->setNeedsDisplay();
    r.renderToImage(*window);
    EXPECT_EQ(v->draws, 3);
    // The full rectangle is in the view's own coordinates, so it starts at (-5, -5) and not at 0.
    EXPECT_EQ(v->lastRect, v->bounds());
}

TEST(ViewRenderer, PlanesSplitTheTree)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 20, 10));
    box(*window, QRectF(0, 0, 10, 10), Qt::red);
    auto popover = box(*window, QRectF(10, 0, 10, 10), Qt::blue);
    popover->setPaintsAboveNativeWidgets(true);
    // Starts from a transparent image, so alpha 0 afterwards proves that a plane left the area
    // alone. The empty rectangle sets no limit: both boxes are painted across the two calls.
    auto paint = [&](ViewRenderer::Plane plane) {
        QImage img(20, 10, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        ViewRenderer().render(*window, p, QRectF(), plane);
        return img;
    };
    const QImage lower = paint(ViewRenderer::Plane::Lower), upper = paint(ViewRenderer::Plane::Upper);
    EXPECT_TRUE(near(lower.pixelColor(5, 5), Qt::red));
    EXPECT_EQ(lower.pixelColor(15, 5).alpha(), 0);
    EXPECT_EQ(upper.pixelColor(5, 5).alpha(), 0);
    EXPECT_TRUE(near(upper.pixelColor(15, 5), Qt::blue));
    EXPECT_EQ(window->upperPlaneViews(), QList<View *> { popover.get() });
}

TEST(ViewRenderer, DamageCoversOldAndNewPlaces)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 200, 200));
    auto v = box(*window, QRectF(0, 0, 10, 10), Qt::red);
    // Adding the box has already damaged the window. Emptying that here leaves only the damage of
    // the move.
    window->takeDamage();
    v->setCenter(QPointF(105, 105));
    const QRegion d = window->takeDamage();
    EXPECT_TRUE(d.contains(QRect(0, 0, 10, 10)));
    EXPECT_TRUE(d.contains(QRect(100, 100, 10, 10)));
    // The two places must stay separate rectangles. Their bounding box, 0 to 110 both ways, would
    // contain this point and repaint everything between.
    EXPECT_FALSE(d.contains(QPoint(50, 50)));
}

namespace {

// A layer drawing a red square over its lower right corner, half of it past its bounds.
class CornerSquareLayer : public Layer
{
public:
    void drawInContext(QPainter &p) override { p.fillRect(QRectF(30, 30, 20, 20), Qt::red); }
    // The margins are left, top, right and bottom. They must match what drawInContext paints past
    // the bounds: the square ends at 50 in a 40x40 view, so 10 to the right and 10 below.
    QMarginsF drawingOutsets() const override { return QMarginsF(0, 0, 10, 10); }
};

// Hands the layer to the base class as the view's own, so the drawing comes from that layer and
// not from a sublayer.
class CornerSquareView : public View
{
public:
    explicit CornerSquareView(const QRectF &frame)
        : View(frame, std::make_shared<CornerSquareLayer>())
    {
    }
};

} // namespace

TEST(ViewRenderer, DrawingReachingPastAViewIsPaintedAndDamagedThere)
{
    // The square over the lower right corner, as a mark's handle: a free-standing sublayer, or
    // drawn by the view's own layer.
    for (const bool own : { false, true }) {
        SCOPED_TRACE(own ? "drawn by the view's layer" : "a sublayer");
        auto window = std::make_shared<Window>(QRectF(0, 0, 200, 200));
        window->setBackgroundColor(Qt::white);
        ViewPtr v;
        if (own) {
            v = std::make_shared<CornerSquareView>(QRectF(50, 50, 40, 40));
            window->addSubview(v);
        } else {
            v = box(*window, QRectF(50, 50, 40, 40), Qt::transparent);
            auto corner = std::make_shared<Layer>();
            // The same square as CornerSquareLayer draws, so both variants put it at (80, 80) to
            // (100, 100) in the window and share the checks below.
            corner->setFrame(QRectF(30, 30, 20, 20));
            corner->setBackgroundColor(Qt::red);
            v->layer()->addSublayer(corner);
        }
        // Only the part past the bounds is repainted: the view is not left out of it.
        QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is read.
            QPainter p(&img);
            // The repainted area starts at 92, past the view's frame, which ends at 90. A renderer
            // that chose views by their frames alone would skip this one.
            ViewRenderer().render(*window, p, QRectF(92, 92, 6, 6));
        }
        EXPECT_TRUE(near(pixel(img, 95, 95), Qt::red)) << "the square past the corner";
        // Moving the view damages where the square was and where it goes, past the bounds too.
        window->takeDamage();
        // The frame moves to (130, 20, 40, 40) and the square to (160, 50, 20, 20). The part past
        // the corner goes from 90 to 100 both ways to x 170 to 180 and y 60 to 70; the checks keep
        // one pixel inside those edges.
        v->setCenter(QPointF(150, 40));
        const QRegion d = window->takeDamage();
        EXPECT_TRUE(d.contains(QRect(91, 91, 8, 8))) << "the square's old place";
        EXPECT_TRUE(d.contains(QRect(171, 61, 8, 8))) << "its new place";
        // Clipped to its bounds, the view neither paints nor damages past them.
        v->setClipsToBounds(true);
        // The extent is in the view's own coordinates. Before clipping it had to reach past the
        // bounds to take in the square.
        EXPECT_EQ(v->visualExtent(), v->bounds());
    }
}

TEST(ViewRenderer, DamageInsideAClippedScrollViewStaysInside)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 400, 400));
    auto clip = std::make_shared<View>(QRectF(50, 50, 200, 200));
    clip->setClipsToBounds(true);
    clip->setBounds(QRectF(0, 300, 200, 200)); // scrolled down by 300
    window->addSubview(clip);
    // Taller than the scroll view, so it has two clips around its rows: its own at 1000 and the
    // scroll view's, which shows y 300 to 500.
    auto inner = std::make_shared<View>(QRectF(0, 0, 200, 1000));
    inner->setClipsToBounds(true);
    clip->addSubview(inner);
    struct Case
    {
        const char *why;
        QRectF rowFrame; // in the inner view
        // A row's y becomes y - 300 + 50 in the window, so 320 shows at 70. The row at 480 starts
        // at 230 and is cut at the scroll view's bottom edge, 250, leaving 20 of its 60 points.
        QRect damage; // expected window damage; empty: none
    };
    const Case cases[] = {
        { "a row on screen damages its place", { 0, 320, 200, 40 }, { 50, 70, 200, 40 } },
        { "a row straddling the bottom edge is cut there", { 0, 480, 200, 60 }, { 50, 230, 200, 20 } },
        { "a row scrolled off the top damages nothing", { 0, 100, 200, 40 }, {} },
        { "a row wider than the scroll view is cut at its sides", { -100, 400, 500, 10 },
            { 50, 150, 200, 10 } },
        { "a row far below, past the inner view's own clip", { 0, 1200, 200, 40 }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto row = std::make_shared<View>(c.rowFrame);
        inner->addSubview(row);
        // Adding the row causes damage by itself. It is dropped here so that the next call returns
        // only what setNeedsDisplay adds.
        window->takeDamage();
        row->setNeedsDisplay();
        // The regions must be equal: damage that is too large fails as well as damage that is
        // missing.
        EXPECT_EQ(window->takeDamage(), c.damage.isEmpty() ? QRegion() : QRegion(c.damage));
        row->removeFromSuperview();
    }
}

TEST(ViewRenderer, EachDamagedRectangleIsPaintedOnItsOwn)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 400, 400));
    auto top = box(*window, QRectF(0, 0, 400, 20), Qt::red);
    auto middle = box(*window, QRectF(0, 190, 400, 20), Qt::green);
    auto bottom = box(*window, QRectF(0, 380, 400, 20), Qt::blue);
    QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    ViewRenderer r;
    // The middle box lies between the two strips, inside their bounding rectangle but in neither
    // of them, so painting that rectangle at once would wrongly include it.
    r.render(*window, p, QRegion(0, 0, 400, 20) + QRegion(0, 380, 400, 20));
    EXPECT_EQ(r.viewsPainted(), 2 + 2) << "the window twice, top and bottom once, never the middle";
    EXPECT_EQ(img.pixelColor(10, 200), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(10, 390), QColor(Qt::blue));
    // The region lacks 5 of 400 rows, so one pass is cheaper than two. It paints the window and
    // the three boxes once, which makes 4. The count covers the latest render call alone, or it
    // would be 8 by now.
    r.render(*window, p, QRegion(0, 0, 400, 400) - QRegion(0, 100, 400, 5));
    EXPECT_EQ(r.viewsPainted(), 4) << "nearly all of the window: one pass over the bounding rectangle";
}

TEST(ViewRenderer, ShadowsFadeWithoutBandsFromOneCachedImage)
{
    const qreal scales[] = { 1, 2 };
    for (const qreal scale : scales) {
        SCOPED_TRACE(scale);
        auto window = std::make_shared<Window>(QRectF(0, 0, 300, 200));
        window->setBackgroundColor(Qt::white);
        auto card = box(*window, QRectF(50, 50, 100, 60), Qt::white);
        auto wide = box(*window, QRectF(170, 50, 120, 100), Qt::white);
        // Both views get the same radii, color and opacity and differ in size alone, which is what
        // lets them share one stretched shadow image.
        for (const auto &v : { card, wide }) {
            v->layer()->setCornerRadius(8);
            v->layer()->setShadowColor(Qt::black);
            v->layer()->setShadowOpacity(0.5);
            v->layer()->setShadowRadius(10);
            v->layer()->setShadowOffset(QSizeF(0, 0));
        }
        // The cache is shared by the process, so only the difference counts. The limit is at most
        // one build, as a matching image may already be there.
        const int builds = ShadowCache::shared().builds();
        const QImage img = ViewRenderer(scale).renderToImage(*window, scale);
        EXPECT_LE(ShadowCache::shared().builds() - builds, 1) << "both sizes share one nine-slice image";
        ViewRenderer(scale).renderToImage(*window, scale);
        EXPECT_LE(ShadowCache::shared().builds() - builds, 1) << "painting again builds nothing";
        // Leftwards from the card's edge the shadow must lighten at every device pixel of its
        // fade: rings of equal alpha (bands) show as runs of equal pixels.
        const int y = int(80 * scale);
        // The row at y = 80 is halfway down the card, which spans 50 to 110, so the rounded
        // corners do not disturb the fade.
        QList<int> darkness;
        // Walks outwards over the 10 points of the shadow radius, one device pixel at a time: 10
        // samples at scale 1 and 20 at scale 2.
        for (int x = int(50 * scale) - 1; x >= int(40 * scale); --x)
            darkness << 255 - qGray(img.pixel(x, y));
        // One more than the darkest possible value, so the first sample always passes the
        // comparison.
        int previous = 256;
        for (int i = 0; i < darkness.size(); ++i) {
            if (darkness[i] <= 4)
                break; // the faint tail may round to equal values
            EXPECT_LT(darkness[i], previous) << "at " << i << " device pixels from the edge";
            previous = darkness[i];
        }
        EXPECT_GT(darkness.first(), 40) << "the shadow is there at the edge";
        // The sample at x = 30 is 20 points from the card's edge, twice the radius, and the other
        // view is on the far side of the card.
        EXPECT_EQ(qGray(img.pixel(int(30 * scale), y)), 255) << "and gone past its radius";
    }
}
