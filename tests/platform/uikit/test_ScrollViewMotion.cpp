// Scroll view motion on the manual clock: what the delegate hears, in order, and where the offset
// comes to rest after drags, flicks, wheel bursts, paging, directional lock and bounces.
#include "ScrollStage.h"

#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/ViewRenderer.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ui;
using scrolltest::Stage;

namespace {
// The viewport is 500 by 400 pt, so this is its centre, with room for the drags below on both
// sides.
const QPointF kFinger(250, 200);
const QStringList kDragNoDecel { "willBeginDragging", "willEndDragging", "didEndDragging(NO)" };
// This is the sequence when the offset still has to move after the finger lifts. A coast needs
// that, and so do the spring back from past an edge and the settling of a dragged page, even when
// the finger had no speed left.
const QStringList kDragDecel { "willBeginDragging", "willEndDragging", "didEndDragging(YES)",
    "willBeginDecelerating", "didEndDecelerating" };
} // namespace

TEST(ScrollViewMotion, DragsAndFlicksComeToRestWhereTheyShould)
{
    // One drag and its outcome. The offset moves against the finger, so fingerBy -160 takes it
    // from 1000 to 1160. The coast fits v * r / (1 - r) with v in pt per ms: at 1 pt per ms, r =
    // 0.998 gives 499 pt and r = 0.99 gives 99 pt. The flick near the end would pass 5000 - 400 =
    // 4600 and is held there.
    struct Case
    {
        const char *why;
        qreal rate;
        QPointF fingerBy;
        int steps;
        double hold; // still before lifting: no speed left
        QPointF start, end;
        QStringList calls;
    };
    // A flick is 16 pt per 16 ms: 1,000 pt/s upwards, so the content moves down the page.
    const Case cases[] = {
        { "a slow drag moves with the finger and ends without deceleration",
            ScrollView::kDecelerationRateNormal, { 0, -160 }, 10, 0.2, { 0, 1000 }, { 0, 1160 },
            kDragNoDecel },
        { "a flick at 1,000 pt/s coasts 499 pt more at the normal rate", ScrollView::kDecelerationRateNormal,
            { 0, -160 }, 10, 0, { 0, 1000 }, { 0, 1160 + 499 }, kDragDecel },
        { "at the fast rate the same flick coasts 99 pt", ScrollView::kDecelerationRateFast, { 0, -160 }, 10,
            0, { 0, 1000 }, { 0, 1160 + 99 }, kDragDecel },
        { "a flick towards the end stops at the end", ScrollView::kDecelerationRateNormal, { 0, -160 }, 10, 0,
            { 0, 4400 }, { 0, 4600 }, kDragDecel },
        { "a drag past the top moves half the overshoot, then springs back",
            ScrollView::kDecelerationRateNormal, { 0, 100 }, 10, 0.2, { 0, 0 }, { 0, 0 }, kDragDecel },
    };
    // Each case gets a fresh stage, so no calls or offsets carry over from the case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.scroll->setDecelerationRate(c.rate);
        s.scroll->setContentOffset(c.start);
        // The least offset seen while the finger is down. It must be caught in the pan's target,
        // because the final offset is 0 again after the spring back and shows nothing of the
        // overshoot.
        qreal deepest = 0;
        s.scroll->panGestureRecognizer()->addTarget(
            [&](GestureRecognizer &) { deepest = qMin(deepest, s.scroll->contentOffset().y()); });
        s.drag(kFinger, c.fingerBy, c.steps, 0.016, c.hold);
        // True just for the case that starts at the top and pulls down: the 100 pt drag asks for
        // offset -100 and gets half, -50.
        if (c.start.y() == 0 && c.fingerBy.y() > 0) {
            EXPECT_NEAR(deepest, -50, 0.01) << "rubber band: half of the 100 pt overshoot";
        }
        // The calls are compared after the motion has run out, since didEndDecelerating is the
        // last entry of kDragDecel.
        s.settle();
        EXPECT_NEAR(s.scroll->contentOffset().x(), c.end.x(), 1);
        EXPECT_NEAR(s.scroll->contentOffset().y(), c.end.y(), 1);
        EXPECT_EQ(s.delegate.calls, c.calls);
        EXPECT_FALSE(s.scroll->isDecelerating());
    }
}

TEST(ScrollViewMotion, WithoutBounceADragStopsAtTheEdge)
{
    Stage s;
    s.scroll->setBounces(false);
    // Watched during the drag, as an offset of 0 at the end would also fit a view that went past
    // the edge and sprang back.
    qreal lowest = 0;
    s.scroll->panGestureRecognizer()->addTarget(
        [&](GestureRecognizer &) { lowest = qMin(lowest, s.scroll->contentOffset().y()); });
    s.drag(kFinger, { 0, 100 }, 10, 0.016, 0.2);
    EXPECT_EQ(lowest, 0);
    // The offset never left the valid range, so nothing has to move after the lift and no
    // deceleration is told.
    EXPECT_EQ(s.delegate.calls, kDragNoDecel);
}

TEST(ScrollViewMotion, StopDecelerationEndsTheCoastWhereItIs)
{
    Stage s;
    s.scroll->setContentOffset({ 0, 1000 });
    // No hold before lifting, so the finger leaves at 1,000 pt/s with the offset at 1160 and the
    // coast begins.
    s.drag(kFinger, { 0, -160 }, 10, 0.016);
    ASSERT_TRUE(s.scroll->isDecelerating());
    // Only 0.2 s of the coast runs, which leaves the offset between the lift at 1160 and the
    // natural resting place at 1659.
    s.settle(0.2);
    const QPointF there = s.scroll->contentOffset();
    EXPECT_GT(there.y(), 1160);
    EXPECT_LT(there.y(), 1659);
    s.scroll->stopDeceleration();
    EXPECT_FALSE(s.scroll->isDecelerating());
    // Time goes on after the stop, to show that no leftover motion moves the offset. The
    // comparison that follows is exact for the same reason.
    s.settle();
    EXPECT_EQ(s.scroll->contentOffset(), there);
    EXPECT_EQ(s.delegate.calls, kDragDecel) << "the end of deceleration is told once";
}

TEST(ScrollViewMotion, DelegateMayMoveTheRestingPlace)
{
    Stage s;
    s.scroll->setContentOffset({ 0, 1000 });
    // Without this answer the flick would rest at 1659. The delegate's place replaces that target,
    // and the view still gets there by deceleration, with the usual calls.
    s.delegate.retarget = QPointF(0, 1300);
    s.drag(kFinger, { 0, -160 }, 10, 0.016);
    // The finger goes up 160 pt in 0.16 s, yet the velocity is positive: its sign is that of the
    // offset, not of the finger.
    EXPECT_NEAR(s.delegate.endVelocity.y(), 1000, 1) << "content points per second";
    s.settle();
    EXPECT_NEAR(s.scroll->contentOffset().y(), 1300, 0.5);
    EXPECT_EQ(s.delegate.calls, kDragDecel);
}

TEST(ScrollViewMotion, AnimatedOffsetArrivesAndIsTold)
{
    Stage s;
    s.scroll->setContentOffset({ 0, 700 }, true);
    // Partway through the animation, so the offset has to lie strictly between start and target. A
    // jump straight to 700 would fail here.
    s.advance(0.15);
    EXPECT_GT(s.scroll->contentOffset().y(), 0);
    EXPECT_LT(s.scroll->contentOffset().y(), 700);
    s.settle(0.3);
    EXPECT_EQ(s.scroll->contentOffset(), QPointF(0, 700));
    // A move made by code tells just its end. No dragging or decelerating calls belong to it.
    EXPECT_EQ(s.delegate.calls, QStringList { "didEndScrollingAnimation" });
}

TEST(ScrollViewMotion, PagingSettlesOnTheNextPageAtMost)
{
    // One sideways drag from the page at 1000. Without speed the nearer page wins: -200 leaves the
    // offset at 1200, short of the middle at 1250, and -300 takes it to 1300, past it. With speed
    // the direction decides, but one page from the start is the limit: even 1450 ends at 1500, not
    // 2000.
    struct Case
    {
        const char *why;
        qreal fingerDx;
        double hold;
        qreal end;
    };
    // Pages of 500 pt; the drag starts on the page at 1000.
    const Case cases[] = {
        { "a slow drag of 200 pt goes back to its page", -200, 0.2, 1000 },
        { "a slow drag of 300 pt passes the middle: the next page", -300, 0.2, 1500 },
        { "a fast drag of 100 pt moves on to the next page", -100, 0, 1500 },
        { "a fast drag of 450 pt still moves one page only", -450, 0, 1500 },
        { "a fast drag backwards goes to the page before", 100, 0, 500 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s(QSizeF(5000, 400));
        s.scroll->setPagingEnabled(true);
        s.scroll->setContentOffset({ 1000, 0 });
        // Fast moves are 1,000 pt/s or more.
        const int steps = qMax(5, int(std::abs(c.fingerDx) / 16));
        // Rounding the step count down keeps each step at 16 pt or more: 100 pt gives 6 steps of
        // 16.7 pt, about 1,040 pt/s, and 450 pt gives 28 steps of 16.1 pt, about 1,004 pt/s. In
        // the slow cases the hold takes that speed away again.
        s.drag(kFinger, { c.fingerDx, 0 }, steps, 0.016, c.hold);
        s.settle();
        EXPECT_NEAR(s.scroll->contentOffset().x(), c.end, 0.5);
        // Slow drags are expected to decelerate too, since the way to the page counts as
        // deceleration.
        EXPECT_EQ(s.delegate.calls, kDragDecel);
    }
}

TEST(ScrollViewMotion, WheelBurstsAreDrags)
{
    using Phase = Event::ScrollPhase;
    // A burst of equal wheel events and its outcome. The offset moves against delta: three events
    // of -40 take it from 1000 to 1120. With momentum, five events add 200 pt and the coast from
    // 2,000 pt/s adds twice 499, which gives 2198.
    struct Case
    {
        const char *why;
        bool paging;
        QPointF start, delta;
        int count;
        bool momentum; // the system's coasting follows
        // What the window answers for the burst: false means that no view took the events.
        bool consumed;
        // Empty leaves the resting place to the scroll view.
        std::optional<QPointF> retarget; // the delegate's answer to will-end-dragging
        QPointF end;
        QStringList calls;
        QPointF endVelocity; // what will-end-dragging hears
    };
    const QStringList quiet { "willBeginDragging", "willEndDragging", "didEndDragging(NO)" };
    // A burst that ends by quiet has no speed to decelerate from, so the way to a page or to the
    // delegate's place is an animation and is told as one. A finger drag in the same position
    // tells deceleration instead.
    const QStringList quietSettled = quiet + QStringList { "didEndScrollingAnimation" };
    const QStringList coasting = kDragDecel;
    // 40 pt every 20 ms: 2,000 pt/s; the momentum bursts report it as the end velocity.
    const Case cases[] = {
        { "a burst begins at its first event and ends 0.15 s after the last", false, { 0, 1000 }, { 0, -40 },
            3, false, true, {}, { 0, 1120 }, quiet, {} },
        { "momentum events end it with deceleration, which stands in for them", false, { 0, 1000 },
            { 0, -40 }, 5, true, true, {}, { 0, 1000 + 200 + 998 }, coasting, { 0, 2000 } },
        { "paging: a burst short of the middle settles back on its page", true, { 1000, 0 }, { -40, 0 }, 5,
            false, true, {}, { 1000, 0 }, quietSettled, {} },
        { "paging: past the middle it settles on the next page", true, { 1000, 0 }, { -40, 0 }, 7, false,
            true, {}, { 1500, 0 }, quietSettled, {} },
        { "paging: at the last page's edge there is nothing to scroll and no drag", true, { 4500, 0 },
            { -40, 0 }, 3, false, false, {}, { 4500, 0 }, {}, {} },
        { "a quiet end the delegate moves goes there by animation", false, { 0, 1000 }, { 0, -40 }, 3, false,
            true, QPointF(0, 1500), { 0, 1500 }, quietSettled, {} },
        { "a coasting end the delegate moves decelerates to its place", false, { 0, 1000 }, { 0, -40 }, 5,
            true, true, QPointF(0, 1300), { 0, 1300 }, coasting, { 0, 2000 } },
        { "paging with momentum: the delegate's place wins over the page", true, { 1000, 0 }, { -40, 0 }, 5,
            true, true, QPointF(2000, 0), { 2000, 0 }, coasting, { 2000, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The paged content is just as high as the viewport, so it can move sideways only.
        Stage s(c.paging ? QSizeF(5000, 400) : QSizeF(5000, 5000));
        s.scroll->setPagingEnabled(c.paging);
        s.scroll->setContentOffset(c.start);
        s.delegate.retarget = c.retarget;
        EXPECT_EQ(
            s.wheel(kFinger, c.delta, c.count, 0.02, c.momentum ? Phase::Changed : Phase::None), c.consumed);
        // The burst at the last page's edge is left out: it was not consumed and started no drag.
        if (c.count > 1 && c.consumed) {
            EXPECT_TRUE(s.scroll->isDragging());
            // Also makes the momentum cases harder: their first momentum event comes after this
            // pause, and the end velocity is still expected to be 2,000 pt/s.
            s.advance(0.1);
            EXPECT_TRUE(s.scroll->isDragging()) << "0.1 s of quiet is not the end yet";
        }
        // These four events would add 80 pt if they were scrolled as well, far outside the
        // tolerance of the end offset.
        if (c.momentum) {
            // The system's coasting: swallowed, the scroll view decelerates by itself.
            EXPECT_TRUE(s.wheel(kFinger, c.delta * 0.5, 4, 0.016, Phase::Momentum));
        }
        s.settle();
        EXPECT_NEAR(s.scroll->contentOffset().x(), c.end.x(), 1.5);
        EXPECT_NEAR(s.scroll->contentOffset().y(), c.end.y(), 1.5);
        EXPECT_EQ(s.delegate.calls, c.calls);
        // Zero is expected for the bursts that end by quiet, and also where will-end-dragging is
        // never heard and the recorded value stays as it was.
        EXPECT_NEAR(s.delegate.endVelocity.x(), c.endVelocity.x(), 1);
        EXPECT_NEAR(s.delegate.endVelocity.y(), c.endVelocity.y(), 1);
        EXPECT_FALSE(s.scroll->isDragging());
    }
}

TEST(ScrollViewMotion, DirectionalLockKeepsToTheNearAxis)
{
    // The drag is 100 pt long. At 30 degrees it is 86.6 pt sideways and 50 pt down the page, so
    // the lock has a real second movement to suppress. At 45 degrees neither axis is nearer and
    // both move.
    struct Case
    {
        const char *why;
        qreal degrees; // of the drag from the horizontal
        bool movesX, movesY;
    };
    const Case cases[] = {
        { "30 degrees from the horizontal keeps to it", 30, true, false },
        { "30 degrees from the vertical keeps to that", 60, false, true },
        { "a diagonal drag moves freely", 45, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.scroll->setDirectionalLockEnabled(true);
        // Starting away from all edges leaves both axes free to move, so an unchanged coordinate
        // can only come from the lock.
        s.scroll->setContentOffset({ 1000, 1000 });
        const qreal r = qDegreesToRadians(c.degrees);
        s.drag(kFinger, QPointF(-std::cos(r), -std::sin(r)) * 100, 10, 0.016, 0.2);
        // Exact comparison on purpose: a locked axis may not drift even by a fraction of a point.
        EXPECT_EQ(s.scroll->contentOffset().x() != 1000, c.movesX);
        EXPECT_EQ(s.scroll->contentOffset().y() != 1000, c.movesY);
    }
}

TEST(ScrollViewMotion, ScrollingOffMovesNothing)
{
    Stage s;
    s.scroll->setScrollEnabled(false);
    // Lifted with speed, so a coast would show up as well as a drag.
    s.drag(kFinger, { 0, -100 }, 10, 0.016);
    EXPECT_FALSE(s.wheel(kFinger, { 0, -40 }, 2));
    s.settle();
    EXPECT_EQ(s.scroll->contentOffset(), QPointF(0, 0));
    EXPECT_TRUE(s.delegate.calls.isEmpty());
}

TEST(ScrollViewMotion, IndicatorsShowWhileScrollingAndFadeAfterHalfASecond)
{
    // As wide as the viewport, so only the vertical axis can scroll. 1800 is the middle of its
    // 3600 pt range.
    Stage s(QSizeF(500, 4000));
    s.scroll->setContentOffset({ 0, 1800 });
    EXPECT_EQ(s.scroll->subviews().size(), 0) << "code that sets the offset shows no indicator";
    s.wheel(kFinger, { 0, -40 }, 1);
    ASSERT_EQ(s.scroll->subviews().size(), 1) << "only the vertical axis has more content";
    // A plain pointer into the subviews: it may be used only while the knob is still among them.
    // The last check, after the fade, therefore looks at the list and not at the knob.
    const View *knob = s.scroll->subviews().front().get();
    // 400 of 4000 pt visible: a tenth of the 396 pt track, halfway down it.
    EXPECT_NEAR(knob->frame().height(), 39.6, 0.01);
    // The knob's frame is in content coordinates, which move with the offset. Taking the offset
    // away gives its place in the viewport, near the middle at 200.
    EXPECT_NEAR(knob->frame().center().y() - s.scroll->contentOffset().y(), 200, 20);
    EXPECT_EQ(knob->alpha(), 1);
    s.advance(0.15 + 0.3); // the burst ended; 0.45 s since the last scroll
    EXPECT_EQ(knob->alpha(), 1);
    // Now 0.6 s after the last scroll, past the half second of full opacity. The next 0.2 s finish
    // the fade, and the knob leaves the subviews.
    s.advance(0.15); // fading
    EXPECT_LT(knob->alpha(), 1);
    s.advance(0.2);
    EXPECT_TRUE(s.scroll->subviews().isEmpty());
}

TEST(ScrollViewMotion, IndicatorIsDrawnAboveTheContent)
{
    Stage s(QSizeF(500, 4000));
    auto content = std::make_shared<View>(QRectF(0, 0, 500, 4000));
    content->setBackgroundColor(Qt::white);
    s.scroll->addSubview(content);
    // Brings up the knob after the content was added. The picture is taken without advancing the
    // clock, so the knob has not begun to fade.
    s.wheel(kFinger, { 0, -40 }, 1);
    const View *knob = s.scroll->subviews().back().get();
    ASSERT_NE(knob, content.get()) << "the knob stays in front of the content";
    // One pixel per point and as large as the viewport, so a window point can be used directly as
    // a pixel position.
    QImage img(500, 400, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    ViewRenderer().render(*s.window, p, QRectF(0, 0, 500, 400));
    // Ends painting before the pixels of the image are read.
    p.end();
    // A null view stands for the window: this takes the knob's centre from content coordinates to
    // the place where it was drawn.
    const QPointF mid = s.scroll->convertPointTo(knob->frame().center(), nullptr);
    EXPECT_LT(qGray(img.pixel(mid.toPoint())), 200) << "knob painted over the white content";
    EXPECT_EQ(qGray(img.pixel(mid.toPoint() - QPoint(20, 0))), 255) << "content beside it untouched";
}
