// A real PDF through the real engine: open, size, zoom, go to a page and receive its bitmap from
// the render thread; a file that cannot be opened still gives a handle that reports not open.
#include "pdf/view/ViewFixture.h"

#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

using namespace vltest;

namespace {

// Each byte becomes one UTF-16 unit with no decoding, so only ASCII paths come out right.
std::u16string utf16(const std::string &s)
{
    return std::u16string(s.begin(), s.end());
}

TEST(EndToEnd, RealDocumentRendersAPageBitmap)
{
    const std::string path = makeTempDir("e2e") + "/five.pdf";
    ASSERT_TRUE(PdfBuilder::writeFile(path, PdfBuilder::simpleDocument(5)));

    std::mutex mutex;
    std::condition_variable served;
    int turns = 0;
    PdfRenderContext ctx;
    // The count changes under the mutex that the wait below holds while it tests it, so a turn
    // that ends between test and sleep is not missed. The hook captures locals by reference.
    ctx.SetServedHook([&] {
        {
            std::lock_guard<std::mutex> g(mutex);
            ++turns;
        }
        served.notify_all();
    });

    FakeReader reader;
    PdfViewCallbacks table = reader.table();
    const std::u16string wide = utf16(path);
    PdfModel *h = PdfViewOpen(&ctx, wide.c_str(), &table, 1, 0, 800, 1000);
    ASSERT_TRUE(PdfViewIsOpen(h));
    int count = 0;
    EXPECT_EQ(PdfViewGetPageCount(h, &count), 0);
    EXPECT_EQ(count, 5);
    double x, y, w, hh;
    EXPECT_EQ(PdfViewGetPageMediabox2(h, 3, &x, &y, &w, &hh), 0);
    EXPECT_EQ(w, 612);
    EXPECT_EQ(hh, 792);

    EXPECT_EQ(PdfViewSetZoom(h, 0, -1), 0);
    EXPECT_EQ(PdfViewSetNoAutoRender(h, 1), 0);
    EXPECT_EQ(PdfViewResize(h, 400, 500), 0);
    EXPECT_EQ(PdfViewSetPriorityPage(h, 3), 0);
    EXPECT_EQ(PdfViewGoToPage(h, 3), 0);
    EXPECT_EQ(reader.lastPage, 3);

    float zoom = 0;
    PdfViewGetPageZoom(h, 3, &zoom);
    // The height decides: 488 of the 500 rows for a page 792 high gives about 0.616, while the
    // width would allow 400 / 612, about 0.654.
    EXPECT_NEAR(zoom, 488.0f / 792, 1e-4);
    EXPECT_EQ(PdfViewRequestRender(h, 3, 0, 0, 0, 0, 1, zoom), 0);
    {
        std::unique_lock<std::mutex> l(mutex);
        // Both halves are needed: an empty queue alone does not show that anything was served, and
        // one finished turn may leave this request waiting.
        served.wait(l, [&] { return turns > 0 && ctx.WaitingRequests().empty(); });
    }

    void *bitmap = nullptr;
    float rendered = 0;
    int level = -1, column = -1, row = -1, smooth = -1;
    ASSERT_EQ(PdfViewGetTile(h, 3, 0, 0, 0, 0, zoom, &bitmap, &rendered, &level, &column, &row, &smooth), 0);
    ASSERT_NE(bitmap, nullptr) << "the render thread delivered the page";
    const auto *pixels = static_cast<FakeBitmap *>(bitmap);
    // At zoom 0.616 the page is about 377 x 488 pixels; the tolerance leaves room for rounding to
    // whole pixels.
    EXPECT_NEAR(pixels->width, 612 * zoom, 1.5);
    EXPECT_NEAR(pixels->height, 792 * zoom, 1.5);
    EXPECT_EQ(rendered, zoom);
    EXPECT_GT(reader.repaints, 0);
    PdfViewReleaseTile(h);
    PdfViewClose(h);
    // Counted after the tile is released and the handle closed, when each bitmap made must have
    // come back through releasePixels.
    EXPECT_EQ(reader.liveBitmaps(), 0);
}

TEST(EndToEnd, UnreadableFileGivesAClosedHandle)
{
    const std::string path = makeTempDir("e2e") + "/broken.pdf";
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("%PDF-1.4\nthis is not a document\n", f);
    std::fclose(f);
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    FakeReader reader;
    PdfViewCallbacks table = reader.table();
    const std::u16string wide = utf16(path);
    PdfModel *h = PdfViewOpen(&ctx, wide.c_str(), &table, 1, 0, 800, 1000);
    // A failed open still gives a handle, which has to be closed like a good one.
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(PdfViewIsOpen(h));
    // Starting at 7 shows that the failing call itself writes the 0.
    int count = 7;
    EXPECT_EQ(PdfViewGetPageCount(h, &count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(PdfViewGoToPage(h, 1), -1);
    PdfViewClose(h);
}

} // namespace
