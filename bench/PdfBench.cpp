// Renders every page of a 100-page text document at 150 dpi and extracts the text of every page,
// through the engine and through MuPDF's fz_new_pixmap_from_page_number /
// fz_new_stext_page_from_page_number on the same file, in the same run.
// Goals: engine render within 1.1x of MuPDF, engine text within 1.2x (reference with locks, /1;
// /0 is MuPDF without lock callbacks, for information).
#include "pdf/PdfEngine.h"
#include "pdf/RenderImageCallback.h"
#include "support/PdfBuilder.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPages = 100;
constexpr float kZoom = 150.0f / 72.0f;

const std::string &documentPath()
{
    static const std::string path = [] {
        const std::string p = "/tmp/vl-bench-pdf-" + std::to_string(getpid()) + ".pdf";
        vltest::PdfBuilder::writeFile(p, vltest::PdfBuilder::textDocument(kPages));
        return p;
    }();
    return path;
}

// The reference context gets lock callbacks like the engine's, as every MuPDF context whose
// objects are shared between threads must; LockedContext(false) measures MuPDF without them.
std::mutex g_refLocks[FZ_LOCK_MAX];
void refLock(void *, int lock)
{
    g_refLocks[lock].lock();
}
void refUnlock(void *, int lock)
{
    g_refLocks[lock].unlock();
}
fz_locks_context g_refLocksContext = { nullptr, refLock, refUnlock };

fz_context *newReferenceContext(bool locked)
{
    fz_context *ctx = fz_new_context(nullptr, locked ? &g_refLocksContext : nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    return ctx;
}

// Takes the pixels without copying them, like the reference that only makes a pixmap.
struct NullCallback : RenderImageCallback
{
    void *ProvidePixels(int, int, int, int, int, int, float, void *) override { return nullptr; }
    void *TakeRenderedPixels(const unsigned char *samples, int, int, void *) override
    {
        return const_cast<unsigned char *>(samples);
    }
    void ReleasePixels(void *) override { }
};

std::unique_ptr<PdfEngine> openEngine()
{
    const std::string &p = documentPath();
    return std::unique_ptr<PdfEngine>(
        PdfEngine::CreateFromFile(std::u16string(p.begin(), p.end()).c_str(), nullptr));
}

void BM_EngineRenderAllPages(benchmark::State &state)
{
    auto engine = openEngine();
    NullCallback cb;
    for (auto _ : state) {
        for (int page = 1; page <= kPages; ++page)
            delete engine->RenderBitmap(&cb, page, 0, 1, nullptr, kZoom, nullptr);
    }
}

void BM_MuPdfRenderAllPages(benchmark::State &state)
{
    fz_context *ctx = newReferenceContext(state.range(0) != 0);
    fz_document *doc = fz_open_document(ctx, documentPath().c_str());
    for (auto _ : state) {
        for (int page = 0; page < kPages; ++page)
            fz_drop_pixmap(ctx,
                fz_new_pixmap_from_page_number(
                    ctx, doc, page, fz_scale(kZoom, kZoom), fz_device_rgb(ctx), 1));
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
}

void BM_EngineTextAllPages(benchmark::State &state)
{
    auto engine = openEngine();
    for (auto _ : state) {
        for (int page = 1; page <= kPages; ++page) {
            IRect *boxes = nullptr;
            std::free(engine->ExtractPageText(page, u"\n", &boxes));
            std::free(boxes);
        }
    }
}

void BM_MuPdfTextAllPages(benchmark::State &state)
{
    fz_context *ctx = newReferenceContext(state.range(0) != 0);
    fz_document *doc = fz_open_document(ctx, documentPath().c_str());
    for (auto _ : state) {
        for (int page = 0; page < kPages; ++page)
            fz_drop_stext_page(ctx, fz_new_stext_page_from_page_number(ctx, doc, page, nullptr));
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
}

} // namespace

BENCHMARK(BM_EngineRenderAllPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuPdfRenderAllPages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineTextAllPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuPdfTextAllPages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
