// The drawing view on a real X display (Mesa's software renderer under Xvfb): stroke shapes
// against QPainter, caps, the eraser and its trail, translucent strokes merged, the base image
// through resize, undo and setUiImage, and the dirty flag through undo and redo.
// Runs under Xvfb (label xvfb).
#include "drawing/PaintGLLayer.h"
#include "drawing/PaintGLView.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The tests send touches to a PaintGLView and read pixels back from two places: uiImage(), the
// drawing alone, and glLayer().toImage(), the view as shown, which can also hold the eraser's
// trail. The fixture opens a window with a 400 by 300 view at scale 1, so a view point and an
// image pixel have the same coordinates. stroke() turns a list of points into began, moved and
// ended calls and then displays frames, so a test can read the result straight after it. m_time
// runs on from stroke to stroke within a test, which keeps later samples later in time.
QVariantMap sample(const QPointF &p, double t)
{
    // Moved and ended touches reach the view as a list of such maps, whereas ccTouchesBegan takes
    // the point and the time as plain arguments.
    return { { "pos", p }, { "force", 0.0 }, { "timestamp", t } };
}

// Pixels whose alpha is above half.
std::vector<QPoint> covered(const QImage &image)
{
    std::vector<QPoint> points;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // Row by row, so the points come ordered by y and then x; a null image has no rows and gives
    // an empty list.
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x)
            if (qAlpha(rgba.pixel(x, y)) > 127)
                points.emplace_back(x, y);
    return points;
}

// Pixels of `a` whose neighbourhood (radius 1) in `b` holds no covered pixel.
int strayPixels(const QImage &a, const QImage &b)
{
    const QImage rb = b.convertToFormat(QImage::Format_RGBA8888);
    int stray = 0;
    // With `a` covered at (10, 10), a covered (11, 9) in `b` is near enough, but (12, 10) is not.
    // The count goes one way, so a full comparison needs a second call with the images swapped.
    for (const QPoint &p : covered(a)) {
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
            for (int dx = -1; dx <= 1 && !near; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                // The bounds test must come first: the neighbours of an edge pixel can lie outside
                // `b`, where pixel() has no valid answer.
                near = rb.rect().contains(q) && qAlpha(rb.pixel(q)) > 127;
            }
        stray += near ? 0 : 1;
    }
    return stray;
}

int alphaAt(const QImage &image, int x, int y)
{
    // The result runs from 0 to 255, and x and y must lie inside the image.
    return image.pixelColor(x, y).alpha();
}

class StrokeRenderingTest : public testing::Test
{
public:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test goes on with a null
        // view or without a context.
        ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
        window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 300));
        view = makeView();
        ASSERT_TRUE(view->hasContext()) << "Mesa gives the view a context";
    }
    std::shared_ptr<PaintGLView> makeView(bool display = true)
    {
        auto v = std::make_shared<PaintGLView>(QRectF(0, 0, 400, 300));
        window->addSubview(v);
        v->glLayer().setScale(1);
        v->setLineWidth(10);
        v->setBrushColor(Qt::black);
        // The first display() is what creates the context; passing false leaves the view without
        // one, for the test that sets an image beforehand.
        if (display)
            v->glLayer().display();
        return v;
    }
    // A stroke through the points, a sample every 20 ms, frames between the samples.
    void stroke(const std::vector<QPointF> &points, bool end = true)
    {
        // The list must not be empty. The stroke begins at the current m_time, which the previous
        // stroke's last sample may already have used.
        view->ccTouchesBegan(points.front(), m_time, 0);
        // The first and last points are left to the began and ended calls. Writing i + 1 < size()
        // rather than i < size() - 1 matches the unsigned type and holds for a single point, too.
        for (size_t i = 1; i + 1 < points.size(); ++i)
            view->ccTouchesMoved({ sample(points[i], m_time += 0.02) });
        // Without `end` the last point is sent as a move and the touch stays down; the test then
        // sends ccTouchesEnded itself.
        if (end)
            view->ccTouchesEnded({ sample(points.back(), m_time += 0.02) });
        else
            view->ccTouchesMoved({ sample(points.back(), m_time += 0.02) });
        frames();
    }
    void frames()
    {
        // Calling display() directly draws at once, without waiting for the view's own display
        // loop.
        for (int i = 0; i < 3; ++i)
            view->glLayer().display();
    }
    // The points of a line, every `step` points.
    static std::vector<QPointF> line(QPointF from, QPointF to, double step = 20)
    {
        std::vector<QPointF> points;
        // The number of segments is cut to a whole number and is at least 1, so the spacing can
        // exceed `step`: 67 points at step 6 give 11 segments of about 6.1. A line of 320 at step
        // 20 gives 16 segments and 17 points, both ends included.
        const int n = std::max(1, int(QLineF(from, to).length() / step));
        for (int i = 0; i <= n; ++i)
            points.push_back(from + (to - from) * (double(i) / n));
        return points;
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PaintGLView> view;
    // In seconds; it stamps the samples and is independent of fnd::Clock.
    double m_time = 1;
};

TEST_F(StrokeRenderingTest, ABrushStrokeHasTheShapeQPainterDrawsWithRoundCaps)
{
    // Constant width, because the QPainter pen used for comparison has a single width along the
    // whole line.
    view->setInvarWidth(true);
    const std::vector<QPointF> points
        = { { 40, 150 }, { 100, 120 }, { 160, 110 }, { 220, 130 }, { 280, 170 }, { 340, 180 } };
    // line() includes both ends, so the inner corners come twice, and the check against
    // dense.back() drops the second copy.
    std::vector<QPointF> dense;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        for (const QPointF &p : line(points[i], points[i + 1], 6))
            if (dense.empty() || dense.back() != p)
                dense.push_back(p);
    stroke(dense);
    const QImage drawn = view->uiImage();
    ASSERT_EQ(drawn.size(), QSize(400, 300));
    // The feather fades over 3 points: its half-alpha line lies 1.5 points outside the core.
    QImage reference(400, 300, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting.
    reference.fill(Qt::transparent);
    QPainter p(&reference);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 10 + 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(dense.data(), int(dense.size()));
    // The painter has to finish before the image is read.
    p.end();
    const size_t area = covered(reference).size();
    // The path is about 324 points long, and 324 x 13 plus the caps makes some 4300 pixels, so the
    // limit of area / 50 allows about 86 strays. The floor of 3000 rules out an empty reference.
    ASSERT_GT(area, 3000u);
    // The engine smooths the corners a little; the shapes agree within a pixel almost everywhere.
    EXPECT_LT(strayPixels(drawn, reference), int(area / 50)) << "drawn outside QPainter's stroke";
    EXPECT_LT(strayPixels(reference, drawn), int(area / 50)) << "QPainter's stroke not drawn";
    EXPECT_EQ(view->glLayer().toImage().pixelColor(160, 110).alpha(), 255) << "the view shows the drawing";
}

TEST_F(StrokeRenderingTest, AStrokeOfIdenticalSamplesDrawsNothing)
{
    // The samples differ in time, 20 ms apart, but not in place, so the path has no length and not
    // even a cap appears.
    stroke({ { 100, 100 }, { 100, 100 }, { 100, 100 }, { 100, 100 } });
    EXPECT_TRUE(covered(view->uiImage()).empty());
    EXPECT_EQ(view->drawActionList().size(), 1) << "yet it is recorded";
}

TEST_F(StrokeRenderingTest, AOneSegmentStrokeGetsItsEndCapOnlyAfterTheTouchUp)
{
    view->setInvarWidth(true);
    // Half the width is 10, so a pixel 7 points past either end of the line lies well inside a
    // round cap.
    view->setLineWidth(20);
    view->ccTouchesBegan({ 100, 100 }, 1, 0);
    view->ccTouchesMoved({ sample({ 250, 100 }, 1.1) });
    frames();
    const QImage during = view->glLayer().toImage();
    EXPECT_GT(alphaAt(during, 93, 100), 127) << "the start cap (7 points back)";
    EXPECT_LT(alphaAt(during, 257, 100), 30) << "no end cap yet";
    // The touch ends where the last move was, so the line gets no longer; what appears at x = 257
    // can come from the cap alone.
    view->ccTouchesEnded({ sample({ 250, 100 }, 1.2) });
    frames();
    const QImage after = view->uiImage();
    EXPECT_GT(alphaAt(after, 93, 100), 127) << "the start cap";
    EXPECT_GT(alphaAt(after, 257, 100), 127) << "the end cap";
    EXPECT_GT(alphaAt(after, 175, 100), 250) << "the segment";
    // 17 points below the middle of the line is past the half width of 10 plus the 3 points of
    // feather.
    EXPECT_LT(alphaAt(after, 175, 117), 10) << "nothing beyond its width";
}

TEST_F(StrokeRenderingTest, TheEraserClearsUnderItsPathAndItsTrailNeverReachesTheDrawing)
{
    view->setInvarWidth(true);
    stroke(line({ 40, 150 }, { 360, 150 }));
    ASSERT_GT(alphaAt(view->uiImage(), 200, 150), 250);
    view->setBrushColor(QColor(200, 0, 0, 128)); // any colour: the eraser ignores it
    view->setEraserMode(true);
    view->setEraserWidth(24);
    // The eraser covers x from 188 to 212 and crosses the black line at (200, 150). The touch
    // stays down because the trail is gone once it ends.
    stroke(line({ 200, 60 }, { 200, 240 }), false);
    const QImage trail = view->glLayer().toImage();
    // The black line does not pass (200, 80), so any alpha there comes from the trail.
    EXPECT_GT(alphaAt(trail, 200, 80), 100) << "the grey trail shows where the eraser passed";
    EXPECT_LT(qAbs(trail.pixelColor(200, 80).red() - trail.pixelColor(200, 80).green()), 10) << "grey";
    const QImage drawing = view->uiImage();
    // The drawing is already erased while the touch is still down, before ccTouchesEnded.
    EXPECT_EQ(alphaAt(drawing, 200, 150), 0) << "erased under the path";
    EXPECT_EQ(alphaAt(drawing, 200, 80), 0) << "the trail is not in the drawing";
    view->ccTouchesEnded({ sample({ 200, 240 }, m_time += 0.02) });
    frames();
    EXPECT_EQ(alphaAt(view->glLayer().toImage(), 200, 80), 0) << "the trail goes with the touch-up";
    EXPECT_EQ(alphaAt(view->uiImage(), 200, 150), 0);
    EXPECT_GT(alphaAt(view->uiImage(), 120, 150), 250) << "the rest of the stroke stays";
}

TEST_F(StrokeRenderingTest, ATranslucentStrokeCrossingItselfHasOneAlphaBeforeAndAfterItsMerge)
{
    view->setInvarWidth(true);
    view->setLineWidth(16);
    view->setBrushColor(QColor::fromRgbF(0, 0, 1, 0.5));
    // Down the diagonal, up the right side and back along the other diagonal: the first and third
    // legs cross at (150, 150), while (100, 100) lies on the first leg alone.
    std::vector<QPointF> path = line({ 50, 50 }, { 250, 250 }, 10);
    for (const QPointF &p : line({ 250, 250 }, { 250, 50 }, 10))
        path.push_back(p);
    for (const QPointF &p : line({ 250, 50 }, { 50, 250 }, 10))
        path.push_back(p);
    stroke(path, false);
    const QImage before = view->glLayer().toImage();
    // An alpha of 0.5 is about 128 of 255. Blending the two legs separately would give 0.75, about
    // 191, at the crossing.
    const int single = alphaAt(before, 100, 100), crossing = alphaAt(before, 150, 150);
    EXPECT_NEAR(single, 128, 3) << "the layer shown at the brush alpha";
    EXPECT_NEAR(crossing, single, 2) << "the crossing does not darken";
    view->ccTouchesEnded({ sample({ 50, 250 }, m_time += 0.02) });
    frames();
    const QImage after = view->glLayer().toImage();
    EXPECT_NEAR(alphaAt(after, 100, 100), single, 2) << "the merge keeps the alpha";
    EXPECT_NEAR(alphaAt(after, 150, 150), single, 2);
    EXPECT_NEAR(alphaAt(view->uiImage(), 150, 150), single, 2) << "and the drawing holds it";
}

TEST_F(StrokeRenderingTest, UndoRestoresTheBaseImageExactlyAndMovesDirty)
{
    QImage base(400, 300, QImage::Format_RGBA8888);
    // The transparent pixels hold white, and QImage's == compares their colour as well, so a trip
    // through a premultiplied format would lose it and fail the comparison below.
    base.fill(QColor(255, 255, 255, 0));
    // The temporary painter ends with this statement, so the image is complete before it is handed
    // over.
    QPainter(&base).fillRect(QRect(20, 20, 100, 60), QColor(10, 120, 200));
    view->setUiImage(base);
    stroke(line({ 40, 150 }, { 360, 150 }));
    stroke(line({ 40, 50 }, { 360, 250 }));
    ASSERT_TRUE(view->dirty());
    view->undo();
    EXPECT_TRUE(view->dirty()) << "one stroke still applied";
    view->undo();
    EXPECT_FALSE(view->dirty()) << "back at the base image";
    EXPECT_EQ(view->uiImage().convertToFormat(QImage::Format_RGBA8888), base) << "exactly the base image";
    // Redo takes back the most recently undone stroke, here the first one drawn, the horizontal
    // line.
    view->redo();
    EXPECT_TRUE(view->dirty());
    EXPECT_GT(alphaAt(view->uiImage(), 200, 150), 250) << "the stroke again";
    EXPECT_LT(alphaAt(view->uiImage(), 200, 160), 10);
}

TEST_F(StrokeRenderingTest, AResizeKeepsTheDrawingAsTheNewBase)
{
    stroke(line({ 40, 150 }, { 360, 150 }));
    // Checked beforehand, so that the later canUndo() being false can be put down to the resize.
    ASSERT_TRUE(view->canUndo());
    view->setFrame(QRectF(0, 0, 400, 360));
    view->layoutIfNeeded();
    view->layoutSubviews();
    frames();
    const QImage drawing = view->uiImage();
    ASSERT_EQ(drawing.size(), QSize(400, 360));
    // Kept by its distance from the bottom edge instead, the line would now lie at y = 210.
    EXPECT_GT(alphaAt(drawing, 200, 150), 250) << "the stroke stays where it was, from the top";
    EXPECT_FALSE(view->canUndo()) << "undo cannot go behind the resize";
    // With nothing to undo, the call must leave the carried-over drawing alone.
    view->undo();
    EXPECT_GT(alphaAt(view->uiImage(), 200, 150), 250);
}

TEST_F(StrokeRenderingTest, SetUiImageWithNullClearsAndBeforeTheContextWaitsForIt)
{
    stroke(line({ 40, 150 }, { 360, 150 }));
    view->setUiImage(QImage());
    EXPECT_TRUE(covered(view->uiImage()).empty());

    // On the manual clock, time passes only through advance().
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    auto later = makeView(false);
    ASSERT_FALSE(later->hasContext());
    QImage picture(400, 300, QImage::Format_RGBA8888);
    picture.fill(QColor(255, 255, 255, 0));
    QPainter(&picture).fillRect(QRect(0, 0, 50, 40), Qt::red);
    later->setUiImage(picture);
    // This first display() creates the context, and the image set earlier is applied then.
    later->glLayer().display();
    ASSERT_TRUE(later->hasContext());
    fnd::Clock::advance(100);
    // The clock is set for the whole process, so the system clock is put back for the tests that
    // follow.
    fnd::Clock::setSystem();
    const QImage shown = later->uiImage();
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::red)) << "applied once the context exists";
    EXPECT_EQ(alphaAt(shown, 100, 100), 0);
}

TEST_F(StrokeRenderingTest, AReplayDrawsOnTheClockAndTheDisplayLoopEndsThreeSecondsAfterInput)
{
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    stroke(line({ 40, 100 }, { 360, 100 })); // 1.0 to 1.32 s
    // A pause in sample time between the strokes, so that a replay can start between them at 2.0
    // s. The manual clock does not move with it.
    m_time += 1;
    stroke(line({ 40, 200 }, { 360, 200 })); // 2.32 to 2.64 s
    const QVariantList list = view->drawActionList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(view->isDisplayLoopRunning());
    fnd::Clock::advance(2900);
    EXPECT_TRUE(view->isDisplayLoopRunning()) << "frames go on for 3 s after the touch-up";
    // 2900 + 200 = 3100 ms since the last input, just past the 3 s limit.
    fnd::Clock::advance(200);
    EXPECT_FALSE(view->isDisplayLoopRunning());

    view->playDrawActionList(list, 2.0);
    EXPECT_TRUE(view->isDrawActionPlaying());
    EXPECT_GT(alphaAt(view->uiImage(), 200, 100), 200) << "what was drawn before 2 s shows at once";
    EXPECT_EQ(alphaAt(view->uiImage(), 200, 200), 0) << "the rest waits for its time";
    // The second stroke's samples run from 2.32 to 2.64 s, so the last is due 640 ms after the
    // start at 2.0, in the 13th step of 50 ms. The limit of 40 steps ends the loop even if the
    // replay does not.
    for (int step = 0; step < 40 && view->isDrawActionPlaying(); ++step)
        fnd::Clock::advance(50);
    fnd::Clock::setSystem();
    EXPECT_FALSE(view->isDrawActionPlaying()) << "over after the last action";
    EXPECT_GT(alphaAt(view->uiImage(), 200, 200), 200) << "the second stroke drawn on the clock";
    EXPECT_GT(alphaAt(view->uiImage(), 200, 100), 200);
    EXPECT_TRUE(view->drawActionList().isEmpty()) << "a finished replay leaves no history";
}

} // namespace
