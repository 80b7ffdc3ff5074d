// Layout, zoom, scrolling, history and coordinates of the display model over a fake engine.
#include "pdf/view/DisplayModel.h"

#include "pdf/view/FakeEngine.h"
#include "pdf/view/RecordingCallback.h"

#include <gtest/gtest.h>

#include <memory>

using vltest::FakeEngine;
using vltest::FakePage;
using vltest::RecordingCallback;

namespace {

// Drives a DisplayModel over a fake engine with uniform 612 x 792 point pages and checks the
// layout, scrolling, history and render requests that result. Doc bundles the model with the
// callback that records what it reports. The model owns the engine, so the raw engine pointer is
// good only while the model lives, and the callback is declared first because the model still
// calls it while being destroyed. Tests usually call LayoutPages first, since it sets the zoom and
// places the pages, and then scroll or resize and read the model's fields.
struct Doc
{
    RecordingCallback callback;
    std::unique_ptr<DisplayModel> model;
    FakeEngine *engine = nullptr;

    Doc(FakeEngine *e, int mode, ISize area, int start = 1)
        : engine(e)
    {
        model.reset(DisplayModel::CreateWithEngine(e, &callback, nullptr, mode, start, area));
    }
    Doc(int pages, int mode, ISize area, int start = 1)
        : Doc(FakeEngine::Uniform(pages), mode, area, start)
    {
    }
    DisplayModel &m() { return *model; }
    // Only for page numbers inside the document: PageInfoOf gives null for others, and this
    // dereferences it.
    const PageInfo &info(int p) { return *model->PageInfoOf(p); }
};

TEST(DisplayModel, FitZoomTable)
{
    struct Case
    {
        const char *why;
        int mode;
        // A positive value is a percentage, -1 fits the whole page and -2 fits the width.
        float zoom;
        int rotation;
        ISize area;
        // Margins of 5 and 7 pixels take 12 from each side of the area. Fit page takes the smaller
        // ratio: 788 / 612 = 1.288 against 988 / 792 = 1.247 gives 1.247. Facing pages also lose
        // the 28-pixel column gap, leaving 800 - 12 - 28 = 760 for two pages.
        float expected;
    } cases[] = {
        { "fit page: the height wins on a portrait page", 1, -1, 0, { 800, 1000 }, 988.0f / 792 },
        { "fit width ignores the height", 1, -2, 0, { 800, 1000 }, 788.0f / 612 },
        { "a percentage is scaled by 96/72", 1, 100, 0, { 800, 1000 }, 96.0f / 72 },
        { "rotation 90 swaps the page sides", 1, -1, 90, { 800, 1000 }, 788.0f / 792 },
        { "facing pages share the width less one column gap", 2, -1, 0, { 800, 1000 }, 760.0f / (2 * 612) },
        { "no room left gives zoom 0", 1, -1, 0, { 10, 10 }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Doc d(4, c.mode, c.area);
        d.m().LayoutPages(c.zoom, c.rotation);
        EXPECT_NEAR(d.m().zoomReal, c.expected, 1e-4);
    }
}

TEST(DisplayModel, AutomaticModeFollowsPreferredLayout)
{
    struct Case
    {
        const char *why;
        // Values 0 to 2 choose the continuous modes 4 to 6, and adding 32 chooses the modes 1 to 3
        // instead. Adding 16 marks right-to-left, so 17 is 16 + 1: mode 5, right to left.
        int preferred;
        int mode;
        bool rightToLeft;
    } cases[] = {
        { "no layout: continuous", 0, 4, false },
        { "two columns left: continuous facing", 1, 5, false },
        { "two columns right: continuous book view", 2, 6, false },
        { "single page flag", 32, 1, false },
        { "facing flag", 33, 2, false },
        { "book view flag", 34, 3, false },
        { "right-to-left bit is kept apart", 17, 5, true },
        { "an unknown value leaves 0", 5, 0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto *e = FakeEngine::Uniform(3);
        // Set before Doc is built, because mode 0 is resolved while the model is created; no
        // layout call follows here.
        e->preferredLayout = c.preferred;
        Doc d(e, 0, { 800, 1000 });
        EXPECT_EQ(d.m().displayMode, c.mode);
        EXPECT_EQ(d.m().rightToLeft, c.rightToLeft);
    }
}

// In a continuous book view the pages pair up as (1), (2, 3), so page 1 has an empty place to its
// left and page 3 falls in the same column below it.
TEST(DisplayModel, BookViewPutsPageOneAloneOnTheRight)
{
    Doc d(3, 6, { 2000, 3000 });
    d.m().LayoutPages(50, 0);
    const IRect p1 = d.info(1).canvasRect, p2 = d.info(2).canvasRect, p3 = d.info(3).canvasRect;
    EXPECT_EQ(p1.x, p3.x) << "page 1 stands in the right-hand column";
    EXPECT_LT(p2.x, p3.x) << "even pages come left";
    EXPECT_EQ(p2.y, p3.y) << "pages 2 and 3 share the second row";
    EXPECT_LT(p1.y, p2.y);
}

TEST(DisplayModel, BookViewCentresPageOneOverBothColumns)
{
    Doc d(3, 3, { 2000, 3000 });
    d.m().LayoutPages(50, 0);
    const PageInfo &p1 = d.info(1);
    EXPECT_TRUE(p1.shown);
    EXPECT_FALSE(d.info(2).shown);
    EXPECT_NEAR(p1.canvasRect.x + p1.canvasRect.width / 2.0, 1000, 1.0);

    // Mode 3 shows one row at a time, so asking for page 3 brings up the row of pages 2 and 3.
    d.m().ScrollToPage(3, 0, false, -1);
    EXPECT_EQ(d.m().startPage, 2) << "a facing row starts at its first page";
    EXPECT_TRUE(d.info(2).shown);
    EXPECT_TRUE(d.info(3).shown);
    EXPECT_LT(d.info(2).canvasRect.x, d.info(3).canvasRect.x);
}

TEST(DisplayModel, OnePageFacingUsesThePageWidthForBothColumns)
{
    Doc d(1, 2, { 2000, 3000 });
    d.m().LayoutPages(50, 0);
    const int pw = d.info(1).canvasRect.width;
    // Left margin, two columns, the gap between them and the right margin. With pw = 408 this is
    // 856, so the page starts at 5 + (2000 - 856) / 2 = 577, as if a second page stood beside it.
    const int total = 5 + pw + 28 + pw + 7;
    EXPECT_EQ(d.info(1).canvasRect.x, 5 + (2000 - total) / 2);
}

TEST(DisplayModel, SmallContentIsCentredBothWays)
{
    Doc d(1, 1, { 1000, 1000 });
    // A leftover scroll offset, which the layout has to reset because the content is narrower than
    // the area.
    d.m().scrollX = 50;
    d.m().LayoutPages(50, 0); // 612 x 792 points -> 408 x 528 pixels
    const IRect r = d.info(1).canvasRect;
    EXPECT_EQ(r.width, 408);
    EXPECT_EQ(r.height, 528);
    EXPECT_EQ(d.m().scrollX, 0);
    // The content with its margins is 408 + 12 = 420 wide and 528 + 12 = 540 high, so x is 5 + 290
    // = 295 and y is 10 + 230 = 240.
    EXPECT_EQ(r.x, 5 + (1000 - 420) / 2);
    EXPECT_EQ(r.y, 5 + 5 + (1000 - 540) / 2);
    EXPECT_EQ(d.m().canvasSize.width, 1000);
    EXPECT_EQ(d.m().canvasSize.height, 1000);
}

// A jump records the page it leaves, not the one it goes to. The 52 jumps therefore leave pages 1
// to 51 after the repeat is merged, one more than the limit, and page 52 is not in the list.
TEST(DisplayModel, HistoryKeepsFiftyAndDropsRepeats)
{
    Doc d(60, 1, { 800, 1000 });
    d.m().LayoutPages(-1, 0);
    for (int p = 1; p <= 52; ++p)
        d.m().ScrollToPage(p, 0, true, -1);
    // Recorded: the start (page 1), page 1 again (a repeat, replaced), then pages 2..51.
    EXPECT_EQ(d.m().history.historyCount, 50);
    EXPECT_EQ(d.m().history.historyLength, 50);
    EXPECT_EQ(d.m().history.history[0].page, 2) << "the 51st entry pushed out the oldest";
    EXPECT_EQ(d.m().history.history[49].page, 51);
}

TEST(DisplayModel, ResizeBeforeAnyZoomLaysOutAtFitPage)
{
    Doc d(3, 1, { 800, 1000 });
    d.m().SetDrawAreaSize(400, 500);
    // The height decides again: 488 / 792 = 0.616 is smaller than 388 / 612 = 0.634.
    EXPECT_NEAR(d.m().zoomReal, 488.0f / 792, 1e-4) << "an unset zoom is not taken as -99 percent";
    EXPECT_EQ(d.m().rotation, 0);
    EXPECT_FALSE(d.callback.renders.empty()) << "a resize without a position queues the visible pages";
}

TEST(DisplayModel, ScrollingClampsToTheCanvas)
{
    Doc d(10, 4, { 800, 600 });
    d.m().LayoutPages(100, 0);
    d.m().ScrollToPage(10, 100000, false, 100000);
    EXPECT_EQ(d.m().scrollY, d.m().canvasSize.height - 600) << "past the end stops at the last position";
    // At 100 percent a page is 816 pixels wide, 828 with margins, so even the horizontal offset
    // has room to move, by 28 pixels.
    EXPECT_EQ(d.m().scrollX, d.m().canvasSize.width - 800);
    d.m().ScrollToPage(1, -500, false, -7);
    EXPECT_EQ(d.m().scrollY, 0) << "a negative target gives 0";
    EXPECT_EQ(d.m().scrollX, 0);
}

// A point outside the pages goes to the page with the nearest centre. Pages 1 and 2 have their
// centres at y 533 and 1617, so the gap from 1061 to 1089 is divided at 1075: 1063 goes to page 1
// and 1087 to page 2.
TEST(DisplayModel, PageAtPoint)
{
    Doc d(3, 4, { 900, 900 });
    d.m().LayoutPages(100, 0); // pages 816 x 1056, rows at y 5 and 1089
    d.m().ScrollToPage(1, 0, false, 0);
    struct Case
    {
        const char *why;
        int x, y, page;
    } cases[] = {
        { "inside page 1", 400, 300, 1 },
        { "on the gap, nearer page 1's centre", 400, 1063, 1 },
        { "on the gap, nearer page 2's centre", 400, 1087, 2 },
        { "on an edge counts as inside", 400, 1089, 2 },
        { "left of every page: the nearest centre", -3000, 1700, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(d.m().PageAtPoint(c.x, c.y), c.page);
    }
}

TEST(DisplayModel, QueuesNeighboursBeforeVisiblePages)
{
    Doc d(10, 1, { 800, 1000 });
    d.m().LayoutPages(-1, 0);
    // The queue serves the last request first: visible page, then ahead, then behind.
    const struct
    {
        int page;
        std::vector<int> renders;
        const char *why;
    } cases[] = {
        { 5, { 4, 6, 5 }, "forward: the next page right after the visible one" },
        { 6, { 5, 7, 6 }, "still forward" },
        { 3, { 4, 2, 3 }, "backward: the previous page comes next" },
        { 1, { 2, 1 }, "first page: nothing before it" },
        { 10, { 9, 10 }, "last page: nothing after it" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Drops the requests of the layout and of the previous row, so that only this scroll is
        // compared.
        d.callback.renders.clear();
        d.m().ScrollToPage(c.page, 0, false, -1);
        EXPECT_EQ(d.callback.renders, c.renders);
        EXPECT_EQ(d.callback.pages.back(), c.page);
    }

    d.callback.renders.clear();
    d.m().noAutoRender = true;
    d.m().ScrollToPage(6, 0, false, -1);
    EXPECT_TRUE(d.callback.renders.empty());
}

// Rows are (1, 2), (3, 4), (5, 6) and so on. Moving forward to page 5 queues the row behind, then
// the row ahead, then the visible one, which is served first because it was queued last.
TEST(DisplayModel, FacingPagesQueueTheWholeRowAhead)
{
    Doc d(12, 2, { 1600, 1000 });
    d.m().LayoutPages(-1, 0);
    const struct
    {
        int page;
        std::vector<int> renders;
        const char *why;
    } cases[] = {
        { 5, { 3, 4, 7, 8, 5, 6 }, "forward: both pages of the next row come right after" },
        { 3, { 5, 6, 1, 2, 3, 4 }, "backward: the row before" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        d.callback.renders.clear();
        d.m().ScrollToPage(c.page, 0, false, -1);
        EXPECT_EQ(d.callback.renders, c.renders);
    }
}

TEST(DisplayModel, NearVisibleIsWithinOneRow)
{
    Doc d(10, 1, { 800, 1000 });
    d.m().LayoutPages(-1, 0);
    d.m().ScrollToPage(5, 0, false, -1);
    for (int p = 1; p <= 10; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(d.m().IsPageNearVisible(p), p >= 4 && p <= 6);
    }
}

TEST(DisplayModel, PagesOutsideTheDocumentAreIgnored)
{
    Doc d(3, 1, { 800, 1000 });
    d.m().LayoutPages(-1, 0);
    // The layout has already reported pages, so the test compares against this count rather than
    // against zero.
    const size_t changes = d.callback.pages.size();
    for (int p : { 0, -1, 4 }) {
        SCOPED_TRACE(p);
        // History recording is switched on here, to show that a refused jump leaves no entry
        // either.
        d.m().ScrollToPage(p, 0, true, -1);
        EXPECT_EQ(d.callback.pages.size(), changes);
        EXPECT_EQ(d.m().history.historyCount, 0);
        EXPECT_EQ(d.m().PageInfoOf(p), nullptr);
        EXPECT_EQ(d.m().PageZoom(p), 0);
        EXPECT_EQ(d.m().PageToCanvas(p, 10, 10).x, 0);
        EXPECT_FALSE(d.m().IsPageNearVisible(p));
    }
}

TEST(DisplayModel, ScreenPointsRoundTripAtEveryRotation)
{
    for (int rotation : { 0, 90, 180, 270 }) {
        SCOPED_TRACE(rotation);
        Doc d(3, 4, { 900, 900 });
        d.m().LayoutPages(100, rotation);
        d.m().ScrollToPage(2, 0, false, -1);
        const IPoint s = d.m().PageToCanvas(2, 100, 200);
        const DPoint back = d.m().CanvasToPage(s.x, s.y, 2);
        // Screen points are whole pixels, and at 100 percent a pixel is 0.75 points, so the way
        // back cannot be exact; one point of tolerance covers the rounding.
        EXPECT_NEAR(back.x, 100, 1.0);
        EXPECT_NEAR(back.y, 200, 1.0);
        EXPECT_EQ(d.m().PageAtPoint(s.x, s.y), 2);
    }
}

TEST(DisplayModel, PageSizesAreReadWhenFirstUsed)
{
    const struct
    {
        const char *why;
        int mode;
        // Number of page sizes the engine is asked for by the first layout of the 300 pages.
        int readByLayout;
    } cases[] = {
        { "single page: the shown page alone", 1, 1 },
        { "facing: the two pages of the shown row", 2, 2 },
        { "continuous: every page takes part", 4, 300 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        Doc d(300, c.mode, { 800, 1000 });
        EXPECT_EQ(d.engine->mediaboxReads, 0) << "opening reads no page size";
        d.m().LayoutPages(-1, 0);
        EXPECT_EQ(d.engine->mediaboxReads, c.readByLayout);
        d.m().LayoutPages(-2, 0);
        EXPECT_EQ(d.engine->mediaboxReads, c.readByLayout) << "a size is read once";
        d.m().ApplyCropRect(0.1, 0.2, 0.5, 0.5);
        EXPECT_EQ(d.engine->mediaboxReads, c.readByLayout) << "a new crop reads nothing at once";
        // Has to come after the count check, since asking for page 300 may itself read a size. The
        // crop keeps half of the width: 612 * 0.5 = 306.
        EXPECT_DOUBLE_EQ(d.info(300).pageWidth, 306) << "but the next use sees the cropped size";
    }
}

TEST(DisplayModel, CropChangesPageSizesOnlyWhenNew)
{
    Doc d(2, 1, { 800, 1000 });
    d.m().ApplyCropRect(0.1, 0.2, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(d.info(1).pageWidth, 306);
    EXPECT_DOUBLE_EQ(d.info(1).pageHeight, 396);
    d.m().LayoutPages(-1, 0);
    // Fit page now works on 306 x 396 points, where 988 / 396 = 2.495 is smaller than 788 / 306 =
    // 2.575.
    EXPECT_NEAR(d.m().zoomReal, 988.0f / 396, 1e-4) << "the layout sees the cropped size";
}

TEST(DisplayModel, ResizeStaysOnThePage)
{
    Doc d(10, 1, { 800, 1000 });
    d.m().LayoutPages(-1, 0);
    d.m().ScrollToPage(3, 0, false, -1);
    d.m().SetDrawAreaSize(400, 500);
    EXPECT_EQ(d.m().CurrentPageNo(), 3);
    EXPECT_EQ(d.callback.pages.back(), 3);
    EXPECT_NEAR(d.m().zoomReal, 488.0f / 792, 1e-4);
}

// A page is 1056 pixels high and the view 600, so at most two pages show at once and the one with
// the larger share is reported.
TEST(DisplayModel, ContinuousCurrentPageIsTheMostVisible)
{
    Doc d(10, 4, { 800, 600 });
    d.m().LayoutPages(100, 0);
    d.m().ScrollToPage(4, 300, false, 0);
    EXPECT_EQ(d.m().CurrentPageNo(), 4);
    EXPECT_EQ(d.callback.pages.back(), 4);
}

TEST(DisplayModel, DestructionAsksTheOwnerToCleanUp)
{
    // Lives outside the fake engine because it is read after the engine is gone.
    std::atomic<bool> destroyed { false };
    RecordingCallback callback;
    auto *e = FakeEngine::Uniform(2);
    e->destroyed = &destroyed;
    delete DisplayModel::CreateWithEngine(e, &callback, nullptr, 1, 1, { 800, 1000 });
    EXPECT_EQ(callback.cleanUps, 1);
    EXPECT_TRUE(destroyed);
}

// Calls CreateWithEngine directly instead of using Doc, whose accessors would dereference the null
// model.
TEST(DisplayModel, NoPagesFailsTheLoad)
{
    RecordingCallback callback;
    EXPECT_EQ(DisplayModel::CreateWithEngine(FakeEngine::Uniform(0), &callback, nullptr, 1, 1, { 800, 1000 }),
        nullptr);
}

} // namespace
