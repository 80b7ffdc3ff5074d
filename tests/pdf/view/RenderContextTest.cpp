// The render queue and the bitmap cache, driven one render at a time.
#include "pdf/view/PdfRenderContext.h"

#include "pdf/view/ViewFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vltest;

namespace {

// Pages in queue order, oldest request first. Serving takes from the back, so the last number is
// the next page rendered.
std::vector<int> waitingPages(PdfRenderContext &ctx)
{
    std::vector<int> pages;
    for (const PageRenderRequest &r : ctx.WaitingRequests())
        pages.push_back(r.page);
    return pages;
}

// The snapshot lists entries in the order they were added, so the newest bitmap is last.
std::vector<int> cachedPages(PdfRenderContext &ctx)
{
    std::vector<int> pages;
    for (const CachedBitmap &e : ctx.Cache().Snapshot())
        pages.push_back(e.page);
    return pages;
}

// The queue holds eight requests. Pages 2 to 10 are nine, so page 2, the oldest, falls out and 3
// to 10 stay; page 10, the newest, is rendered first.
TEST(RenderQueue, NineRequestsDropTheOldestAndServeTheNewestFirst)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 20);
    // Page 100 is outside the 20-page document, so no request gets priority and the plain order of
    // arrival shows.
    PdfViewSetPriorityPage(view.handle, 100);
    for (int p = 2; p <= 10; ++p)
        view.request(p);
    EXPECT_EQ(waitingPages(ctx), (std::vector<int> { 3, 4, 5, 6, 7, 8, 9, 10 }));
    ASSERT_TRUE(ctx.ServeOne());
    EXPECT_EQ(cachedPages(ctx), std::vector<int> { 10 });
    EXPECT_EQ(view.reader.repaints.load() > 0, true);
}

TEST(RenderQueue, ThePageAheadInTheDirectionOfTravelFollowsTheVisibleOne)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 20, 1, -1, { 800, 1000 }); // one page a screen
    // The fixture turns automatic renders off; with them on, PdfViewGoToPage fills the queue by
    // itself.
    PdfViewSetNoAutoRender(view.handle, 0);
    const struct
    {
        int page;
        std::vector<int> firstTwo;
        const char *why;
    } cases[] = {
        { 10, { 10, 11 }, "jumping forward: the next page, not the one behind" },
        { 5, { 5, 4 }, "jumping back: the previous page" },
        { 12, { 12, 13 }, "forward again" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        PdfViewSetPriorityPage(view.handle, c.page);
        PdfViewGoToPage(view.handle, c.page);
        ASSERT_TRUE(ctx.ServeOne());
        ASSERT_TRUE(ctx.ServeOne());
        const std::vector<int> cached = cachedPages(ctx);
        ASSERT_GE(cached.size(), 2u);
        // The cache keeps bitmaps of earlier cases, so only the last two entries are compared; the
        // size check above keeps end() - 2 valid.
        EXPECT_EQ(std::vector<int>(cached.end() - 2, cached.end()), c.firstTwo);
        // Empties the queue, or the next case's two ServeOne calls could serve leftovers of this
        // one.
        while (ctx.ServeOne()) { }
    }
}

// After each request the priority page moves to the back of the queue, the end that is served
// first: 3, then 4, 3, then 4, 5, 3.
TEST(RenderQueue, PriorityPageJumpsTheQueue)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 20);
    PdfViewSetPriorityPage(view.handle, 3);
    view.request(3);
    view.request(4);
    view.request(5);
    EXPECT_EQ(waitingPages(ctx), (std::vector<int> { 4, 5, 3 }));
    ASSERT_TRUE(ctx.ServeOne());
    EXPECT_EQ(cachedPages(ctx), std::vector<int> { 3 })
        << "each new request moves the priority page to the front";
}

TEST(RenderQueue, RunningRenderOfTheSameTileAtANewZoomIsAborted)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 20);
    RenderGate gate;
    view.engine->gate = &gate;
    const float z = view.zoomOf(2);
    view.request(2, 0, 0, 0, 1, z);
    gate.Close();
    std::thread renderer([&] { ctx.ServeOne(); });
    // Without this wait the first request might still be queued, and the second would update it in
    // place and abort nothing.
    gate.WaitUntilSomeoneWaits();
    view.request(2, 0, 0, 0, 1, z * 2);
    // Must come before the join, as the renderer is held at the gate and could not return.
    gate.Open();
    renderer.join();

    EXPECT_TRUE(ctx.Cache().Snapshot().empty()) << "the aborted result is discarded";
    // One bitmap was made and none is live: the aborted render did produce pixels, and they were
    // handed back, not cached.
    EXPECT_EQ(view.reader.bitmapsMade, 1);
    EXPECT_EQ(view.reader.liveBitmaps(), 0) << "its pixels went back to the reader";
    ASSERT_EQ(ctx.WaitingRequests().size(), 1u);
    EXPECT_EQ(ctx.WaitingRequests()[0].zoom, z * 2);

    ASSERT_TRUE(ctx.ServeOne());
    ASSERT_EQ(ctx.Cache().Snapshot().size(), 1u);
    EXPECT_EQ(ctx.Cache().Snapshot()[0].zoom, z * 2);
}

TEST(RenderQueue, SameTileAtTheSameZoomWhileRenderingQueuesNothing)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 20);
    RenderGate gate;
    view.engine->gate = &gate;
    view.request(2);
    gate.Close();
    std::thread renderer([&] { ctx.ServeOne(); });
    gate.WaitUntilSomeoneWaits();
    // The running render already makes this very tile at this zoom, so a second request would only
    // repeat it.
    view.request(2);
    EXPECT_TRUE(ctx.WaitingRequests().empty());
    gate.Open();
    renderer.join();
    EXPECT_EQ(ctx.Cache().Count(), 1);
}

TEST(RenderQueue, CachedTileWithEnoughSmoothingIsNotAskedAgain)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 20);
    view.request(2, 0, 0, 0, /*smooth*/ 0);
    ASSERT_TRUE(ctx.ServeOne());
    struct Case
    {
        const char *why;
        int smooth;
        size_t waiting;
    } cases[] = {
        { "equal smooth value: already cached", 0, 0 },
        { "a smoother tile is wanted: queued", 1, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        view.request(2, 0, 0, 0, c.smooth);
        EXPECT_EQ(ctx.WaitingRequests().size(), c.waiting);
    }
}

TEST(RenderQueue, WaitingRequestOfTheSameTileIsUpdatedInPlace)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 20);
    PdfViewSetPriorityPage(view.handle, 100);
    view.request(2, 0, 0, 0, 0);
    view.request(3);
    // The queue is 2, 3. This request names the same page and tile as the first, so it changes
    // that entry's zoom and smooth value and leaves the order as it was.
    view.request(2, 0, 0, 0, 1, view.zoomOf(2) * 2);
    const auto waiting = ctx.WaitingRequests();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].page, 2) << "kept its place";
    EXPECT_EQ(waiting[0].smooth, 1) << "the larger smooth value wins";
    EXPECT_EQ(waiting[0].zoom, view.zoomOf(2) * 2);
}

TEST(RenderQueue, AnotherTileLevelReplacesWaitingTilesOfThePage)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 20);
    view.request(2, 0);
    // Asking for level 1 throws out the page's waiting level 0 tile, so one request is left and
    // not two.
    view.request(2, 1, 1, 0);
    const auto waiting = ctx.WaitingRequests();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].tile.level, 1);
}

TEST(RenderQueue, PagesOutsideTheDocumentAreIgnored)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 5);
    for (int p : { 0, -3, 6 }) {
        SCOPED_TRACE(p);
        // The zoom is given, since the default would ask zoomOf about a page that does not exist.
        view.request(p, 0, 0, 0, 1, 1.0f);
        EXPECT_TRUE(ctx.WaitingRequests().empty());
        // Starts as a non-null pointer, and smooth as 7, so that null and 0 prove both are written
        // on a miss. The call itself still answers 0, so callers have to look at the bitmap.
        void *bitmap = reinterpret_cast<void *>(1);
        float zoom = 0;
        int level = 0, column = 0, row = 0, smooth = 7;
        EXPECT_EQ(
            PdfViewGetTile(view.handle, p, 0, 0, 0, 0, 1.0f, &bitmap, &zoom, &level, &column, &row, &smooth),
            0);
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(smooth, 0);
    }
}

TEST(RenderQueue, RequestsOfAPageFarFromViewAreSkipped)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 40);
    view.request(30);
    // Page 30 is far from pages 1 to 15, which the fixture shows. ServeOne answers true though
    // nothing is rendered: taking a request off the queue counts as a turn.
    ASSERT_TRUE(ctx.ServeOne());
    EXPECT_EQ(view.engine->renders, 0);
    EXPECT_EQ(ctx.Cache().Count(), 0);
}

TEST(RenderCache, FullCacheEvictsAnOffScreenPageOfTheSameDocumentFirst)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView a(&ctx, 100);
    OpenView b(&ctx, 100);
    RenderCache &cache = ctx.Cache();
    auto add = [&](OpenView &v, int page, int index) {
        PageRenderRequest r;
        r.displayModel = v.model();
        r.page = page;
        r.zoom = 1;
        // Level 3 has 8 x 8 tiles, so each index below 64 gives its own tile; 60 gives column 4,
        // row 7. Equal tiles would replace one another and the cache would not fill.
        r.tile = TileId { 3, uint16_t(index % 8), uint16_t(index / 8) };
        cache.Add(r, nullptr);
    };
    add(b, 1, 0); // oldest of all
    add(a, 1, 0); // visible
    add(a, 60, 0); // off screen: the victim
    // Three entries are in already, so 61 more make 64, the cache's limit, and the next add has to
    // evict.
    for (int i = 0; i < 61; ++i)
        add(a, 2, i);
    ASSERT_EQ(cache.Count(), 64);
    add(a, 3, 0);
    EXPECT_EQ(cache.Count(), 64);
    bool has60 = false, hasB = false;
    for (const CachedBitmap &e : cache.Snapshot()) {
        has60 |= e.page == 60;
        hasB |= e.displayModel == b.model();
    }
    EXPECT_FALSE(has60) << "the off-screen page of the same document went first";
    EXPECT_TRUE(hasB) << "the older bitmap of another document stayed";

    // The remaining pages of a are all in view, so the eviction falls back to age, and b's entry
    // is the oldest.
    add(a, 4, 0);
    hasB = false;
    for (const CachedBitmap &e : cache.Snapshot())
        hasB |= e.displayModel == b.model();
    EXPECT_FALSE(hasB) << "with no off-screen page of the document left, the oldest of all goes";
}

TEST(RenderCache, AddingATileReplacesItAtAnyZoom)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 10);
    view.request(2, 0, 0, 0, 1, 0.5f);
    ASSERT_TRUE(ctx.ServeOne());
    // Zoom is no part of what makes two entries the same tile, so 0.25 replaces 0.5 and one bitmap
    // stays live.
    view.request(2, 0, 0, 0, 1, 0.25f);
    ASSERT_TRUE(ctx.ServeOne());
    const auto entries = ctx.Cache().Snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].zoom, 0.25f);
    EXPECT_EQ(view.reader.liveBitmaps(), 1);
    EXPECT_GE(view.engine->gcRuns, 2) << "every add ages the engine's object store";
}

// At 100 per cent, 2295 x 2970 points become 3060 x 3960 pixels, 96/72 of the size. Each level
// halves both sides of a tile: level 1 gives 1530 x 1980 pixels, and level 2 gives 765 x 990,
// which fits the 800 x 1000 view.
TEST(RenderContext, AutomaticTileLevels)
{
    struct Case
    {
        const char *why;
        double w, h;
        float zoom;
        bool imagePage;
        int level;
    } cases[] = {
        { "letter page at fit page halves below 1", 612, 792, -1, false, 0 },
        { "3060 x 3960 pixels, image page: halved to level 1", 2295, 2970, 100, true, 1 },
        { "3060 x 3960 pixels, larger than the view at a percentage: level 2", 2295, 2970, 100, false, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
        auto *engine = new FakeEngine(std::vector<FakePage>(3, FakePage { c.w, c.h }));
        engine->imagePages = c.imagePage;
        FakeReader reader;
        PdfViewCallbacks table = reader.table();
        PdfModel *h = PdfViewOpenWithEngine(&ctx, engine, &table, 1, 1, 800, 1000);
        PdfViewSetZoom(h, 0, c.zoom);
        EXPECT_EQ(PdfRenderContext::AutomaticTileLevel(PdfViewGetDisplayModel(h), 1), c.level);
        PdfViewClose(h);
    }
}

TEST(RenderContext, AutomaticLevelOneAsksForBothUpperTiles)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    auto *engine = new FakeEngine(std::vector<FakePage>(3, FakePage { 2295, 2970 }));
    engine->imagePages = true;
    FakeReader reader;
    PdfViewCallbacks table = reader.table();
    // Opened without the OpenView fixture, which would turn automatic renders off.
    PdfModel *h = PdfViewOpenWithEngine(&ctx, engine, &table, 1, 1, 800, 1000);
    PdfViewSetZoom(h, 0, 100);
    PdfViewGoToPage(h, 1); // automatic renders are on
    bool column0 = false, column1 = false;
    for (const PageRenderRequest &r : ctx.WaitingRequests()) {
        if (r.page == 1 && r.tile.level == 1) {
            column0 |= r.tile.column == 0;
            column1 |= r.tile.column == 1;
        }
    }
    EXPECT_TRUE(column0 && column1);
    PdfViewClose(h);
}

TEST(RenderContext, TileRectanglesCoverWholePixels)
{
    FakeEngine engine(std::vector<FakePage>(1, FakePage { 600, 800 }));
    const DRect top = PdfRenderContext::TileRect(&engine, 1, 0, 1.0f, TileId { 1, 0, 0 });
    EXPECT_DOUBLE_EQ(top.x, 0);
    EXPECT_DOUBLE_EQ(top.y, 400) << "row 0 is the top of the page, where y is largest";
    EXPECT_DOUBLE_EQ(top.width, 300);
    EXPECT_DOUBLE_EQ(top.height, 400);
    // At zoom 0.3 the page is 180 x 240 pixels and a level 2 tile 45 x 60. Its edges have to fall
    // on whole pixels, within float error, for neighbouring tiles to meet without gap or overlap.
    const DRect odd = PdfRenderContext::TileRect(&engine, 1, 0, 0.3f, TileId { 2, 1, 3 });
    const DRect device = engine.TransformRect(1, odd, 0, 0.3f, false);
    EXPECT_NEAR(device.x, std::round(device.x), 1e-3);
    EXPECT_NEAR(device.width, std::round(device.width), 1e-3);
}

TEST(RenderContext, DroppingADocumentForgetsItsRequestsAndBitmaps)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView a(&ctx, 10);
    OpenView b(&ctx, 10);
    a.request(2);
    ASSERT_TRUE(ctx.ServeOne());
    a.request(3);
    b.request(3);
    // At this point a has one cached bitmap and one waiting request, and b has one waiting
    // request; only b's may be left.
    PdfViewDropCache(a.handle);
    EXPECT_EQ(a.reader.liveBitmaps(), 0);
    ASSERT_EQ(ctx.WaitingRequests().size(), 1u);
    EXPECT_EQ(ctx.WaitingRequests()[0].displayModel, b.model());
}

} // namespace
