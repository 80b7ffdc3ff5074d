// A pager with a vertical scroll view inside: one of them moves per drag, each tells the delegate
// as itself, and wheel events go to the innermost view that can move. Content touches of a scroll
// view wait 0.15 s for a drag before a button hears of them.
#include "ScrollStage.h"

#include "platform/uikit/Control.h"

#include <gtest/gtest.h>

using namespace ui;
using scrolltest::Stage;

namespace {

// The outer scroll view pages sideways (tag 1); its first page is a vertical list (tag 2).
struct NestedStage : Stage
{
    // Fills the pager's first page, so every touch at kFinger lands on the list first and the
    // pager lies behind it.
    std::shared_ptr<ScrollView> inner = std::make_shared<ScrollView>(QRectF(0, 0, 500, 400));
    NestedStage()
        : Stage(QSizeF(1500, 400))
    {
        scroll->setTag(1);
        scroll->setPagingEnabled(true);
        inner->setTag(2);
        // No wider than its frame, so the list cannot move sideways. Vertically it has 2000 - 400
        // = 1600 pt to go.
        inner->setContentSize({ 500, 2000 });
        // Both views report to one delegate, which gives a single list of calls in order. The
        // tags, added to each call through nameSender, tell the two apart.
        inner->setDelegate(&delegate);
        scroll->addSubview(inner);
        delegate.nameSender = true;
    }
    // The pager was handed a shared pointer to the list as its subview, so the list may outlive
    // this struct's own members. The delegate belongs to the base stage, and clearing it here
    // keeps the list from holding a pointer to it during the rest of the teardown.
    ~NestedStage() { inner->setDelegate(nullptr); }
};

const QPointF kFinger(250, 200);

} // namespace

TEST(ScrollViewNesting, OneViewMovesPerDragAndTellsAsItself)
{
    // A drag, the final offsets of both views and the calls. The view that did not win the drag
    // must stay at its start and say nothing. For the pager, 300 pt is past the middle of a 500 pt
    // page, so it ends at 500.
    struct Case
    {
        const char *why;
        QPointF by;
        QPointF outer, inner;
        QStringList calls;
    };
    const Case cases[] = {
        { "a vertical drag is the inner list's", { 0, -100 }, { 0, 0 }, { 0, 100 },
            { "willBeginDragging:2", "willEndDragging:2", "didEndDragging(NO):2" } },
        { "a sideways drag is the pager's: the list cannot move sideways", { -300, 0 }, { 500, 0 }, { 0, 0 },
            { "willBeginDragging:1", "willEndDragging:1", "didEndDragging(YES):1", "willBeginDecelerating:1",
                "didEndDecelerating:1" } },
        { "a mostly sideways diagonal drag is the pager's too", { -300, -100 }, { 500, 0 }, { 0, 0 },
            { "willBeginDragging:1", "willEndDragging:1", "didEndDragging(YES):1", "willBeginDecelerating:1",
                "didEndDecelerating:1" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        NestedStage s;
        // The hold removes the speed, so the list stops where the finger leaves it and the pager
        // chooses its page by position alone.
        s.drag(kFinger, c.by, 20, 0.016, 0.2);
        s.settle();
        EXPECT_EQ(s.scroll->contentOffset(), c.outer);
        EXPECT_EQ(s.inner->contentOffset(), c.inner);
        EXPECT_EQ(s.delegate.calls, c.calls);
    }
}

TEST(ScrollViewNesting, WheelGoesToTheInnermostViewThatCanMove)
{
    // One wheel event. Here outer and inner are the offsets right after it, before the burst has
    // ended. In the last case the list is at its end, 1600, and the pager's content is no higher
    // than its viewport, so neither can take the event.
    struct Case
    {
        const char *why;
        QPointF innerStart, delta;
        bool consumed;
        QPointF outer, inner;
        QStringList calls; // the whole burst, each call naming its sender
    };
    const Case cases[] = {
        { "vertical: the list", { 0, 0 }, { 0, -40 }, true, { 0, 0 }, { 0, 40 },
            { "willBeginDragging:2", "willEndDragging:2", "didEndDragging(NO):2" } },
        { "sideways: the pager, as the list cannot; it settles back on its page", { 0, 0 }, { -40, 0 }, true,
            { 40, 0 }, { 0, 0 },
            { "willBeginDragging:1", "willEndDragging:1", "didEndDragging(NO):1",
                "didEndScrollingAnimation:1" } },
        { "vertical at the list's end: nobody", { 0, 1600 }, { 0, -40 }, false, { 0, 0 }, { 0, 1600 }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        NestedStage s;
        s.inner->setContentOffset(c.innerStart);
        EXPECT_EQ(s.wheel(kFinger, c.delta, 1), c.consumed);
        // Must be checked before settle: the pager is at 40 now and goes back to its page once the
        // burst is over.
        EXPECT_EQ(s.scroll->contentOffset(), c.outer);
        EXPECT_EQ(s.inner->contentOffset(), c.inner);
        // Lets the quiet time pass that ends the burst, as the will-end and did-end calls come
        // only then.
        s.settle();
        EXPECT_EQ(s.delegate.calls, c.calls);
    }
}

namespace {

// Counts what it hears, so a test can tell a touch that never arrived (all zero) from one that was
// taken back (one down, one cancel).
class Button : public Control
{
public:
    int downs = 0, ups = 0, cancels = 0;
    bool everHighlighted = false;
    explicit Button(const QRectF &frame)
        : Control(frame)
    {
        addTarget([this](Control &, Event *) { ++downs; }, ControlEventTouchDown);
        addTarget([this](Control &, Event *) { ++ups; }, ControlEventTouchUpInside);
        addTarget([this](Control &, Event *) { ++cancels; }, ControlEventTouchCancel);
    }

protected:
    // Keeps the highlight once seen. A test that only samples isHighlighted() could miss a short
    // one between two samples.
    void stateDidChange() override { everHighlighted |= isHighlighted(); }
};

} // namespace

TEST(ScrollViewNesting, ContentTouchesWaitForADrag)
{
    // The quick scripts act within the 0.15 s delay, the others after it.
    enum Script { HoldThenLift, QuickTap, QuickDrag, HoldThenDrag };
    struct Case
    {
        const char *why;
        bool delays, canCancel;
        Script script;
        // The two samples lie on either side of the 0.15 s delay. The quick scripts do not take
        // them, so their values stay false.
        bool highlightedAt100ms, highlightedAt160ms;
        int downs, ups, cancels;
        bool scrolled;
    };
    const Case cases[] = {
        { "held still, the button highlights after 0.15 s, not before", true, true, HoldThenLift, false, true,
            1, 1, 0, false },
        { "a quick tap reaches the button whole when it lifts", true, true, QuickTap, false, false, 1, 1, 0,
            false },
        { "a quick drag never highlights it", true, true, QuickDrag, false, false, 0, 0, 0, true },
        { "a drag after the delay takes the touch back from it", true, true, HoldThenDrag, false, true, 1, 0,
            1, true },
        { "without cancelling, a touch the button has never becomes a drag", true, false, HoldThenDrag, false,
            true, 1, 1, 0, false },
        { "without the delay the button highlights at once", false, true, HoldThenLift, true, true, 1, 1, 0,
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.scroll->setDelaysContentTouches(c.delays);
        s.scroll->setCanCancelContentTouches(c.canCancel);
        auto button = std::make_shared<Button>(QRectF(100, 100, 200, 60));
        s.scroll->addSubview(button);
        // The middle of the button, which spans y 100 to 160.
        const QPointF at(200, 130);
        s.advance(0.05);
        const int id = s.window->beginTouch(at, s.time);
        bool at100 = false, at160 = false;
        switch (c.script) {
        // Lifts after 0.08 s, before the delay has run out. The button still has to hear both down
        // and up, so the held touch is delivered at the lift.
        case QuickTap:
            s.advance(0.08);
            s.window->endTouch(id, at, s.time);
            break;
        // 45 pt in 48 ms, so the scroll view has its drag before the button hears of the touch.
        case QuickDrag:
            for (int i = 1; i <= 3; ++i) {
                s.advance(0.016);
                s.window->moveTouch(id, at - QPointF(0, 15 * i), s.time);
            }
            // The finger stays down past the 0.15 s mark, to show that the delay running out does
            // not hand the touch to the button once a drag has begun.
            s.advance(0.2);
            s.window->endTouch(id, at - QPointF(0, 45), s.time);
            break;
        case HoldThenLift:
        case HoldThenDrag:
            s.advance(0.1);
            at100 = button->isHighlighted();
            s.advance(0.06);
            at160 = button->isHighlighted();
            // The button already has the touch here. If the scroll view may cancel it, the button
            // hears a cancel and the content scrolls. If not, the button keeps it to the end: the
            // finger lifts at y 85, 15 pt above the button, and that still counts as touch-up
            // inside.
            if (c.script == HoldThenDrag) {
                for (int i = 1; i <= 3; ++i) {
                    s.advance(0.016);
                    s.window->moveTouch(id, at - QPointF(0, 15 * i), s.time);
                }
                s.window->endTouch(id, at - QPointF(0, 45), s.time);
            } else {
                s.window->endTouch(id, at, s.time);
            }
            break;
        }
        EXPECT_EQ(at100, c.highlightedAt100ms);
        EXPECT_EQ(at160, c.highlightedAt160ms);
        // Stronger than the samples: no highlight at any moment of the drag, however short.
        if (c.script == QuickDrag) {
            EXPECT_FALSE(button->everHighlighted);
        }
        EXPECT_EQ(button->downs, c.downs);
        EXPECT_EQ(button->ups, c.ups);
        EXPECT_EQ(button->cancels, c.cancels);
        EXPECT_EQ(s.scroll->contentOffset().y() > 0, c.scrolled);
        // Whichever way the touch ended, the highlight must be gone.
        EXPECT_FALSE(button->isHighlighted());
    }
}
