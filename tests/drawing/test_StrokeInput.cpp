// The input half of the stroke engine, fed samples in drawing coordinates without OpenGL: point
// spacing, speed and force widths, the raw width cap, width smoothing and curve sampling, pending
// points, predictions and straight lines.
#include "drawing/StrokeInput.h"

#include <gtest/gtest.h>

namespace {

// Feeds touch samples to the stroke engine's input half and checks the points, widths and curves
// it makes of them. The input works on the tools it was built with, so a test can change a tool at
// any time, and the tools must be declared first because members are built in that order. Samples
// go in through touchDown(), touchMoved() and touchEnded(); calculateSmoothLinePoints() then turns
// the collected points into curves and keeps the last few pending.
struct Pen
{
    StrokeTools tools;
    StrokeInput input { tools };
    Pen() { tools.lineWidth = 12; }
};

TEST(StrokeInput, SamplesCloserThanTwoPointsAddNoPointYetASlowStrokeGrows)
{
    Pen pen;
    pen.input.touchDown({ 10, 10 }, 0, 0, 0, true);
    ASSERT_EQ(pen.input.points().size(), 2u) << "the touch-down adds its point twice";
    double x = 10;
    size_t before = pen.input.points().size();
    // The distance is measured from the last added point, not from the last sample. Measured
    // between samples, each step of 0.6 would be too short and a slow stroke would never grow.
    for (int i = 1; i <= 3; ++i)
        pen.input.touchMoved({ x += 0.6, 10 }, i * 0.1, 0, 0, false);
    EXPECT_EQ(pen.input.points().size(), before) << "1.8 points from the last point: nothing added";
    pen.input.touchMoved({ x += 0.6, 10 }, 0.4, 0, 0, false);
    EXPECT_EQ(pen.input.points().size(), before + 1) << "2.4 points away: the slow stroke grows";
}

TEST(StrokeInput, SpeedWidthsFollowTheirCurve)
{
    Pen pen;
    struct Case
    {
        const char *why;
        double lineWidth, v, expected;
    };
    // The limits cut in at both ends: the 60-point pen would start at 60 but is held to 40, and an
    // extreme speed leaves 1 point instead of a width near 0.
    const Case cases[] = {
        { "at rest the full width", 12, 0, 12 },
        { "halved near v = 336", 12, 336, 6 },
        { "never below 1 point", 12, 1e9, 1 },
        { "never above 40 points", 60, 0, 40 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        pen.tools.lineWidth = c.lineWidth;
        EXPECT_NEAR(pen.input.extractSize(c.v), c.expected, 0.05);
    }
    pen.tools.lineWidth = 12;
    // The settings are piled up on purpose to show which one wins: straight mode is tried with the
    // brush also on, and the eraser at the end while the brush is still on.
    pen.tools.straightMode = true;
    EXPECT_FLOAT_EQ(pen.input.extractSize(500), 6) << "straight lines: half the width";
    pen.tools.setInvarWidth(true);
    EXPECT_FLOAT_EQ(pen.input.extractSize(500), 6) << "straight mode comes before the brush";
    pen.tools.straightMode = false;
    EXPECT_FLOAT_EQ(pen.input.extractSize(500), 12) << "the brush keeps its width";
    pen.tools.eraserMode = true;
    pen.tools.eraserWidth = 30;
    EXPECT_FLOAT_EQ(pen.input.extractSize(500), 30);
}

TEST(StrokeInput, ForceWidthsAndTheRawWidthCap)
{
    struct Case
    {
        const char *why;
        bool invar;
        double lineWidth, force, width;
    };
    // At force 3 the factor is 0.2 + (0.5 x 3 + 0.5) x 0.8 = 1.8, and 1.8 x 12 / 3 = 7.2. At force
    // 1 the factor is 1, which leaves 4 for the pen and the undivided 12 for the brush.
    const Case cases[] = {
        { "force 1, pen: lineWidth / 3", false, 12, 1, 4 },
        { "force 1, brush: lineWidth", true, 12, 1, 12 },
        { "force 3, pen: (0.2 + 2 x 0.8) x lineWidth / 3", false, 12, 3, 7.2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Pen pen;
        pen.tools.setInvarWidth(c.invar);
        pen.tools.lineWidth = c.lineWidth;
        EXPECT_FLOAT_EQ(pen.input.touchDown({ 0, 0 }, 0, c.force, 0, true), float(c.width));
        EXPECT_FLOAT_EQ(pen.input.touchMoved({ 10, 0 }, 0.01, c.force, 0, false), float(c.width))
            << "the same force keeps the width";
    }
    Pen pen;
    pen.tools.setInvarWidth(true);
    pen.tools.lineWidth = 90;
    // A brush of 90 points is past the cap even at force 1, so each raw width here must be cut.
    pen.input.touchDown({ 0, 0 }, 0, 4.17, 0, true);
    for (const float w : pen.input.widths())
        EXPECT_EQ(w, 50) << "raw widths cap at 50";
    // The smoothed width is a weighted mean of raw widths, so it cannot exceed 50 either.
    for (const LinePoint &p : pen.input.points())
        EXPECT_LE(p.width(), 50);
}

TEST(StrokeInput, WidthSmoothingAndCurveSamplingMatchHandComputedRows)
{
    Pen pen;
    // The fourth argument hands in the raw width directly, here 4, then 10 and 30, so that the
    // smoothing can be checked apart from the speed and force rules. The touch-down counts twice,
    // which gives the two leading fours.
    pen.input.touchDown({ 0, 0 }, 0, 0, 4, true);
    pen.input.touchMoved({ 10, 0 }, 0.1, 0, 10, false);
    pen.input.touchMoved({ 20, 0 }, 0.2, 0, 30, false);
    // Raw widths 4, 4, 10, 30; the weights 1 2 4 16 4 2 1 over 30, an index outside counts as own.
    const std::vector<float> raw = { 4, 4, 10, 30 };
    ASSERT_EQ(pen.input.widths(), raw);
    // Each row runs from three places before the point to three after it. For point 0 the three
    // before are missing and count as its own 4, so the sum is 4 + 8 + 16 + 64 + 16 + 20 + 30 =
    // 158, and the width is about 5.27.
    const double expected[4] = {
        (4 + 2 * 4 + 4 * 4 + 16 * 4 + 4 * 4 + 2 * 10 + 30) / 30.0,
        (4 + 2 * 4 + 4 * 4 + 16 * 4 + 4 * 10 + 2 * 30 + 4) / 30.0,
        (10 + 2 * 4 + 4 * 4 + 16 * 10 + 4 * 30 + 2 * 10 + 10) / 30.0,
        (4 + 2 * 4 + 4 * 10 + 16 * 30 + 4 * 30 + 2 * 30 + 30) / 30.0,
    };
    ASSERT_EQ(pen.input.points().size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(pen.input.points()[size_t(i)].width(), expected[i], 1e-4) << "point " << i;
    EXPECT_EQ(pen.input.points()[2].jpos(), QPointF((0 + 4 * 10 + 20) / 6.0, 0)) << "(a + 4b + p) / 6 of pos";
    EXPECT_EQ(pen.input.points()[3].jpos(), pen.input.points()[3].pos()) << "the last keeps its pos";

    struct Rows
    {
        double distance;
        int samples;
    };
    // The rule is one sample for every two units of distance, held between 32 and 128: 10 would
    // give 5 and is raised to 32, 100 gives 50, and 900 would give 450 and is cut to 128.
    for (const Rows &r :
        { Rows { 10, 32 }, Rows { 65, 32 }, Rows { 100, 50 }, Rows { 257, 128 }, Rows { 900, 128 } })
        EXPECT_EQ(StrokeInput::samplesPerPiece({ 0, 0 }, { r.distance, 0 }), r.samples) << r.distance;

    LinePoint a({ 0, 0 }, 2, 0), b({ 90, 0 }, 8, 0);
    // The joint is set apart from the position to show which one is used where: the curve ends at
    // the joint, 100, and is sampled by that distance, while its control points 30 and 60 are
    // thirds of the way to the position, 90.
    b.setJpos({ 100, 0 });
    std::vector<LinePoint> out;
    StrokeInput::addCurve(a, b, out);
    ASSERT_EQ(out.size(), 51u) << "50 samples and the end";
    EXPECT_EQ(out.front().pos(), QPointF(0, 0));
    EXPECT_EQ(out.back().pos(), QPointF(100, 0));
    EXPECT_FLOAT_EQ(out.back().width(), 8);
    // t = 0.5: B = J0/8 + 3/8 C1 + 3/8 C2 + J1/8 with C1 = 30, C2 = 60; width 2 + 0.125 x 6.
    EXPECT_NEAR(out[25].pos().x(), 3.0 / 8 * 30 + 3.0 / 8 * 60 + 100.0 / 8, 1e-9);
    EXPECT_NEAR(out[25].width(), 2.75, 1e-6);
}

TEST(StrokeInput, PendingPointsStayThreeOrOneWhileFinishingOrErasing)
{
    for (const bool eraser : { false, true }) {
        SCOPED_TRACE(eraser ? "erasing" : "drawing");
        Pen pen;
        pen.tools.eraserMode = eraser;
        pen.tools.eraserWidth = 20;
        pen.input.touchDown({ 0, 0 }, 0, 0, 0, true);
        for (int i = 1; i <= 6; ++i)
            pen.input.touchMoved({ 10.0 * i, 0 }, 0.05 * i, 0, 0, false);
        const auto curves = pen.input.calculateSmoothLinePoints();
        ASSERT_TRUE(curves);
        EXPECT_FALSE(curves->settled.empty());
        // The touch-down gives two points and the six moves one each, eight in all. Drawing keeps
        // three and the eraser one, so the offset, the number of points already taken out, is 5 or
        // 7.
        EXPECT_EQ(pen.input.points().size(), eraser ? 1u : 3u);
        EXPECT_EQ(pen.input.pointsOffset(), eraser ? 7 : 5);
        pen.input.touchEnded({ 70, 0 }, 0.4, 0, 0);
        ASSERT_TRUE(pen.input.calculateSmoothLinePoints());
        EXPECT_EQ(pen.input.points().size(), 1u) << "finishing keeps one";
        // With a single point left there is no piece to draw, and the result is empty instead of
        // holding empty curves.
        EXPECT_FALSE(pen.input.calculateSmoothLinePoints()) << "one point draws nothing more";
    }
}

TEST(StrokeInput, PredictedSamplesAreWithdrawnAndLeaveNoTraceInTheFilter)
{
    Pen plain, predicted;
    for (Pen *pen : { &plain, &predicted }) {
        pen->input.touchDown({ 0, 0 }, 0, 0, 0, true);
        pen->input.touchMoved({ 10, 0 }, 0.01, 0, 0, false);
    }
    // The last argument marks these samples as predicted. They do add points and move the filter
    // for now, as the next two checks show.
    predicted.input.touchMoved({ 60, 5 }, 0.02, 0, 0, true);
    predicted.input.touchMoved({ 90, 9 }, 0.03, 0, 0, true);
    EXPECT_EQ(predicted.input.points().size(), plain.input.points().size() + 2);
    EXPECT_NE(predicted.input.filterOutput(), plain.input.filterOutput());
    const auto curves = predicted.input.calculateSmoothLinePoints();
    ASSERT_TRUE(curves);
    // Five points are held, three real ones and two predicted. The three real ones are what
    // drawing keeps pending anyway, so nothing can settle yet.
    EXPECT_TRUE(curves->settled.empty()) << "predicted points stay pending on top of the three";
    for (Pen *pen : { &plain, &predicted })
        pen->input.touchMoved({ 20, 0 }, 0.02, 0, 0, false);
    EXPECT_EQ(predicted.input.filterOutput(), plain.input.filterOutput());
    ASSERT_EQ(predicted.input.points().size(), plain.input.points().size());
    EXPECT_EQ(predicted.input.widths(), plain.input.widths());
    for (size_t i = 0; i < plain.input.points().size(); ++i) {
        EXPECT_EQ(predicted.input.points()[i].pos(), plain.input.points()[i].pos());
        EXPECT_FALSE(predicted.input.points()[i].predict());
    }
}

TEST(StrokeInput, StraightLinesAreHorizontalOrDecidedByTheFirstTwoPointMove)
{
    struct Case
    {
        const char *why;
        bool vertical;
        std::vector<QPointF> moves;
        QPointF end, expectedEnd;
    };
    // Lines start at (10, 10), so a horizontal one keeps y = 10 and a vertical one x = 10. The
    // move to (11, 11) is about 1.4 points long and is passed over; the one to (11, 30) goes
    // further down than across and decides for vertical, so the end (14, 80) becomes (10, 80). In
    // the last case even a distant end does not decide, and the line stays at its start.
    const Case cases[] = {
        { "without vertical lines, a vertical drag stays horizontal", false, { { 11, 40 } }, { 12, 80 },
            { 12, 10 } },
        { "a move under 2 points decides nothing", true, { { 11, 11 }, { 11, 30 } }, { 14, 80 }, { 10, 80 } },
        { "a tie chooses horizontal", true, { { 13, 13 } }, { 40, 60 }, { 40, 10 } },
        { "undecided at the end: the line ends at the start", true, { { 11, 11 } }, { 40, 60 }, { 10, 10 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Pen pen;
        pen.tools.straightMode = true;
        pen.input.touchDown({ 10, 10 }, 0, 0, 0, c.vertical);
        double t = 0;
        for (const QPointF &m : c.moves)
            pen.input.touchMoved(m, t += 0.05, 0, 0, false);
        pen.input.touchEnded(c.end, t + 0.05, 0, 0);
        EXPECT_EQ(pen.input.points().back().pos(), c.expectedEnd);
        // Checks the points along the way as well as the end, so a sample that came before the
        // direction was decided may not leave a point off the line.
        for (const LinePoint &p : pen.input.points())
            EXPECT_TRUE(p.pos().x() == 10 || p.pos().y() == 10) << p.pos().x() << ", " << p.pos().y();
    }
}

} // namespace
