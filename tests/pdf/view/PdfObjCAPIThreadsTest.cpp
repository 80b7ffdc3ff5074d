// The bridge on the main thread while the render thread renders the same document (run under
// ThreadSanitizer in the tsan build and AddressSanitizer in the asan build): an annotation drawn
// alone on the main thread never leaves the render thread's pages without their content.
#include "pdf/view/AnnotDocument.h"
#include "pdf/view/BridgeFixture.h"
#include "pdf/view/TurnCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vltest;

namespace {

struct PageWatch
{
    std::thread::id main = std::this_thread::get_id();
    std::atomic<int> pages { 0 };
    std::atomic<int> blankPages { 0 };
};

} // namespace

TEST(PdfObjCAPIThreads, BridgeBesideTheRenderThread)
{
    const AnnotDoc doc = annotsDocument();
    PageWatch watch;
    PdfViewCallbacks table = pixelTable();
    table.userData = &watch;
    table.takeRenderedPixels = [](void *u, const unsigned char *samples, int w, int h, void *) -> void * {
        auto *watch = static_cast<PageWatch *>(u);
        if (std::this_thread::get_id() != watch->main) {
            ++watch->pages;
            if (samples[3] != 255) // page 1 is black all over
                ++watch->blankPages;
        }
        return new PixelBitmap { w, h, std::vector<unsigned char>(samples, samples + size_t(4 * w * h)) };
    };
    TurnCounter counter; // outlives the bridge's render context
    {
        Bridge bridge(doc.path, &table);
        bridge.context.SetServedHook([&] { counter.bump(); });
        PdfViewSetZoom(bridge.handle, 0, -1);
        PdfViewGoToPage(bridge.handle, 1);
        float zoom = 0;
        PdfViewGetPageZoom(bridge.handle, 1, &zoom);
        const PageAnnot annot = bridge->getPdfAnnots(1).value(0);
        ASSERT_NE(annot.annot, 0u);
        for (int round = 0; round < 12; ++round) {
            PdfViewRequestRender(bridge.handle, 1, 0, 0, 0, 0, 1, zoom * (1 - 0.01f * float(round)));
            EXPECT_TRUE(bridge->copyAnnotToBitmap(annot));
            EXPECT_TRUE(bridge->copySelToBitmap(typedPiece(1, { 0, 0, 100, 100 })));
            bridge->selectTextRect(selection(1, { 0, 700 }, 2, { 300, 100 }), true, true);
            bridge->copySelToText({ typedPiece(1, { 0, 0, 612, 792 }) }, true);
            bridge->getPdfLinks(1 + round);
            bridge->getPdfAnnots(1);
        }
        counter.waitUntil([&] { return bridge.context.WaitingRequests().empty() && watch.pages > 0; });
    }
    EXPECT_GT(watch.pages, 0);
    EXPECT_EQ(watch.blankPages, 0) << "a page render came out without the page";
}

namespace {

// Meets the two renders half-way: the main thread's annotation render waits (with the annotation
// set) until the render thread's page render has finished, which started only once the annotation
// was set.
struct Meeting
{
    std::thread::id main = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable cv;
    bool annotationSet = false;
    bool pageDone = false;
    bool pageWhole = false;

    template <typename Pred> void wait(Pred pred)
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(20), pred);
    }
    void set(bool Meeting::*flag)
    {
        {
            std::lock_guard<std::mutex> g(mutex);
            this->*flag = true;
        }
        cv.notify_all();
    }
};

} // namespace

TEST(PdfObjCAPIThreads, AnnotationDrawnAloneOnTheMainThreadLeavesPageRendersWhole)
{
    const AnnotDoc doc = annotsDocument();
    Meeting meeting;
    PdfViewCallbacks table = pixelTable();
    table.userData = &meeting;
    table.providePixels = [](void *u, int, int, int, int, int, int, float, void *) -> void * {
        auto *m = static_cast<Meeting *>(u);
        if (std::this_thread::get_id() == m->main) {
            m->set(&Meeting::annotationSet);
            m->wait([m] { return m->pageDone; });
        } else {
            m->wait([m] { return m->annotationSet; });
        }
        return nullptr;
    };
    table.takeRenderedPixels = [](void *u, const unsigned char *samples, int w, int h, void *) -> void * {
        auto *m = static_cast<Meeting *>(u);
        if (std::this_thread::get_id() != m->main) {
            {
                std::lock_guard<std::mutex> g(m->mutex);
                m->pageWhole = samples[3] == 255; // page 1 is black all over
            }
            m->set(&Meeting::pageDone);
        }
        return new PixelBitmap { w, h, std::vector<unsigned char>(samples, samples + size_t(4 * w * h)) };
    };
    Bridge bridge(doc.path, &table);
    PdfViewSetZoom(bridge.handle, 0, -1);
    PdfViewGoToPage(bridge.handle, 1);
    float zoom = 0;
    PdfViewGetPageZoom(bridge.handle, 1, &zoom);
    const PageAnnot annot = bridge->getPdfAnnots(1).value(0);
    PdfViewRequestRender(bridge.handle, 1, 0, 0, 0, 0, 1, zoom);
    EXPECT_TRUE(bridge->copyAnnotToBitmap(annot));
    std::lock_guard<std::mutex> g(meeting.mutex);
    ASSERT_TRUE(meeting.pageDone) << "the render thread rendered the page while the annotation was set";
    EXPECT_TRUE(meeting.pageWhole) << "the page render drew only the annotation";
}
