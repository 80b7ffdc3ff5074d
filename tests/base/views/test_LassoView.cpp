// The lasso overlay: the free-hand path and what it shows when, the rectangle form in every drag
// direction, the start marker and the taps of the point-by-point lasso, and how it is drawn
// (dashed in the tint colour).
#include "base/views/LassoView.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/ViewRenderer.h"

#include <QLineF>

#include <algorithm>
#include <utility>

namespace {

// Lists every element of the path. A closed outline therefore ends with its start point again, one
// entry more than it has corners.
QList<QPointF> points(const QPainterPath &path)
{
    QList<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out << QPointF(path.elementAt(i));
    return out;
}

} // namespace

// gtest builds a new fixture object for each test, so lasso starts empty every time. Tests that
// loop over cases build a view of their own per case for the same reason.
class LassoViewTest : public ::testing::Test
{
protected:
    // The overlay draws in the Default theme's tint.
    void SetUp() override
    {
        // Written straight into the stored settings, so a theme left there earlier can't change
        // the tint the tests compare with.
        fnd::UserDefaults::standardUserDefaults().setObject(
            QStringLiteral("Default"), InterfaceTheme::kThemeKey);
    }

    LassoView lasso { QRectF(0, 0, 200, 150) };
};

TEST_F(LassoViewTest, BeginAndEndWithoutAppendCloseAOnePointPath)
{
    lasso.beginScribble({ 40, 50 });
    EXPECT_EQ(lasso.path().elementCount(), 0) << "nothing shown before the first append";
    lasso.endScribble();
    // The one point comes from beginScribble; ending the lasso adds none to the count.
    EXPECT_EQ(lasso.pointCount(), 1);
    EXPECT_FALSE(lasso.isRect());
    // Guards the loop below, which would pass without checking anything on an empty path. How many
    // elements a closed single point has is left open.
    ASSERT_GE(lasso.path().elementCount(), 1) << "a path is shown";
    for (const QPointF &p : points(lasso.path()))
        EXPECT_EQ(p, QPointF(40, 50)) << "the path is the start point alone";
}

TEST_F(LassoViewTest, FreeHandPathClosesBackToTheStart)
{
    lasso.beginScribble({ 10, 10 });
    lasso.appendScribble({ 90, 10 });
    EXPECT_EQ(points(lasso.path()), (QList<QPointF> { { 10, 10 }, { 90, 10 } })) << "each append shows";
    lasso.appendScribble({ 90, 70 });
    lasso.endScribble();
    // Three points, though the path below has four elements: the closing line back to the start
    // isn't counted.
    EXPECT_EQ(lasso.pointCount(), 3);
    EXPECT_EQ(points(lasso.path()), (QList<QPointF> { { 10, 10 }, { 90, 10 }, { 90, 70 }, { 10, 10 } }));

    // A new lasso keeps the old shape on screen until its first append.
    const QPainterPath previous = lasso.path();
    lasso.beginScribble({ 100, 100 });
    EXPECT_EQ(lasso.path(), previous);
    // Until the next append the count and the path disagree: the count already belongs to the new
    // lasso while the path still shows the old one.
    EXPECT_EQ(lasso.pointCount(), 1);
    lasso.appendScribble({ 120, 100 });
    EXPECT_EQ(points(lasso.path()), (QList<QPointF> { { 100, 100 }, { 120, 100 } }));
}

TEST_F(LassoViewTest, RectangleIsTheSameWhicheverWayItIsDragged)
{
    // The drags join x 30 and 110 and y 40 and 100, which gives a width of 80 and a height of 60.
    const QRectF expected(30, 40, 80, 60);
    struct Case
    {
        const char *why;
        QPointF from, to;
    } cases[] = {
        { "down and right", { 30, 40 }, { 110, 100 } },
        { "backwards: up and left", { 110, 100 }, { 30, 40 } },
        { "up and right", { 30, 100 }, { 110, 40 } },
        { "down and left", { 110, 40 }, { 30, 100 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        LassoView view(QRectF(0, 0, 200, 150));
        // Two free-hand points go in first, so the count has something to keep and the rectangle
        // has an old path to replace.
        view.beginScribble({ 5, 5 });
        view.appendScribble({ 6, 6 });
        view.startRect(c.from);
        // The view counts as a rectangle from startRect() on, before the drag has ended.
        EXPECT_TRUE(view.isRect());
        view.endRect(c.to);
        EXPECT_TRUE(view.isRect());
        EXPECT_EQ(view.pointCount(), 2) << "a rectangle leaves the count alone";
        EXPECT_EQ(view.path().boundingRect(), expected);
        const QList<QPointF> corners = points(view.path());
        ASSERT_EQ(corners.size(), 5) << "four corners and the close";
        EXPECT_EQ(corners.first(), c.from) << "drawn from the start point";
        EXPECT_EQ(corners.last(), c.from);
        // The order of the middle corners depends on the direction of the drag, so the four are
        // sorted by x and then y before comparing. The fifth element is the start again and is
        // left out.
        QList<QPointF> distinct = corners.mid(0, 4);
        std::sort(distinct.begin(), distinct.end(), [](const QPointF &a, const QPointF &b) {
            return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
        });
        EXPECT_EQ(distinct, (QList<QPointF> { { 30, 40 }, { 30, 100 }, { 110, 40 }, { 110, 100 } }));
    }
}

TEST_F(LassoViewTest, StartMarkerSurvivesClearScribbleAndShowsInTheTintColour)
{
    lasso.beginScribble({ 60, 60 });
    lasso.appendScribble({ 160, 60 });
    lasso.appendScribble({ 160, 120 });
    // At scale 1 a pixel is a point, so the view's coordinates can be used directly as pixel
    // positions.
    const QImage before = ui::ViewRenderer(1).renderToImage(lasso);
    lasso.clearScribble();
    const QImage after = ui::ViewRenderer(1).renderToImage(lasso);

    EXPECT_EQ(lasso.path().elementCount(), 0);
    EXPECT_EQ(lasso.startMarkerPath().boundingRect(), QRectF(50, 50, 20, 20)) << "radius 10 around the start";
    // The ring of the marker (away from where the lasso leaves it) is dashed in the tint colour,
    // the same before and after.
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    int ring = 0, drawn = 0;
    for (int y = 46; y < 75; ++y) {
        for (int x = 46; x < 75; ++x) {
            // Measured from the centre of the pixel, hence the added halves.
            const double d = QLineF(QPointF(x + 0.5, y + 0.5), QPointF(60, 60)).length();
            // Keeps a ring one pixel wide at radius 10. The part right of the centre between rows
            // 57 and 62 is left out because the lasso's first line crosses it along y 60, so those
            // pixels may change when the lasso is cleared.
            if (d < 9.5 || d > 10.5 || (x >= 60 && y >= 57 && y <= 62))
                continue;
            ++ring;
            EXPECT_EQ(after.pixelColor(x, y), before.pixelColor(x, y)) << x << "," << y;
            const QColor c = after.pixelColor(x, y);
            // Gaps and half-covered edge pixels are too faint for a useful colour comparison. They
            // were still compared with the earlier image above.
            if (c.alpha() < 200)
                continue;
            ++drawn;
            EXPECT_LE(std::abs(c.red() - tint.red()) + std::abs(c.green() - tint.green())
                    + std::abs(c.blue() - tint.blue()),
                12);
        }
    }
    // A missing marker would have no drawn pixels and a solid one nearly all of them. The bounds
    // are wide because smoothing and the places where dashes fall shift the count.
    EXPECT_GT(drawn, ring / 3) << "the marker shows";
    EXPECT_LT(drawn, ring * 3 / 4) << "dashed, not solid";
    // 40 points along the line, where the fifth dash starts: dashes cover 0 to 10, 20 to 30 and 40
    // to 50.
    EXPECT_GT(before.pixelColor(100, 60).alpha(), 100) << "a drawn dash of the lasso";
    EXPECT_EQ(after.pixelColor(100, 60).alpha(), 0) << "the lasso is gone";
    // On the lasso's second line, 100 + 40 = 140 points from the start and so again inside a dash.
    // Its being clear means the line has gone, not that the pixel fell in a gap.
    EXPECT_EQ(after.pixelColor(159, 100).alpha(), 0);
}

TEST_F(LassoViewTest, LassoLineIsDashedTenOnTenOff)
{
    lasso.beginScribble({ 10, 50 });
    lasso.appendScribble({ 190, 50 });
    const QImage shown = ui::ViewRenderer(1).renderToImage(lasso);
    // A 2-point line centred on y 50 covers pixel rows 49 and 50.
    for (int x = 12; x < 180; x += 5) {
        SCOPED_TRACE(x);
        // Integer division numbers the ten-point stretches from the line's start: x 12 and 17 give
        // 0 and are drawn, 22 and 27 give 1 and are a gap, 32 gives 2 and is drawn again.
        const bool drawn = ((x - 10) / 10) % 2 == 0;
        if ((x - 10) % 10 == 0)
            continue; // dash edges are shared by two pixels
        EXPECT_EQ(shown.pixelColor(x, 49).alpha() > 200, drawn);
        EXPECT_EQ(shown.pixelColor(x, 50).alpha() > 200, drawn);
    }
    // x 50 lies in a drawn stretch, (50 - 10) / 10 = 4, so the empty pixel shows where the line's
    // width ends and not a gap between dashes.
    EXPECT_EQ(shown.pixelColor(50, 47).alpha(), 0) << "2 points wide";
}

TEST_F(LassoViewTest, TapNearTheStartClosesOnlyALassoOfMoreThanTwoPoints)
{
    const QPointF start(50, 50);
    // The tap (56, 58) is 6 across and 8 down from the start, exactly 10 away, so the closing
    // distance excludes 10 itself. The taps at (59, 50) and (50, 59) are both 9 away, so only the
    // number of points decides between them.
    struct Case
    {
        const char *why;
        QList<QPointF> before; // taps already made
        QPointF tap;
        LassoView::Tap result;
        // The count after the tap. Closing leaves it at 3, while an appended tap raises it by one.
        qint64 count;
        bool closed;
    } cases[] = {
        { "the first tap begins", {}, { 50, 50 }, LassoView::Tap::Began, 1, false },
        { "9 points from the start with three points closes", { start, { 120, 50 }, { 120, 120 } },
            { 59, 50 }, LassoView::Tap::Closed, 3, true },
        { "9 points from the start with two points adds a third", { start, { 120, 50 } }, { 50, 59 },
            LassoView::Tap::Appended, 3, false },
        { "10 points away is outside the marker", { start, { 120, 50 }, { 120, 120 } }, { 56, 58 },
            LassoView::Tap::Appended, 4, false },
        { "far away appends", { start, { 120, 50 }, { 120, 120 } }, { 20, 120 }, LassoView::Tap::Appended, 4,
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        LassoView view(QRectF(0, 0, 200, 150));
        // The earlier taps after the first are at least 70 points from the start, so each of them
        // appends and none closes the lasso early.
        for (const QPointF &p : c.before)
            view.tapPoint(p);
        EXPECT_EQ(view.tapPoint(c.tap), c.result);
        EXPECT_EQ(view.pointCount(), c.count);
        // The last element tells the outcomes apart: the start again when the lasso closed, the
        // tap itself when it was appended. After a single tap the shown path isn't checked.
        const QList<QPointF> shown = points(view.path());
        if (c.closed)
            EXPECT_EQ(shown.last(), start) << "closed back to the start, the tap not added";
        else if (c.count > 1)
            EXPECT_EQ(shown.last(), c.tap);
    }
}
