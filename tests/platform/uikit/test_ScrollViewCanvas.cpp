// A scroll view over a 1,000,000-point canvas: zoom limits fitted to the view, centre and scale
// kept across resizes, wheel zoom about the pointer, animated zoom to a rectangle, and geometry
// that is not finite or out of range refused or kept within the content.
#include "ScrollStage.h"

#include "platform/uikit/KeyCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace ui;
using scrolltest::Stage;

namespace {

// Zooms and scrolls a square canvas so large that its smallest scale is below a thousandth, where
// small errors in scale or offset move the picture visibly. A stage lays out the view and its
// canvas, a test changes scale, offset or frame through it, and the results are read as canvas
// points, window points and delegate calls. Animated changes need the stage's clock moved on
// before their end can be checked. Tests set the scale before the offset, because the reachable
// offsets depend on the scale. A message catcher shows that values which are not finite are
// refused and logged.
constexpr qreal kCanvas = 1'000'000;

// The scroll view starts at the window's origin, so window points and points measured from the
// view's corner have the same numbers. In the 1000 by 800 view the minimum scale comes to 800 /
// 1,000,000 = 0.0008, at which the whole canvas is visible.
struct CanvasStage : Stage
{
    std::shared_ptr<View> canvas = std::make_shared<View>(QRectF(0, 0, kCanvas, kCanvas));
    CanvasStage()
        : Stage(QSizeF(kCanvas, kCanvas))
    {
        window->setFrame(QRectF(0, 0, 1600, 1200));
        scroll->setFrame(QRectF(0, 0, 1000, 800));
        scroll->addSubview(canvas);
        scroll->setMaximumZoomScale(2);
        // In this mode the minimum scale follows from the view and content sizes; no test has to
        // set it.
        scroll->setCanvasZooming(true);
        // A wheel step of 10 multiplies the scale by 0.7 when zooming out and divides it by 0.7
        // when zooming in.
        scroll->setWheelZoomFactor(0.7);
        delegate.zoomView = canvas.get();
        // Layout runs now rather than later, so limits and positions are settled before a test
        // reads them.
        scroll->layoutIfNeeded();
    }
    // The canvas point shown at the window point.
    QPointF under(QPointF at) const { return canvas->convertPointFrom(at, nullptr); }
    // The canvas point in the middle of the scroll view.
    QPointF middle() const { return under(scroll->convertPointTo(scroll->bounds().center(), nullptr)); }
};

// Collects Qt's log messages for as long as it lives, then puts the earlier handler back. Messages
// of all types count, and they are not passed on meanwhile.
struct Warnings
{
    // Static because Qt takes a plain function pointer as handler: the lambda can capture nothing
    // and needs a place it can reach without an object.
    static QStringList &messages()
    {
        static QStringList m;
        return m;
    }
    QtMessageHandler previous;
    Warnings()
    {
        // The list outlives the object, so messages of an earlier row must go before this one
        // counts.
        messages().clear();
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { messages() << text; });
    }
    ~Warnings() { qInstallMessageHandler(previous); }
};

} // namespace

TEST(ScrollViewCanvas, LimitsFollowTheViewAndResizesKeepCentreAndScale)
{
    struct Case
    {
        const char *why;
        qreal scaleBefore; // 0: at the minimum
        QSizeF resizedTo;
        qreal minimum, scaleAfter; // scaleAfter 0: the new minimum
    };
    // The minimum is the shorter side over 1,000,000: a 500 by 800 view gives 0.0005, a 1400 by
    // 700 view 0.0007. In the last row 0.00081 was allowed at 0.0008 but lies under the new 0.001,
    // so the scale rises to that.
    const Case cases[] = {
        { "a 1,000 x 800 view keeps its size", 0, { 1000, 800 }, 0.0008, 0 },
        { "narrower, a view at its minimum stays at the new minimum", 0, { 500, 800 }, 0.0005, 0 },
        { "wider, the minimum follows the height", 0, { 1400, 700 }, 0.0007, 0 },
        { "a zoomed view keeps its scale", 0.5, { 500, 800 }, 0.0005, 0.5 },
        { "a scale below the new minimum rises to it", 0.00081, { 1200, 1000 }, 0.001, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CanvasStage s;
        EXPECT_NEAR(s.scroll->minimumZoomScale(), 0.0008, 1e-12);
        EXPECT_EQ(s.scroll->maximumZoomScale(), 2);
        // Zero lies below the minimum and is raised to it, which starts the row exactly at the
        // limit.
        s.scroll->setZoomScale(c.scaleBefore > 0 ? c.scaleBefore : 0);
        // Away from the canvas centre on both axes and different on each, so a view that jumps to
        // the middle or swaps the axes is noticed.
        const QPointF centre(412'345, 587'654);
        if (c.scaleBefore > 0)
            s.scroll->setContentOffset(centre * c.scaleBefore
                - QPointF(s.scroll->bounds().width() / 2, s.scroll->bounds().height() / 2));
        const QPointF middleBefore = s.middle();
        s.scroll->setFrame(QRectF(QPointF(0, 0), c.resizedTo));
        // The new limits are read right below, so the layout the resize asked for has to happen
        // first.
        s.scroll->layoutIfNeeded();
        EXPECT_NEAR(s.scroll->minimumZoomScale(), c.minimum, 1e-12);
        EXPECT_NEAR(s.scroll->zoomScale(), c.scaleAfter > 0 ? c.scaleAfter : c.minimum, 1e-12);
        // Only a view that keeps its scale can be held to its centre; at the minimum the content
        // leaves hardly any offset to choose.
        if (c.scaleBefore > 0 && c.scaleAfter > 0) {
            EXPECT_NEAR(s.middle().x(), middleBefore.x(), 1);
            EXPECT_NEAR(s.middle().y(), middleBefore.y(), 1);
        }
        const QPointF lo = s.scroll->minimumContentOffset(), hi = s.scroll->maximumContentOffset();
        // Clamping must leave the offset unchanged, which holds just when it already lies between
        // the two limits.
        EXPECT_EQ(s.scroll->clampedOffset(s.scroll->contentOffset()), s.scroll->contentOffset())
            << "offset within " << lo.x() << "," << lo.y() << " " << hi.x() << "," << hi.y();
    }
}

TEST(ScrollViewCanvas, WheelZoomKeepsThePointUnderThePointer)
{
    struct Case
    {
        const char *why;
        qreal scale;
        QPointF middle; // canvas point in the middle of the view before
        QPointF at; // the pointer, window points
        KeyModifierFlags keys;
        qreal firstStep; // wheel delta of the first ten steps; the next ten go the other way
    };
    // Two rows start at a limit, and two put the pointer 2 points from a corner, where a zoom
    // about the view's middle would be most wrong. The last row climbs 1, 1.43, then stops at 2
    // and stays there, so the steps at the limit are tested as well. Option, Command and Control
    // all zoom.
    const Case cases[] = {
        { "at the minimum, zooming in and back (Option)", 0.0008, { 500'000, 500'000 }, { 120, 90 },
            KeyModifierAlternate, 10 },
        { "at the maximum, zooming out and back (Command)", 2, { 500'000, 500'000 }, { 500, 400 },
            KeyModifierCommand, -10 },
        { "near the view's top left corner (Control)", 1, { 480'000, 470'000 }, { 2, 2 }, KeyModifierControl,
            -10 },
        { "near its bottom right corner, stopping at the maximum", 1, { 480'000, 470'000 }, { 998, 798 },
            KeyModifierAlternate, 10 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CanvasStage s;
        s.scroll->setZoomScale(c.scale);
        // Half of the 1000 by 800 view is taken off, so the named canvas point lands in the
        // middle.
        s.scroll->setContentOffset(c.middle * c.scale - QPointF(500, 400));
        // Fixed before the first step and never taken again: drift over all twenty steps adds up
        // and must still stay under half a point.
        const QPointF under = s.under(c.at);
        qreal lastScale = s.scroll->zoomScale();
        int changes = 0;
        for (int i = 0; i < 20; ++i) {
            const qreal dy = i < 10 ? c.firstStep : -c.firstStep;
            // The wheel event must be used even when the scale is at its limit and cannot change.
            ASSERT_TRUE(s.wheel(c.at, QPointF(0, dy), 1, 0.02, Event::ScrollPhase::None, c.keys));
            const qreal scale = s.scroll->zoomScale();
            EXPECT_GE(scale, s.scroll->minimumZoomScale() - 1e-12);
            EXPECT_LE(scale, 2 + 1e-12);
            // Adds 1 when the scale moved. Without the count, a wheel that did nothing would pass
            // the checks on the pointer.
            changes += scale != lastScale;
            lastScale = scale;
            // Where that canvas point is now on screen.
            const QPointF now = s.canvas->convertPointTo(under, nullptr);
            EXPECT_NEAR(now.x(), c.at.x(), 0.5) << "step " << i << " scale " << scale;
            EXPECT_NEAR(now.y(), c.at.y(), 0.5) << "step " << i << " scale " << scale;
        }
        EXPECT_GE(changes, 10) << "the wheel zoomed";
    }
}

TEST(ScrollViewCanvas, WheelUpZoomsInDownZoomsOutAndWithoutKeysScrolls)
{
    CanvasStage s;
    s.scroll->setZoomScale(1);
    const QPointF offset = s.scroll->contentOffset();
    s.wheel({ 500, 400 }, { 0, 10 }, 1, 0.02, Event::ScrollPhase::None, KeyModifierAlternate);
    // One step up from 1 gives 1 / 0.7, about 1.43.
    EXPECT_NEAR(s.scroll->zoomScale(), 1 / 0.7, 1e-12);
    // Two steps down this time: 1 / 0.7 times 0.7 twice is 0.7. The sideways step after it divides
    // by 0.7 and is back at 1.
    s.wheel({ 500, 400 }, { 0, -10 }, 2, 0.02, Event::ScrollPhase::None, KeyModifierAlternate);
    EXPECT_NEAR(s.scroll->zoomScale(), 0.7, 1e-12);
    // X hands a wheel turned with Alt held on as a sideways one: it zooms all the same.
    s.wheel({ 500, 400 }, { 10, 0 }, 1, 0.02, Event::ScrollPhase::None, KeyModifierAlternate);
    EXPECT_NEAR(s.scroll->zoomScale(), 1, 1e-12);
    // Removes the rounding left by the three zooms, so the scroll below can be compared exactly.
    s.scroll->setZoomScale(1);
    s.scroll->setContentOffset(offset);
    s.wheel({ 500, 400 }, { 0, -10 }, 1);
    EXPECT_EQ(s.scroll->zoomScale(), 1);
    // Without a key the same wheel turn scrolls: a delta of -10 raises the offset by 10 and leaves
    // the scale alone.
    EXPECT_EQ(s.scroll->contentOffset(), offset + QPointF(0, 10));
}

TEST(ScrollViewCanvas, ZoomToRectEndsFittedAndCentred)
{
    struct Case
    {
        const char *why;
        QRectF rect;
        bool animated;
        qreal scale;
    };
    // The scale is the smaller of 1000 / width and 800 / height, at most 2. For 2000 by 1000 that
    // is the smaller of 0.5 and 0.8; for 100 by 400 it is 2 from the height; for 10 by 10 it would
    // be 80 and is cut to 2.
    const Case cases[] = {
        { "animated, a wide rectangle fits the width", { 400'000, 300'000, 2000, 1000 }, true, 0.5 },
        { "animated, a tall one fits the height", { 600'000, 610'000, 100, 400 }, true, 2 },
        { "at once", { 10'000, 20'000, 50'000, 20'000 }, false, 0.02 },
        { "a tiny rectangle stops at the maximum", { 500'000, 500'000, 10, 10 }, true, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CanvasStage s;
        s.scroll->setZoomScale(0.1);
        s.scroll->zoomToRect(c.rect, c.animated);
        if (c.animated) {
            // The start is reported within the call itself, and the end must not be reported until
            // the animation is over.
            EXPECT_EQ(s.delegate.calls, QStringList { "willBeginZooming" });
            s.advance(ScrollView::kZoomAnimationDuration / 2);
            const qreal mid = s.scroll->zoomScale();
            // Halfway the scale lies strictly between start and goal, so the zoom neither jumps
            // nor overshoots. The goal may be on either side of 0.1, hence the minimum and
            // maximum.
            EXPECT_GT(mid, qMin(0.1, c.scale));
            EXPECT_LT(mid, qMax(0.1, c.scale));
            s.settle(0.5);
        }
        // The same two calls, once each and in this order, with or without animation. The end
        // carries the scale with two decimals, such as 0.50.
        EXPECT_EQ(s.delegate.calls,
            (QStringList {
                "willBeginZooming", QStringLiteral("didEndZooming(%1)").arg(c.scale, 0, 'f', 2) }));
        EXPECT_NEAR(s.scroll->zoomScale(), c.scale, 1e-9);
        // Converted into the scroll view's coordinates, whose bounds start at the content offset,
        // so both rectangles can be compared directly.
        const QRectF shown = s.canvas->convertRectTo(c.rect, s.scroll.get());
        const QRectF visible = s.scroll->bounds();
        EXPECT_NEAR(shown.center().x(), visible.center().x(), 0.01);
        EXPECT_NEAR(shown.center().y(), visible.center().y(), 0.01);
        EXPECT_LE(shown.width(), visible.width() + 0.01);
        EXPECT_LE(shown.height(), visible.height() + 0.01);
        // A zoom cut to the maximum may leave space on both axes, so scale 2 is let through here.
        EXPECT_TRUE(qFuzzyCompare(shown.width(), visible.width())
            || qFuzzyCompare(shown.height(), visible.height()) || c.scale == 2)
            << "fitted: one side fills the view";
    }
}

TEST(ScrollViewCanvas, GeometryThatIsNotFiniteChangesNothingAndIsLogged)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    struct Case
    {
        const char *why;
        std::function<void(CanvasStage &)> act;
    };
    // Covers calls at once and animated, plus plain view geometry on both the scroll view and the
    // canvas. A row has one bad call, so it can be held to one message.
    const Case cases[] = {
        { "a NaN zoom", [&](CanvasStage &s) { s.scroll->setZoomScale(nan); } },
        { "an infinite animated zoom", [&](CanvasStage &s) { s.scroll->setZoomScale(inf, true); } },
        { "a zoom about an infinite point",
            [&](CanvasStage &s) {
                s.scroll->zoomAboutPoint(1, { inf, 0 });
            } },
        { "a NaN offset",
            [&](CanvasStage &s) {
                s.scroll->setContentOffset({ nan, 10 });
            } },
        { "an infinite animated offset",
            [&](CanvasStage &s) {
                s.scroll->setContentOffset({ 0, -inf }, true);
            } },
        { "a NaN rectangle",
            [&](CanvasStage &s) {
                s.scroll->zoomToRect({ 0, 0, nan, 100 }, true);
            } },
        { "a NaN frame",
            [&](CanvasStage &s) {
                s.scroll->setFrame({ 0, 0, nan, 800 });
            } },
        { "infinite bounds",
            [&](CanvasStage &s) {
                s.scroll->setBounds({ 0, 0, 1000, inf });
            } },
        { "an infinite centre",
            [&](CanvasStage &s) {
                s.canvas->setCenter({ inf, 0 });
            } },
        { "a NaN minimum zoom", [&](CanvasStage &s) { s.scroll->setMinimumZoomScale(nan); } },
        { "an infinite content size",
            [&](CanvasStage &s) {
                s.scroll->setContentSize({ inf, 1 });
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CanvasStage s;
        // Starts from values that are not defaults, so a refused call that resets the view would
        // show as well as one that stores the bad value.
        s.scroll->setZoomScale(0.25);
        s.scroll->setContentOffset({ 120'000, 110'000 });
        // The setup has made delegate calls of its own, and the row must count only what the bad
        // call causes.
        s.delegate.calls.clear();
        const QRectF frame = s.scroll->frame(), bounds = s.scroll->bounds(), canvas = s.canvas->frame();
        const QSizeF content = s.scroll->contentSize();
        const qreal minimum = s.scroll->minimumZoomScale();
        // Created after the setup, so messages from building the stage are not counted.
        Warnings warnings;
        c.act(s);
        // Gives an animation time to run: one that started in spite of the bad value would change
        // the state checked below.
        s.settle(0.5);
        // A stored NaN fails here too, since NaN equals nothing, not even itself.
        EXPECT_EQ(s.scroll->zoomScale(), 0.25);
        EXPECT_EQ(s.scroll->frame(), frame);
        EXPECT_EQ(s.scroll->bounds(), bounds);
        EXPECT_EQ(s.canvas->frame(), canvas);
        EXPECT_EQ(s.scroll->contentSize(), content);
        EXPECT_EQ(s.scroll->minimumZoomScale(), minimum);
        EXPECT_TRUE(s.delegate.calls.isEmpty()) << s.delegate.calls.join(' ').toStdString();
        // Exactly one message: a silent refusal fails, and so does logging the same value again at
        // a deeper level.
        EXPECT_EQ(Warnings::messages().size(), 1) << Warnings::messages().join('\n').toStdString();
    }
}

TEST(ScrollViewCanvas, ZoomsAreClampedAndOffsetsKeptInTheContent)
{
    struct Case
    {
        const char *why;
        qreal zoom;
        QPointF offset;
        qreal zoomAfter;
        QPointF offsetAfter;
    };
    // The far edge at scale 0.5 is the content's 500,000 less the view's 1000, so 600,000 becomes
    // 499,000. At the minimum the canvas measures 800 by 800 in a view of 1000 by 800, which
    // leaves nothing to scroll.
    const Case cases[] = {
        { "above the maximum", 7, { 10, 10 }, 2, { 10, 10 } },
        { "below the minimum", 0.00001, { 0, 0 }, 0.0008, { 0, 0 } },
        { "a negative offset", 1, { -500, -20 }, 1, { 0, 0 } },
        { "past the far edge", 0.5, { 600'000, 10 }, 0.5, { 500'000 - 1000, 10 } },
        { "at the minimum nothing moves", 0.0008, { 300, 300 }, 0.0008, { 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // An animated offset must end where the immediate one does, so both run against the same
        // expected values on a fresh stage.
        for (bool animated : { false, true }) {
            CanvasStage s;
            s.scroll->setZoomScale(c.zoom);
            s.scroll->setContentOffset(c.offset, animated);
            // Needed for the animated pass, whose offset is still on its way when the call
            // returns.
            s.settle(0.5);
            EXPECT_NEAR(s.scroll->zoomScale(), c.zoomAfter, 1e-12);
            EXPECT_NEAR(s.scroll->contentOffset().x(), c.offsetAfter.x(), 1e-6);
            EXPECT_NEAR(s.scroll->contentOffset().y(), c.offsetAfter.y(), 1e-6);
        }
    }
}
