// The row gestures' shared rules: what a swipe's release does by distance, how fast a dragged row
// scrolls the table by its distance from an edge, and where those steps stop.
#include "base/views/RowEdgeScroller.h"
#include "base/views/RowSwipe.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ScrollView.h"

#include <gtest/gtest.h>

// The limits are strict: a slide has to exceed 20 points to change the level and exceed two thirds
// of the width to delete. With a width of 300, 200 still indents and 201 deletes; the left side
// mirrors this.
TEST(RowSwipe, TheReleaseDistanceDecides)
{
    using Outcome = RowSwipe::Outcome;
    struct Case
    {
        const char *why;
        // Signed distance: positive is to the right, negative to the left.
        qreal slid;
        Outcome outcome;
    };
    // A row 300 points wide: two thirds are 200 points.
    const Case cases[] = {
        { "no slide changes nothing", 0, Outcome::None },
        { "20 points right is not yet past the level distance", 20, Outcome::None },
        { "20 points left is not yet past the level distance", -20, Outcome::None },
        { "past 20 points right indents", 21, Outcome::Indent },
        { "past 20 points left outdents", -21, Outcome::Outdent },
        { "exactly two thirds right still indents", 200, Outcome::Indent },
        { "exactly two thirds left still outdents", -200, Outcome::Outdent },
        { "beyond two thirds right deletes", 201, Outcome::Delete },
        { "beyond two thirds left deletes", -201, Outcome::Delete },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RowSwipe::outcomeAt(c.slid, 300), c.outcome);
    }
}

// The rate grows linearly from 0 at a sixth's inner border to the maximum at the edge. For y = 550
// it is (550 - 500) / 100 * 15 = 7.5; for y = 50 it is (50 - 100) / 100 * 15 = -7.5. Past an edge
// it is capped, so 700 gives 15 rather than 30.
TEST(RowEdgeScroller, TheOuterSixthsScrollFasterNearerTheEdge)
{
    struct Case
    {
        const char *why;
        qreal y, rate;
    };
    // A table 600 points tall: the sixths are 100 points; 15 points a frame at the edge.
    const Case cases[] = {
        { "the middle stands still", 300, 0 },
        { "the bottom sixth's inner border stands still", 500, 0 },
        { "half way into the bottom sixth: half speed down", 550, 7.5 },
        { "the bottom edge: full speed down", 600, 15 },
        { "below the table: no faster than at the edge", 700, 15 },
        { "the top sixth's inner border stands still", 100, 0 },
        { "half way into the top sixth: half speed up", 50, -7.5 },
        { "the top edge: full speed up", 0, -15 },
        { "above the table: no faster than at the edge", -100, -15 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_DOUBLE_EQ(RowEdgeScroller::rateAt(c.y, 600, 15), c.rate);
    }
}

// The largest offset is content height plus bottom inset minus the table's height: 2000 - 600 =
// 1400, or 2400 with the inset of 1000. A step from 1395 would reach 1410, so it stops at 1400
// without the inset. Content of 300 leaves no room to scroll.
TEST(RowEdgeScroller, StepsStayInsideTheContentAndItsInset)
{
    struct Case
    {
        const char *why;
        // The pointer is a y in the table's 600 points; the offsets before and after are content
        // offsets.
        qreal contentHeight, bottomInset, offset, pointer, after;
    };
    const Case cases[] = {
        { "a full step down", 2000, 0, 0, 600, 15 },
        { "stops at the content's end", 2000, 0, 1395, 600, 1400 },
        { "the inset below counts as content", 2000, 1000, 1395, 600, 1410 },
        { "a full step up", 2000, 0, 100, 0, 85 },
        { "stops at the top", 2000, 0, 5, 0, 0 },
        { "content shorter than the table does not move", 300, 0, 0, 600, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ui::ScrollView table(QRectF(0, 0, 100, 600));
        table.setContentSize(QSizeF(100, c.contentHeight));
        table.setContentInset(ui::EdgeInsets { 0, 0, c.bottomInset, 0 });
        table.setContentOffset(QPointF(0, c.offset), false);
        RowEdgeScroller scroller(table, 15);
        // Following a pointer only sets the rate. The table moves in the scrollStep call below,
        // which returns the distance really covered: 5, not 15, when the end cuts the step short.
        scroller.follow(c.pointer);
        EXPECT_DOUBLE_EQ(scroller.scrollStep(), c.after - c.offset);
        EXPECT_DOUBLE_EQ(table.contentOffset().y(), c.after);
    }
}

TEST(RowEdgeScroller, ScrollsOnceAFrameUntilStopped)
{
    ui::AnimationClock &clock = ui::AnimationClock::shared();
    // The clock is shared by the whole process, so it is put under manual control for this test
    // and handed back at the end.
    clock.setManual(true);
    clock.setTime(0);
    ui::ScrollView table(QRectF(0, 0, 100, 600));
    table.setContentSize(QSizeF(100, 2000));
    RowEdgeScroller scroller(table, 15);
    // The scroller does not move the table by itself on a frame; the callback has to call
    // scrollStep. If both did, three frames would give 90 instead of 45.
    scroller.start([&scroller] { scroller.scrollStep(); });
    scroller.follow(600);
    for (int frame = 1; frame <= 3; ++frame)
        clock.advanceTo(frame / 60.0);
    EXPECT_EQ(table.contentOffset().y(), 45) << "three frames at full speed";
    // Stopping also clears the rate, so the pointer followed earlier leaves no speed behind.
    scroller.stop();
    EXPECT_EQ(scroller.rate(), 0);
    clock.advanceTo(4 / 60.0);
    EXPECT_EQ(table.contentOffset().y(), 45) << "no step after the stop";
    clock.setManual(false);
}
