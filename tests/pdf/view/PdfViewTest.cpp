// The view-handle functions: use counts, failed opens, page ranges and the tile slot.
#include "pdf/view/PdfView.h"

#include "pdf/view/ViewFixture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vltest;

namespace {

// Follows the count through every step: the open gives 1, two retains make 3, the close takes it
// to 2, and the two releases go to 1 and then 0, where the handle is deleted.
TEST(PdfView, RetainedHandleLivesUntilTheLastRelease)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    std::atomic<bool> destroyed { false };
    // The handle takes the engine over and deletes it with the document, so the test has no
    // delete; the flag is what can still be read once h is gone.
    auto *engine = FakeEngine::Uniform(3);
    engine->destroyed = &destroyed;
    FakeReader reader;
    PdfViewCallbacks table = reader.table();
    PdfModel *h = PdfViewOpenWithEngine(&ctx, engine, &table, 1, 0, 800, 1000);
    EXPECT_EQ(h->UseCount(), 1);
    PdfViewRetain(h);
    PdfViewRetain(h);
    PdfViewClose(h);
    EXPECT_FALSE(destroyed) << "two holders remain";
    EXPECT_EQ(h->UseCount(), 2);
    PdfViewRelease(h);
    EXPECT_FALSE(destroyed);
    PdfViewRelease(h);
    EXPECT_TRUE(destroyed) << "the release that reaches 0 deletes the handle and its document";
}

TEST(PdfView, FailedOpenStillGivesAHandleThatAnswersMinusOne)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    FakeReader reader;
    PdfViewCallbacks table = reader.table();
    // A missing file still gives a handle, not null, so callers have to ask PdfViewIsOpen. The
    // handle has a count and must be closed like one that opened.
    PdfModel *h = PdfViewOpen(&ctx, u"/nonexistent/missing.pdf", &table, 1, 0, 800, 1000);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(PdfViewIsOpen(h));
    EXPECT_EQ(PdfViewGetDisplayModel(h), nullptr);

    // Starts at 99 so that the 0 below shows the call writes the count even when it answers -1.
    int count = 99;
    EXPECT_EQ(PdfViewGetPageCount(h, &count), -1);
    EXPECT_EQ(count, 0);
    float zoom = 0;
    double x, y, w, hh;
    int sx, sy;
    void *bitmap = nullptr;
    int level, column, row, smooth;
    // The calls run while the array is being filled, in the order written; the loop below only
    // compares the stored results.
    struct Case
    {
        const char *why;
        int result;
    } cases[] = {
        { "zoom", PdfViewSetZoom(h, 0, -1) },
        { "go to page", PdfViewGoToPage(h, 1) },
        { "resize", PdfViewResize(h, 10, 10) },
        { "page zoom", PdfViewGetPageZoom(h, 1, &zoom) },
        { "media box", PdfViewGetPageMediabox(h, 1, &x, &y, &w, &hh) },
        { "page to screen", PdfViewPageToScreen(h, 1, 0, 0, &sx, &sy) },
        { "request render", PdfViewRequestRender(h, 1, 0, 0, 0, 0, 1, 1.0f) },
        { "get tile",
            PdfViewGetTile(h, 1, 0, 0, 0, 0, 1.0f, &bitmap, &zoom, &level, &column, &row, &smooth) },
        { "release tile", PdfViewReleaseTile(h) },
        { "no auto render", PdfViewSetNoAutoRender(h, 1) },
        { "free page", PdfViewFreePage(h, 1) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.result, -1);
    }
    // This one answers 0 and not -1, so a caller can't tell a failed document from an unrotated
    // page.
    EXPECT_EQ(PdfViewGetPageRotation(h, 1), 0);
    EXPECT_EQ(PdfViewSetCropRect(h, 0, 0, 1, 1), 0) << "always 0";
    PdfViewDropCache(h);
    PdfViewClose(h);
}

TEST(PdfView, PageRotationOf360IsZero)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    std::vector<FakePage> pages(4);
    // The vector counts from 0 and the view functions count pages from 1, so this is page 1, whose
    // 360 comes back as 0.
    pages[0].rotate = 360;
    pages[1].rotate = 90;
    pages[2].rotate = 270;
    FakeReader reader;
    PdfViewCallbacks table = reader.table();
    PdfModel *h = PdfViewOpenWithEngine(&ctx, new FakeEngine(pages), &table, 1, 0, 800, 1000);
    EXPECT_EQ(PdfViewGetPageRotation(h, 1), 0);
    EXPECT_EQ(PdfViewGetPageRotation(h, 2), 90);
    EXPECT_EQ(PdfViewGetPageRotation(h, 3), 270);
    EXPECT_EQ(PdfViewGetPageRotation(h, 5), 0) << "a page outside the document";
    PdfViewClose(h);
}

TEST(PdfView, OpeningCallsTheReaderInOrder)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    FakeReader reader;
    PdfViewCallbacks table = reader.table();
    PdfModel *h = PdfViewOpenWithEngine(&ctx, FakeEngine::Uniform(12), &table, 1, 0, 800, 1000);
    ASSERT_TRUE(PdfViewIsOpen(h));
    EXPECT_EQ(PdfViewSetZoom(h, 0, -1), 0);
    int count = 0;
    EXPECT_EQ(PdfViewGetPageCount(h, &count), 0);
    EXPECT_EQ(count, 12);
    float zoom = 0;
    EXPECT_EQ(PdfViewGetPageZoom(h, 1, &zoom), 0);
    // Zoom -1 fits the whole page: the area's height of 1000 less 12 pixels, over the page's 792
    // points, gives about 1.2475. The height decides here, not the width.
    EXPECT_NEAR(zoom, 988.0f / 792, 1e-4);
    EXPECT_EQ(PdfViewSetNoAutoRender(h, 1), 0);
    EXPECT_EQ(PdfViewResize(h, 800, 1000), 0);
    EXPECT_EQ(PdfViewSetPriorityPage(h, 7), 0);
    EXPECT_EQ(PdfViewGoToPage(h, 7), 0);
    EXPECT_EQ(reader.lastPage, 7);
    EXPECT_GT(reader.repaints, 0);
    EXPECT_GT(reader.canvasWidth, 0);
    int sx = 0, sy = 0;
    // Page y grows upwards and screen y downwards, so the point 0, 792 is the top-left corner of a
    // 792-point page.
    EXPECT_EQ(PdfViewPageToScreen(h, 7, 0, 792, &sx, &sy), 0);
    EXPECT_EQ(sy, 6) << "the page's top-left sits at the top margin (+0.5 rounding)";
    // The answer is 0 as for a valid page; lastPage, still 7, is what shows that nothing moved.
    EXPECT_EQ(PdfViewGoToPage(h, 13), 0) << "a page past the end is ignored";
    EXPECT_EQ(reader.lastPage, 7);
    PdfViewClose(h);
}

TEST(PdfView, GetTileReleasesThePreviousEntry)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 10);
    view.request(2);
    // In manual mode nothing renders until ServeOne is called, and it does so on this thread, so
    // the bitmap is in the cache when it returns.
    ASSERT_TRUE(ctx.ServeOne());
    void *bitmap = nullptr;
    float zoom = 0;
    int level = -1, column = -1, row = -1, smooth = -1;
    ASSERT_EQ(PdfViewGetTile(
                  view.handle, 2, 0, 0, 0, 0, view.zoomOf(2), &bitmap, &zoom, &level, &column, &row, &smooth),
        0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(zoom, view.zoomOf(2));
    EXPECT_EQ(level, 0);
    EXPECT_EQ(smooth, 1);

    PdfViewDropCache(view.handle); // the cache lets go; the slot still holds the bitmap
    EXPECT_EQ(view.reader.liveBitmaps(), 0) << "dropping the document also empties the slot";

    view.request(2);
    ASSERT_TRUE(ctx.ServeOne());
    PdfViewGetTile(
        view.handle, 2, 0, 0, 0, 0, view.zoomOf(2), &bitmap, &zoom, &level, &column, &row, &smooth);
    // Taking the document out of the cache alone leaves the slot's hold in place, unlike
    // PdfViewDropCache above, which gives up both.
    ctx.Cache().RemoveDocument(view.model());
    EXPECT_EQ(view.reader.liveBitmaps(), 1) << "held by the slot";
    // Page 3 was not rendered, so no tile is found, yet the slot is emptied all the same and the
    // bitmap pointer is set to null.
    PdfViewGetTile(
        view.handle, 3, 0, 0, 0, 0, view.zoomOf(3), &bitmap, &zoom, &level, &column, &row, &smooth);
    EXPECT_EQ(view.reader.liveBitmaps(), 0) << "the second call released the first entry";
    EXPECT_EQ(bitmap, nullptr);
}

TEST(PdfView, ReleaseTileWithoutDocumentKeepsTheEntry)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    OpenView view(&ctx, 10);
    view.request(2);
    ASSERT_TRUE(ctx.ServeOne());
    void *bitmap = nullptr;
    float zoom;
    int level, column, row, smooth;
    PdfViewGetTile(
        view.handle, 2, 0, 0, 0, 0, view.zoomOf(2), &bitmap, &zoom, &level, &column, &row, &smooth);
    // With the cache's hold gone, the slot is the last holder, so the live count tells directly
    // whether it is filled: 1 before the release, 0 after.
    ctx.Cache().RemoveDocument(view.model());

    FakeReader other;
    PdfViewCallbacks table = other.table();
    PdfModel *failed = PdfViewOpen(&ctx, u"/nonexistent.pdf", &table, 1, 0, 100, 100);
    EXPECT_EQ(PdfViewReleaseTile(failed), -1);
    EXPECT_EQ(view.reader.liveBitmaps(), 1);
    PdfViewClose(failed);
    EXPECT_EQ(PdfViewReleaseTile(view.handle), 0);
    EXPECT_EQ(view.reader.liveBitmaps(), 0);
}

TEST(PdfView, ClosingAHandleGivesBackEveryBitmapEvenOneInTheTileSlot)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    auto view = std::make_unique<OpenView>(&ctx, 10);
    // Leaves four bitmaps in the cache, the one of page 2 soon held by the slot as well, so the
    // close has to give up both kinds of hold.
    for (int p = 1; p <= 4; ++p) {
        view->request(p);
        ASSERT_TRUE(ctx.ServeOne());
    }
    void *bitmap = nullptr;
    float zoom;
    int level, column, row, smooth;
    PdfViewGetTile(
        view->handle, 2, 0, 0, 0, 0, view->zoomOf(2), &bitmap, &zoom, &level, &column, &row, &smooth);
    ASSERT_NE(bitmap, nullptr);
    view->close();
    EXPECT_EQ(view->reader.liveBitmaps(), 0);
    EXPECT_EQ(ctx.Cache().Count(), 0);
}

TEST(PdfView, PasswordAnswerReachesTheEngineAsUtf16)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    FakeReader reader;
    // C3 A9 is UTF-8 for U+00E9, so these seven bytes become six UTF-16 units.
    reader.password = "s\xC3\xA9same";
    PdfViewCallbacks table = reader.table();
    PdfModel *h = PdfViewOpenWithEngine(&ctx, FakeEngine::Uniform(1), &table, 1, 0, 100, 100);
    bool saveKey = false;
    unsigned char key[32] = {};
    unsigned char digest[16] = {};
    // The answer belongs to the caller and is freed with std::free, not delete.
    char16_t *answer = h->GetPassword(u"a.pdf", digest, key, &saveKey);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::u16string(answer), std::u16string(u"s\u00E9same"));
    std::free(answer);
    reader.password.clear();
    EXPECT_EQ(h->GetPassword(u"a.pdf", digest, key, &saveKey), nullptr);
    PdfViewClose(h);
}

} // namespace
