// Tooltip geometry: placement against the host's edges, heights with and without a control,
// arrow points of target views, and dismissal rules.
#include "base/views/FUISegmentedControl.h"
#include "base/views/JDFTooltipView.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {
// The expected positions below are worked out from this window's width of 1000.
struct Host
{
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 1000, 700));
    // With the clock on manual, animations move only when a test calls advanceTo(), so results
    // don't depend on real time.
    Host() { AnimationClock::shared().setManual(true); }
};
} // namespace

TEST(JDFTooltipView, FrameAgainstTheHostEdges)
{
    struct Case
    {
        const char *why;
        QPointF point;
        int direction;
        QString button;
        qreal x;
        bool yAtPoint; // direction 0: top at the point; 2: bottom at the point
        qreal extra; // height beyond label + 34
    };
    // Normally x is the spot minus 30, so 100 gives 70. For 900 that would reach 870 + 250 = 1120,
    // past the host's 1000, so x becomes 1000 - 250 = 750. For 760 that same 750 would leave the
    // arrow only 10 from the bubble's left edge, so x is 736 instead.
    const Case cases[] = {
        { "room to the right: the bubble starts 30 left of the spot", { 100, 200 }, 0, "", 70, true, 0 },
        { "near the right edge: the right edge meets the host's", { 900, 200 }, 0, "", 750, true, 0 },
        { "direction 2: the bottom edge at the spot", { 100, 400 }, 2, "", 70, false, 0 },
        { "a one-character button title adds 50", { 100, 400 }, 2, "O", 70, false, 50 },
        { "just past the overflow line the arrow keeps 24 from the bubble's edge", { 760, 200 }, 0, "",
            760 - 24, true, 0 },
        { "near the left edge nothing pulls the bubble back in", { 10, 200 }, 0, "", 10 - 30, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Host h;
        auto tip = std::make_shared<JDFTooltipView>(
            c.point, h.window.get(), "Some helpful words", c.direction, 250);
        // Set before show(), because the frame read afterwards must already include the extra
        // height for the button.
        tip->setTooltipButtonTitle(c.button);
        tip->show();
        const QRectF f = tip->frame();
        // Measured rather than written as a number, since the height of the text depends on the
        // font in use.
        const qreal labelHeight = tip->tooltipTextLabel()->frame().height();
        // Without this an empty, zero-height label would still satisfy the height formula below.
        EXPECT_GT(labelHeight, 0);
        EXPECT_DOUBLE_EQ(f.x(), c.x);
        EXPECT_DOUBLE_EQ(f.width(), 250);
        EXPECT_DOUBLE_EQ(f.height(), labelHeight + 34 + c.extra);
        EXPECT_DOUBLE_EQ(c.yAtPoint ? f.y() : f.y() + f.height(), c.point.y());
        EXPECT_EQ(tip->superview(), h.window.get());
    }
}

TEST(JDFTooltipView, ArrowPointOfATargetView)
{
    struct Case
    {
        const char *why;
        int direction;
        QPointF point;
    };
    const Case cases[] = {
        { "0: middle of the bottom edge", 0, { 150, 240 } },
        { "1: middle of the left edge", 1, { 100, 220 } },
        { "2: middle of the top edge", 2, { 150, 200 } },
        { "3: middle of the right edge", 3, { 200, 220 } },
        { "any other: the origin", 7, { 0, 0 } },
    };
    Host h;
    // The box and the target are both offset by (50, 100), so in the window the target spans (100,
    // 200) to (200, 240). Its bottom middle is (150, 240); a point left in the box's coordinates
    // would be wrong by that offset.
    auto box = std::make_shared<View>(QRectF(50, 100, 400, 400));
    auto target = std::make_shared<View>(QRectF(50, 100, 100, 40));
    h.window->addSubview(box);
    box->addSubview(target);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The tooltip isn't shown: the arrow point depends only on the target, the host and the
        // direction.
        JDFTooltipView tip(target.get(), h.window.get(), "t", c.direction, 200);
        EXPECT_EQ(tip.pointForTargetView(target.get(), c.direction), c.point);
    }
    // The frame is not at the origin, so (0, 0) can't come from the frame by chance; its bottom
    // middle would be (15, 20).
    auto orphan = std::make_shared<View>(QRectF(10, 10, 10, 10));
    JDFTooltipView lone(orphan.get(), h.window.get(), "t", 0, 200);
    EXPECT_EQ(lone.arrowPoint(), QPointF(0, 0)) << "a target without a superview points at the origin";
}

TEST(JDFTooltipView, ArrowStaysInsideTheHost)
{
    Host h;
    auto tip = std::make_shared<JDFTooltipView>(QPointF(995, 100), h.window.get(), "t", 0, 250);
    tip->show();
    // The sum is 978, so the arrow has moved 17 points left of the 995 that was asked for.
    EXPECT_DOUBLE_EQ(tip->arrowPoint().x(), 1000 - 10 - 7 - 5);
}

TEST(JDFTooltipView, TapsDismissExceptOnItsControls)
{
    struct Case
    {
        const char *why;
        bool onButton;
        bool dismissOnTouch;
        bool dismissed;
    };
    const Case cases[] = {
        { "a tap on the text dismisses", false, true, true },
        { "a tap on the button reaches the button", true, true, false },
        { "dismissOnTouch off keeps it", false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Host h;
        auto tip = std::make_shared<JDFTooltipView>(QPointF(300, 100), h.window.get(), "Some text", 0, 250);
        tip->setTooltipButtonTitle("Go");
        tip->setDismissOnTouch(c.dismissOnTouch);
        // Counted instead of flagged, so that a block or button action that runs twice is noticed.
        int pressed = 0, hidden = 0;
        tip->tooltipButton()->addTarget([&](Control &, Event *) { ++pressed; }, ControlEventTouchUpInside);
        tip->setHideCompletionBlock([&] { ++hidden; });
        tip->show();
        // Lets the showing animation finish, so the tap meets a tooltip that is fully in place.
        AnimationClock::shared().advanceTo(AnimationClock::shared().now() + 1);
        // The cast is needed because the two branches have different pointer types with no common
        // type of their own.
        View *target = c.onButton ? static_cast<View *>(tip->tooltipButton()) : tip->tooltipTextLabel();
        // Converted to window coordinates, since that is where the touch is started.
        const QPointF p = target->convertPointTo(target->bounds().center(), nullptr);
        const double t = AnimationClock::shared().now();
        const int id = h.window->beginTouch(p, t);
        // Down and up at the same point, 0.05 s apart, make a tap.
        h.window->endTouch(id, p, t + 0.05);
        // Let the hiding animation run out.
        for (int i = 1; i <= 3; ++i)
            AnimationClock::shared().advanceTo(t + i);
        EXPECT_EQ(hidden, c.dismissed ? 1 : 0);
        EXPECT_EQ(tip->superview() == nullptr, c.dismissed);
        EXPECT_EQ(pressed, c.onButton ? 1 : 0);
    }
}

TEST(JDFTooltipView, HideWithoutAnimationRemovesAtOnce)
{
    Host h;
    auto tip = std::make_shared<JDFTooltipView>(QPointF(300, 100), h.window.get(), "t", 0, 250);
    tip->hideAnimated(false); // not shown, no blocks: nothing else happens
    int hidden = 0;
    // Set only after the first hide, so the count of 1 belongs to the second.
    tip->setHideCompletionBlock([&] { ++hidden; });
    tip->show();
    tip->hideAnimated(false);
    // The manual clock isn't advanced between hiding and this check, so the removal can't be the
    // end of an animation.
    EXPECT_EQ(tip->superview(), nullptr);
    EXPECT_EQ(hidden, 1);
}
