// Zooming a scroll view by two fingers, a touch pad pinch and Command-wheel bursts (the latter two
// through the synthetic pinch), by code with animation, and at its limits with and without bounce.
#include "ScrollStage.h"

#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/PinchGestureRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui;
using scrolltest::Stage;

namespace {

// A stage with one zoomable page. The content size equals the page at scale 1, and the delegate
// names the page as the view to zoom. The scale may go from 0.5 to 2.
struct ZoomStage : Stage
{
    std::shared_ptr<View> page = std::make_shared<View>(QRectF(0, 0, 1000, 1400));
    ZoomStage()
    {
        scroll->addSubview(page);
        scroll->setContentSize(page->bounds().size());
        scroll->setMinimumZoomScale(0.5);
        scroll->setMaximumZoomScale(2);
        delegate.zoomView = page.get();
    }
};

enum class Input { Fingers, TouchPad, CommandWheel };

// Zooms by `factor` with the input, about window point `at`.
void zoomBy(ZoomStage &s, Input input, QPointF at, qreal factor)
{
    // Each input ends at the same total factor. A failed ASSERT_ returns from this helper only,
    // and needs it to return void.
    switch (input) {
    case Input::Fingers: {
        s.advance(0.05);
        // The fingers start 100 pt apart and move evenly away from `at`, so their midpoint stays
        // there and only their distance changes.
        const QPointF half(50, 0);
        const int a = s.window->beginTouch(at - half, s.time);
        const int b = s.window->beginTouch(at + half, s.time);
        for (int i = 1; i <= 4; ++i) {
            s.advance(0.016);
            // The factor grows in equal parts from 1: for 1.5 it is 1.125, 1.25, 1.375 and 1.5.
            const qreal f = 1 + (factor - 1) * i / 4;
            s.window->moveTouch(a, at - half * f, s.time);
            s.window->moveTouch(b, at + half * f, s.time);
        }
        s.window->endTouch(a, at - half * factor, s.time);
        s.window->endTouch(b, at + half * factor, s.time);
        break;
    }
    // The scale sent is the total since the pinch began, not the change since the last event, so
    // it begins at 1 and ends at the factor.
    case Input::TouchPad:
        s.advance(0.05);
        ASSERT_TRUE(s.window->sendPinch(Window::PinchPhase::Began, at, 1, s.time));
        for (int i = 1; i <= 4; ++i) {
            s.advance(0.016);
            s.window->sendPinch(Window::PinchPhase::Changed, at, 1 + (factor - 1) * i / 4, s.time);
        }
        s.window->sendPinch(Window::PinchPhase::Ended, at, factor, s.time);
        break;
    // Notches multiply the scale by exp(delta / kWheelZoomDivisor), so the logarithm of the factor
    // is shared out among them. For 1.5 each notch gives about 1.145, and three of them give 1.5.
    case Input::CommandWheel:
        // Three notches of one burst.
        ASSERT_TRUE(s.wheel(at, QPointF(0, ScrollView::kWheelZoomDivisor * std::log(factor) / 3), 3, 0.02,
            Event::ScrollPhase::None, KeyModifierCommand));
        break;
    }
}

} // namespace

TEST(ScrollViewZoom, EveryPinchInputIsOneZoomAboutThePointer)
{
    struct Case
    {
        const char *why;
        Input input;
    };
    const Case cases[] = {
        { "two fingers", Input::Fingers },
        { "a touch pad pinch drives the pinch with synthetic touches", Input::TouchPad },
        { "a Command-wheel burst is one pinch", Input::CommandWheel },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ZoomStage s;
        s.scroll->setContentOffset({ 200, 300 });
        const QPointF at(250, 200);
        // The page point under the pointer before the zoom: offset (200, 300) plus (250, 200) is
        // (450, 500). At scale 1.5 it lies at (675, 750) in the content, so the offset has to
        // become (425, 550) to keep it in place.
        const QPointF under = s.page->convertPointFrom(at, nullptr);
        zoomBy(s, c.input, at, 1.5);
        // Long enough for the wheel burst too, which ends only after a quiet time.
        s.settle(0.5);
        EXPECT_NEAR(s.scroll->zoomScale(), 1.5, 1e-6);
        EXPECT_EQ(s.delegate.calls, (QStringList { "willBeginZooming", "didEndZooming(1.50)" }));
        EXPECT_GT(s.delegate.zooms, 0);
        const QPointF after = s.page->convertPointFrom(at, nullptr);
        EXPECT_NEAR(after.x(), under.x(), 0.5);
        EXPECT_NEAR(after.y(), under.y(), 0.5);
    }
}

TEST(ScrollViewZoom, CommandWheelBurstEndsAfterQuiet)
{
    ZoomStage s;
    zoomBy(s, Input::CommandWheel, { 250, 200 }, 1.5);
    EXPECT_TRUE(s.scroll->isZooming());
    // Quiet for 0.1 s is not enough, and the 0.06 s that follow take it past 0.15 s. The end must
    // be told then and not before.
    s.advance(0.1);
    EXPECT_EQ(s.delegate.calls, QStringList { "willBeginZooming" });
    s.advance(0.06);
    EXPECT_FALSE(s.scroll->isZooming());
    EXPECT_EQ(s.delegate.calls.size(), 2);
}

TEST(ScrollViewZoom, ZoomPastTheLimitIsClampedOrBouncesBack)
{
    struct Case
    {
        const char *why;
        bool bouncesZoom;
        Input input;
        qreal factor;
        // Past a limit, the overshoot ratio is replaced by its square root, which halves it in
        // doublings. Factor 3 is 1.5 times the maximum 2, so the scale shows 2 * 1.225 = 2.449.
        // Factor 0.125 is a quarter of the minimum 0.5, so it shows 0.25.
        qreal during; // the scale while the fingers are past the limit
    };
    const Case cases[] = {
        { "without zoom bounce a pinch stops at the maximum", false, Input::TouchPad, 3, 2 },
        { "with it the zoom goes half as far past it, counted in doublings", true, Input::TouchPad, 3,
            2 * std::sqrt(1.5) },
        { "below the minimum alike", true, Input::TouchPad, 0.125, 0.5 * std::sqrt(0.25) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ZoomStage s;
        s.scroll->setBouncesZoom(c.bouncesZoom);
        s.advance(0.05);
        ASSERT_TRUE(s.window->sendPinch(Window::PinchPhase::Began, { 250, 200 }, 1, s.time));
        s.advance(0.016);
        s.window->sendPinch(Window::PinchPhase::Changed, { 250, 200 }, c.factor, s.time);
        EXPECT_NEAR(s.scroll->zoomScale(), c.during, 1e-6);
        s.window->sendPinch(Window::PinchPhase::Ended, { 250, 200 }, c.factor, s.time);
        const qreal limit = c.factor > 1 ? 2 : 0.5;
        // Right after the pinch ends, only a view that was let past its limit has a way back to
        // go.
        EXPECT_EQ(s.scroll->isZoomBouncing(), c.bouncesZoom);
        s.settle(0.5);
        EXPECT_NEAR(s.scroll->zoomScale(), limit, 1e-9);
        EXPECT_FALSE(s.scroll->isZoomBouncing());
        // The scale told is the limit itself, "2.00" or "0.50", not the one the fingers had
        // reached.
        EXPECT_EQ(s.delegate.calls,
            (QStringList { "willBeginZooming", QStringLiteral("didEndZooming(%1)").arg(limit, 0, 'f', 2) }))
            << "the end is told once, after the bounce";
    }
}

TEST(ScrollViewZoom, AnimatedZoomScaleMovesOverTimeAndEnds)
{
    ZoomStage s;
    s.scroll->setZoomScale(2, true);
    // Starting the animation changes nothing yet; the scale moves only as the clock advances.
    EXPECT_EQ(s.scroll->zoomScale(), 1);
    s.advance(0.15);
    EXPECT_GT(s.scroll->zoomScale(), 1);
    EXPECT_LT(s.scroll->zoomScale(), 2);
    s.settle(0.3);
    EXPECT_EQ(s.scroll->zoomScale(), 2);
    // A zoom started by code has no willBeginZooming, just the end.
    EXPECT_EQ(s.delegate.calls, QStringList { "didEndZooming(2.00)" });
    EXPECT_GT(s.delegate.zooms, 2);
}

TEST(ScrollViewZoom, OnePointerFailsThePinchAtItsFirstMove)
{
    ZoomStage s;
    s.advance(0.05);
    const int id = s.window->beginTouch({ 250, 200 }, s.time);
    EXPECT_EQ(s.scroll->pinchGestureRecognizer()->state(), GestureRecognizer::State::Possible);
    s.advance(0.016);
    // A single point of movement is enough, as the pinch does not wait for a second finger once
    // the first has moved.
    s.window->moveTouch(id, { 250, 201 }, s.time);
    EXPECT_EQ(s.scroll->pinchGestureRecognizer()->state(), GestureRecognizer::State::Failed);
    s.window->endTouch(id, { 250, 201 }, s.time);
    // The failure lasts as long as the touch. Lifting the last finger makes the recognizer ready
    // for the next one.
    EXPECT_EQ(s.scroll->pinchGestureRecognizer()->state(), GestureRecognizer::State::Possible);
}
