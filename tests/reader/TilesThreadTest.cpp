// The engine tile mode with the render thread running (run under ThreadSanitizer in the tsan
// build): a page view polls for the tiles of a real document at zoom 1 and 2, as the page scroll
// view's timer does, while the render thread fills the cache; the poll ends once every tile is
// final, and the placed bitmaps show the page.
#include "reader/TileFixture.h"

#include "reader/PageTileLayer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace vltest;

TEST(PageTileLayersThreads, TilesOfARealPageArriveFromTheRenderThread)
{
    TileDocument doc(PdfRenderContext::Mode::Threaded);
    std::mutex mutex;
    std::condition_variable served;
    int turns = 0;
    doc.context.SetServedHook([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++turns;
        }
        served.notify_all();
    });
    const QRectF all = doc.view->bounds();
    for (const double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        int polls = 0;
        while (doc.view->refresh(scale, all)) {
            ASSERT_LT(++polls, 200) << "the poll never ends";
            // Wait for the render thread's next turn instead of a timer tick.
            std::unique_lock<std::mutex> lock(mutex);
            const int seen = turns;
            served.wait_for(
                lock, std::chrono::seconds(10), [&] { return turns > seen || doc.context.Idle(); });
        }
    }
    doc.context.SetServedHook({});

    int whole = 0, quarters = 0;
    for (const ui::LayerPtr &layer : doc.layers()) {
        const auto *tile = dynamic_cast<const PageTileLayer *>(layer.get());
        if (!tile)
            continue;
        EXPECT_GT(tile->userQuality(), 0);
        EXPECT_FALSE(tile->contents().isNull());
        (tile->tile().level == 0 ? whole : quarters) += 1;
    }
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(quarters, 4);

    // The level-1 tile over the page's top-left holds the first text line: dark pixels on white.
    for (const ui::LayerPtr &layer : doc.layers()) {
        const auto *tile = dynamic_cast<const PageTileLayer *>(layer.get());
        if (!tile || !(tile->tile() == PageTile { 1, 0, 0 }))
            continue;
        const QImage image = tile->contents().convertToFormat(QImage::Format_RGB32);
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 96;
        EXPECT_GT(dark, 50) << "text reached the tile";
        EXPECT_EQ(image.pixelColor(image.width() - 2, 2), QColor(Qt::white)) << "the page's margin";
    }
}
