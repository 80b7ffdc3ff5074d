// The render thread, queue, cache and handle under real concurrency (run under ThreadSanitizer in
// the tsan build): documents are scrolled, asked for tiles, retained from other threads and
// dropped while their renders are queued or running.
#include "pdf/view/TurnCounter.h"
#include "pdf/view/ViewFixture.h"

#include "pdf/RecursiveLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vltest;

namespace {

TEST(RenderThread, ServesQueuedTilesAndRepaints)
{
    TurnCounter counter; // outlives the context, whose thread calls it until joined
    PdfRenderContext ctx;
    ctx.SetServedHook([&] { counter.bump(); });
    OpenView view(&ctx, 20);
    for (int p = 1; p <= 5; ++p)
        view.request(p);
    // An empty queue is not enough: a request leaves it when its render starts, and the bitmap
    // reaches the cache only when that render is done, so the count of 5 is checked too.
    counter.waitUntil([&] { return ctx.WaitingRequests().empty() && ctx.Cache().Count() == 5; });
    EXPECT_EQ(view.reader.repaints.load() >= 5, true);
    view.close();
    EXPECT_EQ(view.reader.liveBitmaps(), 0);
}

TEST(RenderThread, DroppingDocumentsWhileRendersAreQueuedFreesNothingInUse)
{
    PdfRenderContext ctx;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        auto view = std::make_unique<OpenView>(&ctx, 30);
        PdfViewSetNoAutoRender(view->handle, 0);
        for (int p = 1; p <= 12; ++p) {
            view->request(p);
            if (p % 4 == 0)
                PdfViewGoToPage(view->handle, p); // automatic requests too
        }
        view->close(); // the render thread may be inside one of its renders right now
        // Can be checked right after the close, which waits for a running render of this document,
        // so no bitmap comes in late.
        EXPECT_EQ(view->reader.liveBitmaps(), 0);
        for (const PageRenderRequest &r : ctx.WaitingRequests())
            EXPECT_NE(r.displayModel, nullptr);
    }
    EXPECT_EQ(ctx.Cache().Count(), 0);
    EXPECT_TRUE(ctx.WaitingRequests().empty());
}

TEST(RenderThread, DropWaitsForTheRunningRenderOfItsDocument)
{
    PdfRenderContext ctx;
    RenderGate gate;
    std::atomic<bool> destroyed { false };
    auto view = std::make_unique<OpenView>(&ctx, 10);
    view->engine->gate = &gate;
    view->engine->destroyed = &destroyed;
    // Closed before the request, so the render thread is sure to stop inside the engine and still
    // be there when the close begins.
    gate.Close();
    view->request(2);
    gate.WaitUntilSomeoneWaits();

    std::thread closer([&] { view->close(); });
    // Holds however far the closer has got, since the render can't leave the engine before the
    // gate opens.
    EXPECT_FALSE(destroyed) << "the engine is in use by the render thread";
    gate.Open();
    closer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(view->reader.liveBitmaps(), 0) << "the aborted render's pixels went back";
    EXPECT_EQ(ctx.Cache().Count(), 0);
}

TEST(RenderThread, HandlesRetainedAndReleasedFromManyThreads)
{
    PdfRenderContext ctx;
    std::atomic<bool> destroyed { false };
    auto *engine = FakeEngine::Uniform(10);
    engine->destroyed = &destroyed;
    FakeReader reader;
    PdfViewCallbacks table = reader.table();
    PdfModel *h = PdfViewOpenWithEngine(&ctx, engine, &table, 4, 1, 200, 2000);
    PdfViewSetZoom(h, 0, 10);
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        // Taken here and not in the worker, so the worker's count exists before its thread starts.
        // The worker gives it back as its last step.
        PdfViewRetain(h);
        workers.emplace_back([h] {
            for (int i = 0; i < 200; ++i) {
                PdfViewRetain(h);
                PdfViewRelease(h);
            }
            PdfViewRelease(h);
        });
    }
    for (int p = 1; p <= 10; ++p)
        PdfViewGoToPage(h, p);
    for (std::thread &w : workers)
        w.join();
    EXPECT_FALSE(destroyed);
    // 1 from the open plus 8 for the workers, less their 8 last releases; the 200 pairs in each
    // worker cancel out.
    EXPECT_EQ(h->UseCount(), 1);
    PdfViewClose(h);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(reader.liveBitmaps(), 0);
}

TEST(RenderThread, LastReleaseOnAWorkerEmptiesTheTileSlotSafely)
{
    PdfRenderContext ctx(PdfRenderContext::Mode::Manual);
    auto a = std::make_unique<OpenView>(&ctx, 10);
    OpenView b(&ctx, 10);
    a->request(2);
    b.request(2);
    ASSERT_TRUE(ctx.ServeOne());
    ASSERT_TRUE(ctx.ServeOne());
    void *bitmap = nullptr;
    float zoom;
    int level, column, row, smooth;
    PdfViewGetTile(a->handle, 2, 0, 0, 0, 0, a->zoomOf(2), &bitmap, &zoom, &level, &column, &row, &smooth);
    ASSERT_NE(bitmap, nullptr);

    // Copied because close() sets a->handle to null, while the count retained below keeps the
    // handle itself alive.
    PdfModel *held = a->handle;
    PdfViewRetain(held); // a background operation's count
    a->close(); // the reader lets go first
    // This release takes the count to 0, so the document and the slot's bitmap are given up on a
    // thread that did not take the tile.
    std::thread worker([held] { PdfViewRelease(held); });
    worker.join();
    EXPECT_EQ(a->reader.liveBitmaps(), 0) << "the slot's bitmap went back with its document";

    // A tile of another document can still be taken, so the worker left the slot usable.
    PdfViewGetTile(b.handle, 2, 0, 0, 0, 0, b.zoomOf(2), &bitmap, &zoom, &level, &column, &row, &smooth);
    EXPECT_NE(bitmap, nullptr);
    EXPECT_EQ(PdfViewReleaseTile(b.handle), 0);
}

TEST(RecursiveLockTest, OwnerReentersAndOthersWaitForTheLastLeave)
{
    RecursiveLock lock;
    int shared = 0;
    lock.Enter();
    lock.Enter(); // the owner enters again without blocking
    std::atomic<bool> started { false };
    std::thread other([&] {
        started = true;
        lock.Enter();
        shared = 2; // only after the owner left as often as it entered
        lock.Leave();
    });
    while (!started)
        std::this_thread::yield();
    shared = 1;
    lock.Leave();
    // One leave must not free the lock. If it did, other could have written 2 already, and the -1
    // put here would be left at the end and fail the test.
    shared = shared == 1 ? 1 : -1;
    lock.Leave();
    other.join();
    EXPECT_EQ(shared, 2);
}

TEST(RecursiveLockTest, ManyThreadsCountUnderTheLock)
{
    RecursiveLock lock;
    // A plain long, so a lock that let two threads in could lose increments and end below 16 x
    // 1000. The inner lock leaves first, while the outer one still holds.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                ScopedRecursiveLock outer(lock);
                ScopedRecursiveLock inner(lock);
                ++counter;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(counter, 16000);
}

} // namespace
