// The page layout on its own: which pages get a container for a scroll position, which containers
// leave, and the position and zoom kept across a new frame, with a stand-in reader of ten pages.
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr double kW = 400;
constexpr double kH = 600;

// A reader of `count` pages whose containers take their slot, as the reader's do.
class StandInPages : public PageLayoutPages
{
public:
    int pageCount() const override { return count; }
    bool showsPdf() const override { return pdf; }
    // The index has to be set because placed() and containerOf() identify a container by it. The
    // frame comes from the layout itself, so a container sits where the layout says its slot is.
    void configurePage(const std::shared_ptr<PDFPageScrollView> &container, int index) override
    {
        container->setIndex(quint64(index));
        container->setFrame(layout->frameForPageAtIndex(index));
    }
    int currentIndex() const override { return current; }
    void setCurrentIndex(int index) override { current = index; }
    bool showsBook() const override { return pdf; }
    QRectF viewFrame() const override { return frame; }
    QSizeF viewSize() const override { return frame.size(); }
    void resizeViewport(const QSizeF &size) override { viewport = size; }
    double horizontalFraction() const override { return 0; }
    void pagesLaidOut() override { }
    void viewmodeChosen(int) override { }
    void layoutSwitched(bool) override { }
    void dropRenderCache() override { }
    void pagesRemade() override { }

    int count = 10;
    QRectF frame { 0, 0, kW, kH };
    // A default QSizeF is invalid (-1 by -1), so a viewport that was never resized can be told
    // from one that was.
    QSizeF viewport;
    int current = 0;
    bool pdf = true;
    // Set by SetUp once the layout exists. configurePage dereferences it, so it has to be in place
    // before the first tiling pass.
    PageLayout *layout = nullptr;
};

// The vertical column zooms the zoom view, as the reader's scroll delegate has it.
class ZoomColumn : public ui::ScrollViewDelegate
{
public:
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override { return zoomView; }
    ui::View *zoomView = nullptr;
};

class PageLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<StandInPages>();
        pages = owned.get();
        layout = std::make_unique<PageLayout>(std::move(owned));
        pages->layout = layout.get();
        scroll = std::make_shared<ui::ScrollView>(QRectF(0, 0, kW, kH));
        zoomView = std::make_shared<ui::View>();
        zoomView->setClipsToBounds(false);
        scroll->addSubview(zoomView);
        // The delegate holds a plain pointer, so it has to be pointed at the new zoom view
        // whenever SetUp makes one.
        column.zoomView = zoomView.get();
        scroll->setDelegate(&column);
        layout->setViews(scroll.get(), zoomView.get());
    }

    // The mode comes first because the content size depends on it: ten paged slots side by side
    // are 4000 by 600, while the vertical column is 400 wide and ten slots high. The scroll view
    // and the zoom view are then given the same size.
    void layOut(int viewmode)
    {
        layout->setViewmode(viewmode);
        scroll->setPagingEnabled(viewmode == 0);
        const QSizeF content = layout->contentSize();
        scroll->setContentSize(content);
        layout->placeZoomView(content);
    }

    // The pages whose containers are in the view tree, in page order.
    QList<int> placed() const
    {
        QList<int> out;
        for (const auto &page : layout->visiblePages())
            out.append(int(page->index()));
        // The layout's own order of containers is not part of what is tested, so the list is
        // sorted before it is compared.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Null when the page has no container among the visible ones.
    std::shared_ptr<PDFPageScrollView> containerOf(int index) const
    {
        for (const auto &page : layout->visiblePages())
            if (int(page->index()) == index)
                return page;
        return nullptr;
    }

    StandInPages *pages = nullptr;
    std::unique_ptr<PageLayout> layout;
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::View> zoomView;
    ZoomColumn column;
};

// The range is the view widened by half a slot, 200, on either side. At offset 1200 it runs from
// 1000 to 1800 and meets pages 2, 3 and 4. At 1400 it runs from 1200 to 2000, where page 2 ends
// and page 5 begins exactly at the edges; touching an edge does not count, so only 3 and 4 are
// placed.
TEST_F(PageLayoutTest, APagedPositionPlacesThePagesInViewAndHalfASlotEitherSide)
{
    const struct
    {
        const char *why;
        double offset;
        bool lowMemory;
        QList<int> pages;
        int current;
    } kCases[] = {
        { "the first page and the half slot after it", 0, false, { 0, 1 }, 0 },
        { "a middle page and both neighbours", 3 * kW, false, { 2, 3, 4 }, 3 },
        { "half way between two pages: the half slots around reach no further page", 3.5 * kW, false,
            { 3, 4 }, 3 },
        { "the last page: nothing past the book", 9 * kW, false, { 8, 9 }, 9 },
        { "low memory keeps only the page in view", 3 * kW, true, { 3 }, 3 },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // New views for each row, so that no container placed by the row before is counted.
        SetUp();
        layOut(0);
        // Low memory drops the half slots: at offset 1200 the range is 1200 to 1600, which is page
        // 3 alone.
        layout->setLowMemoryMode(c.lowMemory);
        scroll->setContentOffset(QPointF(c.offset, 0));
        // The page returned is the one at the left edge of the view: offset 1400 is 3.5 slots,
        // which gives 3.
        EXPECT_EQ(layout->tile(0), c.current);
        EXPECT_EQ(placed(), c.pages);
        for (const int page : c.pages) {
            const auto container = containerOf(page);
            ASSERT_TRUE(container);
            EXPECT_EQ(container->superview(), scroll.get()) << "paged containers sit in the scroll view";
            EXPECT_EQ(container->frame(), QRectF(page * kW, 0, kW, kH)) << "side by side, each a view";
        }
    }
}

TEST_F(PageLayoutTest, ContainersLeavingTheRangeLeaveTheViewAndThoseStayingAreKept)
{
    layOut(0);
    scroll->setContentOffset(QPointF(3 * kW, 0));
    layout->tile(0);
    const auto kept = containerOf(4);
    const auto leaving = containerOf(2);
    ASSERT_TRUE(kept && leaving);

    // One slot further, the range is 1400 to 2200. Page 2 ended at 1200 and falls out, page 5
    // comes in, and pages 3 and 4 stay.
    scroll->setContentOffset(QPointF(4 * kW, 0));
    EXPECT_EQ(layout->tile(3), 4);
    EXPECT_EQ(placed(), (QList<int> { 3, 4, 5 }));
    EXPECT_EQ(containerOf(4), kept) << "a page still in range keeps its container and its picture";
    EXPECT_FALSE(leaving->superview()) << "a page out of range leaves the view tree";
    EXPECT_FALSE(layout->listedPages().contains(leaving)) << "and is forgotten";
    EXPECT_FALSE(layout->dequeueRecycledPage()) << "a pass keeps no spare container";

    // Takes out the containers still in range as well. The test's own shared pointer keeps `kept`
    // alive, so its superview can still be asked for afterwards.
    layout->clearPages();
    EXPECT_TRUE(placed().isEmpty());
    EXPECT_FALSE(kept->superview());
}

TEST_F(PageLayoutTest, ATilingPassMakesThePageInTheMiddleOfTheViewCurrent)
{
    const struct
    {
        const char *why;
        int viewmode;
        int count;
        int pageInView;
        int current;
    } kCases[] = {
        { "paged: the page scrolled to", 0, 10, 6, 6 },
        { "vertical: the page scrolled to", 1, 10, 4, 4 },
        { "no page: the current page stays", 0, 0, 6, 2 },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        SetUp();
        pages->count = c.count;
        // None of the rows scrolls to page 2, so a new value shows that the pass chose a page, and
        // an unchanged 2 shows that it left the current page alone.
        pages->current = 2;
        layOut(c.viewmode);
        scroll->setContentOffset(layout->frameForPageAtIndex(c.pageInView).topLeft());
        layout->tilePages();
        EXPECT_EQ(pages->current, c.current);
        if (c.count > 0)
            EXPECT_TRUE(placed().contains(c.pageInView)) << "the page in view has its container";
    }
}

// The result tells two cases apart: -1 when there are no pages or tiling is locked, and a real
// page, here 0, when the position is known but no container may be built.
TEST_F(PageLayoutTest, NothingIsPlacedWithoutPagesALockOrAPdf)
{
    const struct
    {
        const char *why;
        int count;
        bool pdf;
        bool locked;
        int current;
    } kCases[] = {
        { "no document", 0, true, false, -1 },
        { "tiling locked while slots change", 10, true, true, -1 },
        { "no PDF: EPUB containers are not built here", 10, false, false, 0 },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        SetUp();
        pages->count = c.count;
        pages->pdf = c.pdf;
        layOut(0);
        layout->setTilingLocked(c.locked);
        EXPECT_EQ(layout->tile(0), c.current);
        EXPECT_TRUE(placed().isEmpty());
    }
}

TEST_F(PageLayoutTest, TheVerticalColumnZoomsItsContentButNotItsSlots)
{
    layOut(1);
    // With the default ratio of 4/3 a slot is 400 wide and about 533.3 high.
    const double slotHeight = kW * layout->verticalPageRatio();
    EXPECT_EQ(layout->frameForPageAtIndex(2), QRectF(0, 2 * slotHeight, kW, slotHeight));
    // The limits are widened first so that 2 lies within them; the assertion below makes sure the
    // zoom was taken before anything is concluded from it.
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(20);
    scroll->setZoomScale(2);
    ASSERT_DOUBLE_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(layout->frameForPageAtIndex(2), QRectF(0, 2 * slotHeight, kW, slotHeight))
        << "slots stay unzoomed";
    // Ten slots of 400 by 533.3 make 400 by 5333.3, which zoom 2 doubles to 800 by 10666.7.
    EXPECT_EQ(layout->contentSize(), QSizeF(2 * kW, 2 * 10 * slotHeight)) << "the content is zoomed";

    scroll->setContentSize(layout->contentSize());
    layout->placeZoomView(layout->contentSize());
    // Scroll offsets are in zoomed units, while slots are not. Page 5 starts at 5 * 533.3 = 2666.7
    // in the column, so at 5333.3 on the scroll view. A pass that did not divide by the zoom would
    // take this for page 10, past the end.
    scroll->setContentOffset(QPointF(0, 2 * 5 * slotHeight));
    EXPECT_EQ(layout->tile(0), 5);
    EXPECT_TRUE(placed().contains(5));
    EXPECT_EQ(containerOf(5)->superview(), zoomView.get()) << "vertical containers zoom with the column";
}

TEST_F(PageLayoutTest, TheKeptPositionLandsOnTheSamePageAfterANewFrameWhateverTheZoom)
{
    const struct
    {
        const char *why;
        int viewmode;
        double zoom;
    } kCases[] = {
        { "paged", 0, 1 },
        { "vertical at zoom 1", 1, 1 },
        { "vertical zoomed in", 1, 3 },
        { "vertical zoomed out", 1, 0.5 },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        SetUp();
        layOut(c.viewmode);
        if (c.viewmode) {
            scroll->setMinimumZoomScale(0.5);
            scroll->setMaximumZoomScale(20);
            scroll->setZoomScale(c.zoom);
            // The content has to grow or shrink with the zoom before the offset is set, so that
            // the offset belongs to the zoomed column.
            scroll->setContentSize(layout->contentSize());
        }
        // A quarter into page 6.
        const QRectF slot = layout->frameForPageAtIndex(6);
        const double z = c.viewmode ? c.zoom : 1;
        // Paged, page 6 starts at 2400 and a quarter of a slot adds 100, giving 2500. Vertical at
        // zoom 3 it is (3200 + 133.3) * 3 = 10000.
        const QPointF at = c.viewmode ? QPointF(0, (slot.y() + slot.height() / 4) * z)
                                      : QPointF(slot.x() + slot.width() / 4, 0);
        scroll->setContentOffset(at);
        // Has to run while the old frame is still in place. keptOffset later turns the kept
        // position into an offset for the new content size.
        layout->keepPosition();

        scroll->setFrame(QRectF(0, 0, kW * 1.5, kH));
        const QSizeF content = layout->contentSize();
        scroll->setContentSize(content);
        const QPointF back = layout->keptOffset(content, 0);
        const QRectF wider = layout->frameForPageAtIndex(6);
        // What has to survive is the page and the fraction of it scrolled past, not the offset
        // itself. The tolerance only absorbs rounding.
        if (c.viewmode)
            EXPECT_NEAR(back.y(), (wider.y() + wider.height() / 4) * z, 1e-6);
        else
            EXPECT_NEAR(back.x(), wider.x() + wider.width() / 4, 1e-6);
    }
}

TEST_F(PageLayoutTest, ARelayoutTakesTheReadersFrameAndShowsTheSamePageInIt)
{
    const struct
    {
        const char *why;
        int viewmode;
        QRectF frame;
        bool force;
        bool laidOut;
        QSizeF viewport;
    } kCases[] = {
        { "paged, a narrower frame", 0, QRectF(0, 0, 300, kH), false, true, QSizeF(300, kH) },
        { "vertical, a wider frame: the engine's page is the slot's ratio high", 1, QRectF(0, 0, 600, kH),
            false, true, QSizeF(600, 600 * 4.0 / 3.0) },
        { "a frame too narrow to lay out", 0, QRectF(0, 0, 150, kH), false, false, QSizeF() },
        { "forced, even the same frame", 0, QRectF(0, 0, kW, kH), true, true, QSizeF(kW, kH) },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        SetUp();
        layOut(c.viewmode);
        scroll->setContentOffset(layout->frameForPageAtIndex(6).topLeft());
        layout->tilePages();
        ASSERT_EQ(pages->current, 6);
        // Only the reader's frame changes here; layoutBookView has to carry it over to the scroll
        // view, the slots and the engine's viewport.
        pages->frame = c.frame;
        layout->layoutBookView(c.force);
        // Paged, the viewport is the frame itself. Vertical, a 600 wide frame gives 600 by 800,
        // the height of a slot and not of the view. For the frame that is too narrow it has to
        // stay invalid, as resizeViewport must not be called.
        EXPECT_EQ(pages->viewport, c.viewport) << "the engine's viewport follows the frame";
        if (!c.laidOut) {
            EXPECT_EQ(scroll->frame(), QRectF(0, 0, kW, kH)) << "the old frame stays";
            continue;
        }
        EXPECT_EQ(scroll->frame(), c.frame);
        const QRectF slot = layout->frameForPageAtIndex(6);
        EXPECT_EQ(slot.width(), c.frame.width()) << "slots are as wide as the frame";
        // In the row with the 300 wide frame page 6 moves from 2400 to 6 * 300 = 1800, so the
        // offset has to move with it.
        EXPECT_EQ(scroll->contentOffset(), slot.topLeft()) << "the same page is in view";
        for (const auto &page : layout->visiblePages())
            EXPECT_EQ(page->frame(), layout->frameForPageAtIndex(int(page->index())))
                << "every container takes its new slot";
    }
}

TEST_F(PageLayoutTest, TheLayoutSwitchKeepsThePageAndGivesTheColumnItsZoomRange)
{
    layOut(0);
    layout->setPageAtIndex(5);
    ASSERT_EQ(pages->current, 5);
    // The call toggles: the first one goes from paged to vertical, the second one below goes back.
    layout->transLayoutDir();
    EXPECT_TRUE(layout->isVertical());
    EXPECT_FALSE(scroll->isPagingEnabled()) << "the column scrolls freely";
    EXPECT_FALSE(zoomView->isHidden()) << "the column's zoom view shows";
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), PageLayout::kVerticalMinimumZoom);
    EXPECT_DOUBLE_EQ(scroll->maximumZoomScale(), PageLayout::kVerticalMaximumZoom);
    EXPECT_EQ(pages->current, 5) << "the page stays current";
    EXPECT_TRUE(placed().contains(5));

    layout->transLayoutDir();
    EXPECT_FALSE(layout->isVertical());
    EXPECT_TRUE(scroll->isPagingEnabled());
    EXPECT_TRUE(zoomView->isHidden());
    // The wide zoom range belongs to the column; back in the paged layout the scroll view itself
    // may not zoom in.
    EXPECT_DOUBLE_EQ(scroll->maximumZoomScale(), 1);
    EXPECT_EQ(pages->current, 5);
    EXPECT_EQ(containerOf(5)->superview(), scroll.get()) << "paged containers sit in the scroll view again";
}

TEST_F(PageLayoutTest, ADragPinsTheZoomUnlessAPinchRunsAndGivesTheLimitsBack)
{
    layOut(1);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(20);
    scroll->setZoomScale(2);

    layout->beginDrag(*scroll);
    EXPECT_TRUE(layout->dragging());
    // Both limits equal the current zoom, which leaves the scale no room to change during the
    // drag. The earlier limits, 0.5 and 20, have to be remembered for endDrag.
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 2);
    EXPECT_DOUBLE_EQ(scroll->maximumZoomScale(), 2);
    layout->endDrag(*scroll);
    EXPECT_FALSE(layout->dragging());
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 0.5);
    EXPECT_DOUBLE_EQ(scroll->maximumZoomScale(), 20);

    // During a pinch beginDrag pins nothing, so the endDrag that follows has to leave the limits
    // as they are.
    layout->setZooming(true);
    layout->beginDrag(*scroll);
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 0.5) << "a drag inside a pinch leaves the pinch its range";
    EXPECT_DOUBLE_EQ(scroll->maximumZoomScale(), 20);
    layout->endDrag(*scroll);
    EXPECT_DOUBLE_EQ(scroll->maximumZoomScale(), 20);
}

TEST_F(PageLayoutTest, AnOpeningPutsTheScrollViewBackAtItsOriginInTheReadersFrame)
{
    layOut(0);
    // Inset, offset and frame are all moved away from their starting values, so that the reset has
    // something to undo in each.
    scroll->setContentInset(ui::EdgeInsets { 10, 0, 10, 0 });
    scroll->setContentOffset(QPointF(3 * kW, 0));
    pages->frame = QRectF(20, 0, 300, 500);
    layout->resetPagingScrollView();
    EXPECT_EQ(scroll->frame(), pages->frame);
    EXPECT_EQ(scroll->contentInset(), ui::EdgeInsets {});
    // Ten slots of the new 300 by 500 frame give a content of 3000 by 500.
    EXPECT_EQ(scroll->contentSize(), QSizeF(10 * 300, 500)) << "one slot of the new frame per page";
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
}

TEST_F(PageLayoutTest, TheVerticalViewportIsTheViewsWidthByThatWidthTimesThePageRatio)
{
    layOut(1);
    layout->setVerticalPageRatio(1.5);
    pages->frame = QRectF(0, 0, 320, 480);
    layout->resizeVerticalViewport();
    // The height comes from the width and the ratio: 320 * 1.5 = 480.
    EXPECT_EQ(pages->viewport, QSizeF(320, 480));

    // Made invalid again, so that any resize would show.
    pages->viewport = QSizeF();
    pages->pdf = false;
    layout->resizeVerticalViewport();
    EXPECT_FALSE(pages->viewport.isValid()) << "no engine to resize without a PDF";
}

} // namespace
