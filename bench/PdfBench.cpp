// What a reader pays on real books, each Debian documentation that scripts/install-deps installs:
// - gnuplot.pdf (gnuplot-doc, 311 pages with embedded Type 1 and Type 3 fonts): pages 1-100
//   rendered at 150 dpi, and their text extracted;
// - refman.pdf (r-doc-pdf, R's reference manual: 2,415 pages of dense text under a page tree of 486
//   nodes, with 24,611 link annotations): pages 1-200 rendered at 150 dpi, where whatever grows with
//   the document or with the text and links of a page shows; and its last page alone, as a reader
//   opening the book where it was left pays, where whatever grows with a page's place shows.
// Each pass opens the book afresh. A render pass keeps every page's pixels until the pass ends, as
// the reader keeps its page bitmaps; MuPDF's pass keeps its pixmaps alike, so both pay for fresh
// memory on every page. Each iteration runs both passes back to back (their order alternates), so
// both see the same machine load; the reported time is the engine's, "mupdf_ms" the reference's
// and "ratio" the engine over MuPDF. Goals: render ratio within 1.1 on both books and on the last
// page, text ratio within 1.2.
#include "bench/AgainstReference.h"
#include "bench/MuPdfReference.h"
#include "pdf/PdfEngine.h"
#include "pdf/RenderImageCallback.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Book
{
    const char *path;
    const char *package; // the Debian package that installs it
    int first; // pages first..first + pages - 1 are rendered or read
    int pages;
};

constexpr Book kGnuplot { "/usr/share/doc/gnuplot/gnuplot.pdf", "gnuplot-doc", 1, 100 };
constexpr Book kRefman { "/usr/share/R/doc/manual/refman.pdf", "r-doc-pdf", 1, 200 };
constexpr Book kRefmanLast { "/usr/share/R/doc/manual/refman.pdf", "r-doc-pdf", 2415, 1 };
constexpr float kZoom = 150.0f / 72.0f;

using benchref::referenceContext;

// The reader's side: every page's pixels land in a buffer the reader owns, as a page bitmap does;
// nothing is copied.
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

std::unique_ptr<PdfEngine> openBook(const Book &book)
{
    const std::string path = book.path;
    return std::unique_ptr<PdfEngine>(
        PdfEngine::CreateFromFile(std::u16string(path.begin(), path.end()).c_str(), nullptr));
}

void engineRender(const Book &book)
{
    auto engine = openBook(book);
    OwnedPixels pixels;
    std::vector<std::unique_ptr<RenderedBitmap>> kept;
    kept.reserve(size_t(book.pages));
    for (int page = book.first; engine && page < book.first + book.pages; ++page) {
        kept.emplace_back(engine->RenderBitmap(&pixels, page, 0, 1, nullptr, kZoom, nullptr));
        benchmark::DoNotOptimize(kept.back().get());
    }
    // The pass ends here: the kept pages go, then the engine.
}

void mupdfRender(const Book &book)
{
    fz_context *ctx = referenceContext();
    fz_document *doc = fz_open_document(ctx, book.path);
    std::vector<fz_pixmap *> kept;
    kept.reserve(size_t(book.pages));
    for (int page = book.first - 1; page < book.first - 1 + book.pages; ++page) {
        kept.push_back(
            fz_new_pixmap_from_page_number(ctx, doc, page, fz_scale(kZoom, kZoom), fz_device_rgb(ctx), 1));
        benchmark::DoNotOptimize(kept.back());
    }
    for (fz_pixmap *pix : kept)
        fz_drop_pixmap(ctx, pix);
    fz_drop_document(ctx, doc);
}

void engineText(const Book &book)
{
    auto engine = openBook(book);
    for (int page = book.first; engine && page < book.first + book.pages; ++page) {
        IRect *boxes = nullptr;
        std::free(engine->ExtractPageText(page, u"\n", &boxes));
        std::free(boxes);
    }
}

void mupdfText(const Book &book)
{
    fz_context *ctx = referenceContext();
    fz_document *doc = fz_open_document(ctx, book.path);
    for (int page = book.first - 1; page < book.first - 1 + book.pages; ++page)
        fz_drop_stext_page(ctx, fz_new_stext_page_from_page_number(ctx, doc, page, nullptr));
    fz_drop_document(ctx, doc);
}

void againstMuPdf(
    benchmark::State &state, const Book &book, void (*engine)(const Book &), void (*reference)(const Book &))
{
    if (!std::filesystem::exists(book.path) || !openBook(book)) {
        state.SkipWithError((std::string(book.path) + " is missing or unreadable: run scripts/install-deps ("
            + book.package + ")")
                                .c_str());
        return;
    }
    vlbench::againstReference(
        state, [&] { engine(book); }, [&] { reference(book); }, "mupdf_ms");
}

void BM_RenderBookPages(benchmark::State &state)
{
    againstMuPdf(state, kGnuplot, engineRender, mupdfRender);
}

void BM_RenderLongBookPages(benchmark::State &state)
{
    againstMuPdf(state, kRefman, engineRender, mupdfRender);
}

void BM_RenderLongBookLastPage(benchmark::State &state)
{
    againstMuPdf(state, kRefmanLast, engineRender, mupdfRender);
}

void BM_BookPageText(benchmark::State &state)
{
    againstMuPdf(state, kGnuplot, engineText, mupdfText);
}

} // namespace

BENCHMARK(BM_RenderBookPages)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLongBookPages)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLongBookLastPage)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookPageText)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
