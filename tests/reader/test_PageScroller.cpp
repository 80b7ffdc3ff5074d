// The reader's own scroll moves on their own, over a plain scroll view: stepping stays inside the
// content, a zoomed-out column sits in the middle of any width 0.5 s after the last layout pass and
// only while it is shown, a hold ends 0.3 s after the last fling, and a part that went leaves
// nothing pending.
#include "reader/PageScroller.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The scroll view asks its delegate which view to zoom, and this one names the column.
struct ColumnZoom : ui::ScrollViewDelegate
{
    std::shared_ptr<ui::View> column;
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override { return column.get(); }
};

// Fixture whose part is declared after scroll and columnShown, so it is destroyed first, while the
// scroll view it points to and the flag its callback reads still exist.
class PageScrollerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        scroll = std::make_shared<ui::ScrollView>(QRectF(0, 0, 800, 700));
        part.setScrollView(scroll.get());
    }
    void TearDown() override
    {
        // A test's delegate lived in the test's body and is gone by now, so the scroll view must
        // not keep the pointer.
        scroll->setDelegate(nullptr);
        fnd::Clock::setSystem();
    }

    std::shared_ptr<ui::ScrollView> scroll;
    bool columnShown = true;
    PageScroller part { [this] { return columnShown; } };
};

TEST_F(PageScrollerTest, SteppingStaysInsideTheContent)
{
    // The furthest offset is the content height less the view's 700: 3000 gives 2300, so 2200 +
    // 200 stops there. Content of 400 would give -300, which becomes 0. A screen step of 700 moves
    // 600, so 100 points stay in sight.
    struct Case
    {
        const char *why;
        qreal contentHeight, startY;
        std::function<void(PageScroller &)> step;
        qreal endY;
    } cases[] = {
        { "up", 3000, 500, [](auto &p) { p.scrollUp(200); }, 300 },
        { "up stops at the top", 3000, 100, [](auto &p) { p.scrollUp(200); }, 0 },
        { "down", 3000, 500, [](auto &p) { p.scrollDown(200); }, 700 },
        { "down stops at the last screen", 3000, 2200, [](auto &p) { p.scrollDown(200); }, 2300 },
        { "content shorter than the view stays at the top", 400, 0, [](auto &p) { p.scrollDown(200); }, 0 },
        { "a screen down is the height less 100", 3000, 0, [](auto &p) { p.pageDown(700); }, 600 },
        { "a screen up", 3000, 1000, [](auto &p) { p.pageUp(700); }, 400 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        scroll->setContentSize(QSizeF(800, c.contentHeight));
        scroll->setContentOffset(QPointF(40, c.startY));
        c.step(part);
        EXPECT_EQ(scroll->contentOffset(), QPointF(40, c.endY)) << "across the page the view stays put";
    }
}

TEST_F(PageScrollerTest, AZoomedOutColumnSitsInTheMiddleHalfASecondAfterTheLastLayoutPass)
{
    ColumnZoom zoom;
    zoom.column = std::make_shared<ui::View>(QRectF(0, 0, 800, 2400));
    scroll->addSubview(zoom.column);
    scroll->setContentSize(QSizeF(800, 2400));
    scroll->setDelegate(&zoom);
    scroll->setMinimumZoomScale(0.25);
    scroll->setMaximumZoomScale(4);
    // The column is 800 wide, so 400 at zoom 0.5. A view of 1000 leaves 600 over, or 300 a side;
    // one of 600 leaves 200, or 100 a side. Each inset differs from the one before it, which the
    // check made 1 ms before the delay is up relies on.
    struct Case
    {
        const char *why;
        qreal zoom;
        qreal width;
        ui::EdgeInsets inset;
    } cases[] = {
        { "zoomed out to 0.5 in a wider view", 0.5, 1000, { 0, 300, 0, 300 } },
        { "and narrower again", 0.5, 600, { 0, 100, 0, 100 } },
        { "zoom 1: no insets", 1, 900, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        scroll->setZoomScale(c.zoom);
        // An x of -50 is off centre in both zoomed-out cases, so the equal margins checked below
        // must come from the part.
        scroll->setContentOffset(QPointF(-50, 120));
        scroll->setFrame(QRectF(0, 0, c.width, 600));
        part.scheduleCentring();
        fnd::Clock::advance(PageScroller::kCentreDelayMs - 10);
        part.scheduleCentring();
        fnd::Clock::advance(PageScroller::kCentreDelayMs - 1);
        EXPECT_NE(scroll->contentInset(), c.inset) << "the wait restarts with every pass";
        fnd::Clock::advance(1);
        EXPECT_EQ(scroll->contentInset(), c.inset);
        if (c.zoom < 1) {
            const qreal left = zoom.column->frame().left() - scroll->contentOffset().x();
            const qreal right = c.width - (zoom.column->frame().right() - scroll->contentOffset().x());
            EXPECT_EQ(left, right) << "as much room on either side";
        }
        EXPECT_EQ(scroll->contentOffset().y(), 120) << "the vertical position is kept";
    }

    // The view is still 900 wide, so a shown column would get (900 - 400) / 2 = 250 a side; zero
    // insets show that the callback's answer prevented it.
    scroll->setZoomScale(0.5);
    columnShown = false;
    part.scheduleCentring();
    fnd::Clock::advance(PageScroller::kCentreDelayMs);
    EXPECT_EQ(scroll->contentInset(), ui::EdgeInsets {}) << "a column gone meanwhile is left alone";
}

TEST_F(PageScrollerTest, AHoldEndsAfterTheLastFlingAndAGonePartLeavesNothingPending)
{
    part.holdScrolling();
    EXPECT_FALSE(scroll->isScrollEnabled());
    fnd::Clock::advance(PageScroller::kHoldMs - 100);
    part.holdScrolling();
    fnd::Clock::advance(PageScroller::kHoldMs - 1);
    EXPECT_FALSE(scroll->isScrollEnabled()) << "each fling restarts the hold";
    fnd::Clock::advance(1);
    EXPECT_TRUE(scroll->isScrollEnabled());

    std::optional<PageScroller> gone;
    gone.emplace([] { return true; });
    // The address serves as a key for counting pending calls and is not dereferenced once the part
    // is gone.
    const void *goneKey = &*gone;
    gone->setScrollView(scroll.get());
    gone->holdScrolling();
    gone->scheduleCentring();
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(goneKey), 2);
    gone.reset();
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(goneKey), 0);
    // This wait is longer than the hold, so both dropped calls would have come due; the end of the
    // hold would have switched scrolling back on.
    fnd::Clock::advance(PageScroller::kCentreDelayMs);
    EXPECT_FALSE(scroll->isScrollEnabled()) << "nothing ran for the part that went";
}

} // namespace
