// What a reader pays on a real book: pages 1-100 of gnuplot.pdf (Debian's gnuplot-doc, 311 pages
// with embedded Type 1 and Type 3 fonts; scripts/install-deps installs it) rendered at 150 dpi and
// their text extracted, each pass on a freshly opened engine that keeps every page's pixels, against
// MuPDF doing the same on a freshly opened document into its own pixmaps and text pages.
// Each iteration runs both passes back to back (their order alternates), so both see the same
// machine load; the reported time is the engine's, "mupdf_ms" the reference's and "ratio" the
// engine over MuPDF. Goals: render ratio within 1.1, text ratio within 1.2.
#include "bench/AgainstReference.h"
#include "bench/MuPdfReference.h"
#include "pdf/PdfEngine.h"
#include "pdf/RenderImageCallback.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr const char *kBook = "/usr/share/doc/gnuplot/gnuplot.pdf";
constexpr int kPages = 100;
constexpr float kZoom = 150.0f / 72.0f;

using benchref::referenceContext;

// The reader's side: every page's pixels land in a buffer the reader owns and keeps, as a page
// bitmap does; nothing is copied.
struct OwnedPixels : RenderImageCallback
{
    void *ProvidePixels(int, int, int, int, int, int, float, void *) override { return nullptr; }
    void *LendPixels(int width, int height, void *, unsigned char **samples) override
    {
        *samples = static_cast<unsigned char *>(std::malloc(size_t(width) * height * 4));
        return *samples;
    }
    void *TakeRenderedPixels(const unsigned char *, int, int, void *) override { return nullptr; }
    void ReleasePixels(void *handle) override { std::free(handle); }
};

std::unique_ptr<PdfEngine> openBook()
{
    const std::string path = kBook;
    return std::unique_ptr<PdfEngine>(
        PdfEngine::CreateFromFile(std::u16string(path.begin(), path.end()).c_str(), nullptr));
}

void engineRender()
{
    auto engine = openBook();
    OwnedPixels pixels;
    for (int page = 1; engine && page <= kPages; ++page) {
        std::unique_ptr<RenderedBitmap> bitmap(
            engine->RenderBitmap(&pixels, page, 0, 1, nullptr, kZoom, nullptr));
        benchmark::DoNotOptimize(bitmap.get());
    }
}

void mupdfRender()
{
    fz_context *ctx = referenceContext();
    fz_document *doc = fz_open_document(ctx, kBook);
    for (int page = 0; page < kPages; ++page) {
        fz_pixmap *pix
            = fz_new_pixmap_from_page_number(ctx, doc, page, fz_scale(kZoom, kZoom), fz_device_rgb(ctx), 1);
        benchmark::DoNotOptimize(pix);
        fz_drop_pixmap(ctx, pix);
    }
    fz_drop_document(ctx, doc);
}

void engineText()
{
    auto engine = openBook();
    for (int page = 1; engine && page <= kPages; ++page) {
        IRect *boxes = nullptr;
        std::free(engine->ExtractPageText(page, u"\n", &boxes));
        std::free(boxes);
    }
}

void mupdfText()
{
    fz_context *ctx = referenceContext();
    fz_document *doc = fz_open_document(ctx, kBook);
    for (int page = 0; page < kPages; ++page)
        fz_drop_stext_page(ctx, fz_new_stext_page_from_page_number(ctx, doc, page, nullptr));
    fz_drop_document(ctx, doc);
}

void againstMuPdf(benchmark::State &state, void (*engine)(), void (*reference)())
{
    if (!std::filesystem::exists(kBook) || !openBook()) {
        state.SkipWithError("gnuplot.pdf is missing or unreadable: run scripts/install-deps (gnuplot-doc)");
        return;
    }
    vlbench::againstReference(state, engine, reference, "mupdf_ms");
}

void BM_RenderBookPages(benchmark::State &state)
{
    againstMuPdf(state, engineRender, mupdfRender);
}

void BM_BookPageText(benchmark::State &state)
{
    againstMuPdf(state, engineText, mupdfText);
}

} // namespace

BENCHMARK(BM_RenderBookPages)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookPageText)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
