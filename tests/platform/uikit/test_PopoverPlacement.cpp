// Popover placement for an anchor, a set of permitted arrows and a window size.
#include "platform/uikit/Layer.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {
// Computes popover placements from plain numbers first, then shows real popovers in a window and
// holds them to the same numbers. The placement tests need no window: an anchor, a content size,
// permitted arrows and a window size go in, and an arrow direction, two frames and a tip come out.
// The window tests send touches, read the layer's shadow path and resize the window. They present
// and dismiss without animation, so the results can be read straight after the call. A popover
// still open at the end of a test is dismissed there.
constexpr qreal L = PopoverPlacement::kArrowLength;
constexpr qreal M = PopoverPlacement::kMargin;
} // namespace

TEST(PopoverPlacement, DirectionAndFrame)
{
    struct Case
    {
        const char *why;
        QRectF anchor;
        QSizeF content;
        // A set of flags that may hold several directions; the placement picks one of them and
        // reports it as the single arrow direction.
        PopoverArrowDirections permitted;
        QSizeF window;
        PopoverArrowDirection arrow;
        // The content's part of the bubble in window coordinates. The placement's whole frame also
        // covers the arrow, so it must contain this one.
        QRectF contentFrame;
        QPointF tip;
    };
    const QSizeF win(1000, 800);
    // The arrow points at the anchor, so an up arrow means a bubble below it. In the first row the
    // anchor's bottom centre is (500, 140), so content 300 wide starts at 500 - 150 = 350. In the
    // left edge row centring would give 20 - 150 = -130; the bubble moves to M, and the tip stays
    // clear of its corner instead of at the anchor's middle, 20. In the row without room both
    // sides offer 350 less arrow and margin, and the tie goes to the up arrow.
    const Case cases[] = {
        { "room below: arrow up, centred under the anchor", { 450, 100, 100, 40 }, { 300, 200 },
            PopoverArrowDirectionAny, win, PopoverArrowDirectionUp, { 350, 140 + L, 300, 200 },
            { 500, 140 } },
        { "no room below: arrow down, above the anchor", { 450, 700, 100, 40 }, { 300, 200 },
            PopoverArrowDirectionAny, win, PopoverArrowDirectionDown, { 350, 700 - L - 200, 300, 200 },
            { 500, 700 } },
        { "only left or right permitted: arrow left, right of the anchor", { 100, 300, 40, 40 }, { 300, 200 },
            PopoverArrowDirectionLeft | PopoverArrowDirectionRight, win, PopoverArrowDirectionLeft,
            { 140 + L, 220, 300, 200 }, { 140, 320 } },
        { "near the right edge: arrow right, left of the anchor", { 900, 300, 40, 40 }, { 300, 200 },
            PopoverArrowDirectionLeft | PopoverArrowDirectionRight, win, PopoverArrowDirectionRight,
            { 900 - L - 300, 220, 300, 200 }, { 900, 320 } },
        { "anchor at the left edge: pushed inside the margin, arrow still at the anchor", { 0, 100, 40, 20 },
            { 300, 200 }, PopoverArrowDirectionUp, win, PopoverArrowDirectionUp, { M, 120 + L, 300, 200 },
            { 8 + 13 + M, 120 } },
        { "no direction has room: the roomiest, shrunk to fit", { 450, 350, 100, 100 }, { 300, 500 },
            PopoverArrowDirectionUp | PopoverArrowDirectionDown, win, PopoverArrowDirectionUp,
            { 350, 450 + L, 300, 800 - M - 450 - L }, { 500, 450 } },
        { "a small window shrinks the width too", { 50, 10, 20, 20 }, { 500, 100 }, PopoverArrowDirectionUp,
            { 300, 400 }, PopoverArrowDirectionUp, { M, 30 + L, 280, 100 }, { 60, 30 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const PopoverPlacement p = PopoverPlacement::fromRect(c.anchor, c.content, c.permitted, c.window);
        EXPECT_EQ(p.arrowDirection, c.arrow);
        EXPECT_EQ(p.contentFrame, c.contentFrame);
        EXPECT_EQ(p.arrowTip, c.tip);
        // These two checks nest the rectangles for whatever row is added: content inside the
        // popover's frame, and that frame inside the window.
        EXPECT_TRUE(p.frame.contains(p.contentFrame));
        EXPECT_TRUE(QRectF(QPointF(0, 0), c.window).contains(p.frame)) << "never outside the window";
    }
}

TEST(PopoverPlacement, CentredAsADialog)
{
    struct Case
    {
        const char *why;
        QSizeF content, window;
        QRectF frame;
    };
    // The free space is halved on both axes: (1000 - 400) / 2 = 300 and (800 - 300) / 2 = 250. In
    // the second row only the width is cut, so the height stays 300 and the top stays 250.
    const Case cases[] = {
        { "fits: centred", { 400, 300 }, { 1000, 800 }, { 300, 250, 400, 300 } },
        { "too large: shrunk to the window less margins", { 2000, 300 }, { 1000, 800 },
            { M, 250, 1000 - 2 * M, 300 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const PopoverPlacement p = PopoverPlacement::centered(c.content, c.window);
        EXPECT_EQ(p.frame, c.frame);
        // A centred popover points at nothing, and the unknown direction is how the placement says
        // so.
        EXPECT_EQ(p.arrowDirection, PopoverArrowDirectionUnknown);
        // No permitted direction means the same centred placement.
        EXPECT_EQ(PopoverPlacement::fromRect({ 0, 0, 10, 10 }, c.content, 0, c.window), p);
    }
}

// The popover asks the should-dismiss handler before it closes for a tap outside; a false answer
// leaves it open and the did-dismiss handler unheard.
TEST(Popover, TapOutsideDismissesUnlessRefused)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto content = std::make_shared<View>(QRectF(0, 0, 200, 100));
    auto popover = std::make_shared<Popover>(content);
    // The handler captures this by reference, so changing it later changes the answer of a popover
    // that is already open.
    bool allow = false;
    int dismissed = 0;
    popover->setShouldDismissHandler([&] { return allow; });
    popover->setDidDismissHandler([&] { ++dismissed; });
    ASSERT_TRUE(
        popover->presentFromRect({ 100, 100, 50, 20 }, window.get(), PopoverArrowDirectionAny, false));
    EXPECT_EQ(content->window(), window.get());
    // Sends a complete tap through the window, which finds the target itself. The times passed in
    // rise from tap to tap, and the finger lifts 0.05 after it lands.
    auto tapAt = [&](QPointF p, double t) {
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
    };
    tapAt({ 700, 500 }, 1);
    EXPECT_TRUE(popover->isPopoverVisible()) << "refused by the handler";
    // Converting to a null view gives window coordinates, which the touch functions take. The tap
    // follows the content wherever the placement put it.
    tapAt(content->convertPointTo({ 10, 10 }, nullptr), 2);
    EXPECT_TRUE(popover->isPopoverVisible()) << "a tap on the content is no tap outside";
    allow = true;
    tapAt({ 700, 500 }, 3);
    EXPECT_FALSE(popover->isPopoverVisible());
    // One call for three taps: neither the refused tap nor the one on the content may count as a
    // dismissal.
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(content->window(), nullptr);
}

// The shadow and the content follow the bubble's shape: no shadow in the empty frame corners
// beside the arrow, and content cut at the rounded corners.
TEST(Popover, ShadowAndContentFollowTheBubble)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto content = std::make_shared<View>(QRectF(0, 0, 200, 100));
    auto popover = std::make_shared<Popover>(content);
    ASSERT_TRUE(popover->presentFromRect({ 300, 100, 40, 20 }, window.get(), PopoverArrowDirectionUp, false));
    const PopoverPlacement &p = popover->placement();
    const QPainterPath shadow = popover->layer()->shadowPath();
    // The shadow path is in the popover's own coordinates while the cases are in window
    // coordinates, so the frame's top left corner is subtracted before the lookup.
    const QPointF origin = p.frame.topLeft();
    struct Case
    {
        const char *why;
        QPointF windowPoint;
        bool shadowed;
    } cases[] = {
        { "the middle of the content", p.contentFrame.center(), true },
        { "just below the arrow tip", p.arrowTip + QPointF(0, 2), true },
        { "the frame's top left corner beside the arrow", p.frame.topLeft() + QPointF(1, 1), false },
        { "the content's rounded corner", p.contentFrame.topLeft() + QPointF(0.5, 0.5), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(shadow.contains(c.windowPoint - origin), c.shadowed);
    }
    // Rounding alone would not cut subviews or drawing at the corners; the layer needs masking and
    // the radius together.
    EXPECT_TRUE(content->layer()->masksToBounds());
    EXPECT_EQ(content->layer()->cornerRadius(), PopoverPlacement::kCornerRadius);
    popover->dismissPopoverAnimated(false); // an open popover holds delayed calls back
}

// A window resize places the popover again for the same anchor and arrows, as the placement
// function would for the new window size.
TEST(Popover, PlacedAgainWhenTheWindowResizes)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto popover = std::make_shared<Popover>(std::make_shared<View>(QRectF(0, 0, 200, 150)));
    const QRectF anchor(560, 350, 40, 20);
    // Without left and right, a lack of height can only turn the arrow over, which the first row
    // relies on.
    const PopoverArrowDirections permitted = PopoverArrowDirectionUp | PopoverArrowDirectionDown;
    ASSERT_TRUE(popover->presentFromRect(anchor, window.get(), permitted, false));
    ASSERT_EQ(popover->placement().arrowDirection, PopoverArrowDirectionUp) << "below the anchor at first";
    // The anchor ends at y 370 and is centred on x 580. At height 450 only 80 points remain below
    // it, too few for content 150 high, so the bubble moves above. Centred, it would span 480 to
    // 680, which fits a width of 800 but not 660.
    const struct Case
    {
        const char *why;
        QSizeF window; // each row resizes the window the previous row left
    } cases[] = {
        { "shorter: no room below any more, so the bubble goes above and its arrow turns", { 800, 450 } },
        { "narrower: the bubble slides left to stay inside the margin", { 660, 450 } },
        { "back to the first size: the first placement again", { 800, 600 } },
    };
    // A copy, so the placement made by the next resize cannot change the value it is compared
    // with.
    PopoverPlacement previous = popover->placement();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Setting the frame is the whole trigger: the new placement must be there when the call
        // returns.
        window->setFrame(QRectF(QPointF(), c.window));
        const PopoverPlacement expected
            = PopoverPlacement::fromRect(anchor, popover->popoverContentSize(), permitted, c.window);
        EXPECT_NE(expected, previous) << "the row must call for a new placement";
        EXPECT_EQ(popover->placement(), expected);
        EXPECT_EQ(popover->frame(), expected.frame);
        previous = expected;
    }
    popover->dismissPopoverAnimated(false); // an open popover holds delayed calls back
}
