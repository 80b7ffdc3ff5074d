// Page through a generated 300-page PDF through the view handle, at fit page (-1) and fit width
// (-2), forward (1) or backward (-1), the way the reader does (priority page, go to page, wait for
// the page's tile), reading each page for at least as long as the render thread needs to serve
// what was asked meanwhile. One iteration = one page: its time is the time from turning the page
// to its first bitmap. The counter "cache_hit_rate" is the share of pages whose tile was already
// cached (prefetched while the previous page was read) when the reader arrived; paging forward it
// should stay above 0.8. The reference renders the same pages straight through the engine.
#include "pdf/PdfEngine.h"
#include "pdf/RenderImageCallback.h"
#include "pdf/view/DisplayModel.h"
#include "pdf/view/PdfModel.h"
#include "pdf/view/PdfRenderContext.h"
#include "pdf/view/PdfView.h"

#include "support/PdfBuilder.h"
#include "tests/pdf/view/FakeReader.h"
#include "tests/pdf/view/TurnCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

constexpr int kPages = 300;

const std::u16string &documentPath()
{
    static const std::u16string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "vl_bench_pdfview_300.pdf").string();
        vltest::PdfBuilder::writeFile(p, vltest::PdfBuilder::simpleDocument(kPages));
        return std::u16string(p.begin(), p.end());
    }();
    return path;
}

bool tileReady(PdfModel *h, int page, float zoom)
{
    void *bitmap = nullptr;
    float rendered = 0;
    int level, column, row, smooth;
    PdfViewGetTile(h, page, 0, 0, 0, 0, zoom, &bitmap, &rendered, &level, &column, &row, &smooth);
    return bitmap && rendered == zoom;
}

void BM_ScrollThroughHandle(benchmark::State &state)
{
    const float zoomKind = float(state.range(0));
    const bool forward = state.range(1) > 0;
    vltest::TurnCounter served; // outlives the context, whose thread calls it until joined
    PdfRenderContext context;
    context.SetServedHook([&] { served.bump(); });
    vltest::FakeReader reader;
    PdfViewCallbacks table = reader.table();
    PdfModel *h = PdfViewOpen(&context, documentPath().c_str(), &table, 1, 0, 800, 1000);
    if (!PdfViewIsOpen(h)) {
        state.SkipWithError("document did not open");
        PdfViewClose(h);
        return;
    }
    PdfViewSetZoom(h, 0, zoomKind);
    int page = 0;
    long hits = 0;
    long pages = 0;
    for (auto _ : state) {
        page = forward ? page % kPages + 1 : (page + kPages - 2) % kPages + 1;
        float zoom = 0;
        PdfViewGetPageZoom(h, page, &zoom);
        const auto turned = std::chrono::steady_clock::now();
        hits += tileReady(h, page, zoom) ? 1 : 0;
        ++pages;
        PdfViewSetPriorityPage(h, page);
        PdfViewGoToPage(h, page);
        served.waitUntil([&] { return tileReady(h, page, zoom); });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - turned).count());
        // Reading the page.
        served.waitUntil([&] { return context.Idle(); });
    }
    PdfViewReleaseTile(h);
    PdfViewClose(h);
    state.counters["cache_hit_rate"] = pages ? double(hits) / double(pages) : 0.0;
}

class DropPixels : public RenderImageCallback
{
public:
    void *ProvidePixels(int, int, int, int, int, int, float, void *) override { return nullptr; }
    void *TakeRenderedPixels(const unsigned char *, int w, int h, void *) override
    {
        return new vltest::FakeBitmap { w, h };
    }
    void ReleasePixels(void *handle) override { delete static_cast<vltest::FakeBitmap *>(handle); }
};

void BM_DirectEngineRender(benchmark::State &state)
{
    const float zoomKind = float(state.range(0));
    // The same zoom the handle would use for a letter page in an 800 x 1000 area.
    const float zoom = zoomKind == -1 ? 988.0f / 792 : 788.0f / 612;
    std::unique_ptr<PdfEngine> engine(PdfEngine::CreateFromFile(documentPath().c_str(), nullptr));
    if (!engine) {
        state.SkipWithError("document did not open");
        return;
    }
    DropPixels pixels;
    int page = 0;
    for (auto _ : state) {
        page = page % kPages + 1;
        delete engine->RenderBitmap(&pixels, page, 0, 1, nullptr, zoom, nullptr, 0);
    }
}

} // namespace

BENCHMARK(BM_ScrollThroughHandle)
    ->Args({ -1, 1 })
    ->Args({ -2, 1 })
    ->Args({ -1, -1 })
    ->Iterations(kPages)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DirectEngineRender)->Arg(-1)->Arg(-2)->Iterations(kPages)->Unit(benchmark::kMillisecond);
