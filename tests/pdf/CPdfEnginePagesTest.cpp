// The page table: loaded pages stay within the budget whatever walks the document, pages come
// back on demand, and what was handed out for a page outlives its unloading.
#include "PdfFixture.h"

#include "pdf/CPdfEngine.h"
#include "pdf/PdfComment.h"
#include "pdf/RenderImageCallback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace pdftest;

namespace {

// Pixels are four bytes each in rows without padding, so pixel (x, y) starts at byte (y * width +
// x) * 4.
struct Rgba
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;
};

// Holding no pixels (null from ProvidePixels) makes the engine render, and each result becomes a
// heap Rgba. Whoever ends up with the handle must free it exactly once, either through
// ReleasePixels or, as render() does, by taking it over.
struct KeepPixels : RenderImageCallback
{
    void *ProvidePixels(int, int, int, int, int, int, float, void *) override { return nullptr; }
    void *TakeRenderedPixels(const unsigned char *samples, int width, int height, void *) override
    {
        return new Rgba { width, height,
            std::vector<unsigned char>(samples, samples + size_t(width) * height * 4) };
    }
    void ReleasePixels(void *handle) override { delete static_cast<Rgba *>(handle); }
};

std::unique_ptr<CPdfEngine> openEngine(const std::string &path)
{
    // The cast lets the tests reach members of CPdfEngine itself. A null result stays null through
    // it, so callers must check before use.
    return std::unique_ptr<CPdfEngine>(
        static_cast<CPdfEngine *>(PdfEngine::CreateFromFile(u16(path).c_str(), nullptr)));
}

// Page i + 1 carries its number as text and a link, so loading it builds link records too.
std::string longDocument(int count)
{
    std::vector<Page> pages;
    pages.reserve(size_t(count));
    // The text starts with the page number, "p1" for the first page, so extracted text can be
    // matched to the page it was asked from.
    for (int i = 0; i < count; ++i)
        pages.push_back({ textLines({ "p" + std::to_string(i + 1) + " www.example.com" }, 20, 40, 10),
            "/MediaBox [0 0 120 60]", "" });
    return makeDocument(pages);
}

const std::string &longDocumentPath()
{
    // Written on the first call and then shared by the tests that use it, since building 2000
    // pages is slow. No test may change the file.
    static const std::string path = writeTemp("long-2000.pdf", longDocument(2000));
    return path;
}

std::unique_ptr<Rgba> render(CPdfEngine *engine, int page, float zoom)
{
    KeepPixels cb;
    std::unique_ptr<RenderedBitmap> bmp(engine->RenderBitmap(&cb, page, 0, 1, nullptr, zoom, nullptr));
    if (!bmp)
        return nullptr;
    // The handle moves out of the bitmap and is cleared there, which leaves the returned pointer
    // as the sole owner. The callback is declared before the bitmap, so it is destroyed after it.
    std::unique_ptr<Rgba> pixels(static_cast<Rgba *>(bmp->handle));
    bmp->handle = nullptr;
    return pixels;
}

} // namespace

TEST(CPdfEnginePages, LoadedPagesStayWithinBudgetOverALongDocument)
{
    auto engine = openEngine(longDocumentPath());
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->PageCount(), 2000);
    const int last = engine->PageCount();
    // The rows run on one engine, so the second and third start with a table already filled by the
    // row before.
    const struct
    {
        std::function<bool(CPdfEngine *, int)> use;
        bool backwards;
        const char *why;
    } cases[] = {
        { [](CPdfEngine *e, int p) { return render(e, p, 0.25f) != nullptr; }, false,
            "rendering every page forward, as a reader pages through" },
        { [](CPdfEngine *e, int p) { return e->GetPageElements(p).size() == 1; }, true,
            "link look-ups backwards load every page with its link records" },
        { [](CPdfEngine *e, int p) { return e->PageContentBox(p).width > 0; }, false,
            "content boxes of every page" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        int worst = 0;
        int failures = 0;
        for (int i = 0; i < last; ++i) {
            // Backwards, i = 0 gives page 2000 and i = 1999 gives page 1; forwards it is the other
            // way round.
            const int page = c.backwards ? last - i : i + 1;
            failures += c.use(engine.get(), page) ? 0 : 1;
            // Sampled after each use, since a count taken only at the end would miss an overrun
            // that was later trimmed.
            worst = std::max(worst, engine->loadedPageCount());
        }
        EXPECT_EQ(failures, 0);
        EXPECT_LE(worst, CPdfEngine::kLoadedPageBudget);
        // Equality also shows that the table is kept full; an engine that dropped pages too
        // eagerly would pass the upper bound alone.
        EXPECT_EQ(engine->loadedPageCount(), CPdfEngine::kLoadedPageBudget);
    }
}

TEST(CPdfEnginePages, UnloadedPageComesBackTheSame)
{
    auto engine = openEngine(longDocumentPath());
    ASSERT_NE(engine, nullptr);
    const auto before = render(engine.get(), 1, 1.0f);
    ASSERT_NE(before, nullptr);
    // Pages 2 to budget + 1 are exactly budget pages, just enough to push out page 1, which the
    // render above made the oldest.
    for (int page = 2; page <= CPdfEngine::kLoadedPageBudget + 1; ++page)
        ASSERT_TRUE(engine->LoadPage(page));
    ASSERT_FALSE(engine->IsPageLoaded(1)) << "the least recently used page is unloaded";
    const auto after = render(engine.get(), 1, 1.0f);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(engine->IsPageLoaded(1));
    EXPECT_EQ(after->bytes, before->bytes);
    EXPECT_EQ(engine->GetPageElements(1).size(), 1u) << "links are found again";
}

TEST(CPdfEnginePages, AnnotationTakenBeforeUnloadStillRendersAlone)
{
    // Four pages more than the budget, so loading everything after page 1 is certain to unload it.
    std::vector<Page> pages(
        size_t(CPdfEngine::kLoadedPageBudget) + 4, Page { "", "/MediaBox [0 0 300 300]", "" });
    // Extra objects are numbered in the order they are passed to makeDocument: ap is the
    // appearance stream and ap + 1 the annotation.
    const int ap = firstExtraObject(pages.size());
    pages[0].extra = "/Annots [" + std::to_string(ap + 1) + " 0 R]";
    const std::string apStream
        = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 23 >>\nstream\n"
          "0 0 1 rg 0 0 100 100 re f\nendstream";
    const std::string annot = "<< /Type /Annot /Subtype /Text /Contents (note) /Rect [100 100 200 200] "
                              "/AP << /N "
        + std::to_string(ap) + " 0 R >> >>";
    auto engine = openEngine(writeTemp("annot-unload.pdf", makeDocument(pages, "", { apStream, annot })));
    ASSERT_NE(engine, nullptr);
    // Both kinds of record are taken while page 1 is loaded and used only after it has been
    // unloaded.
    const auto annots = engine->GetPageAnnots(1);
    ASSERT_EQ(annots.size(), 1u);
    const PageElementList elements = engine->GetPageElements(1);
    ASSERT_EQ(elements.size(), 1u);
    auto *comment = dynamic_cast<PdfComment *>(elements[0].get());
    ASSERT_NE(comment, nullptr);
    for (int page = 2; page <= engine->PageCount(); ++page)
        ASSERT_TRUE(engine->LoadPage(page));
    ASSERT_FALSE(engine->IsPageLoaded(1));

    const struct
    {
        pdf_annot *annot;
        const char *why;
    } cases[] = {
        { annots[0], "record from GetPageAnnots" },
        { comment->annot(), "record held by a comment element" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The chosen annotation is state of the engine, so it is reset right after the render;
        // otherwise later renders would still be limited to it.
        engine->SetRenderAnnot(c.annot);
        const auto alone = render(engine.get(), 1, 1.0f);
        engine->SetRenderAnnot(nullptr);
        ASSERT_NE(alone, nullptr);
        // On this 300 by 300 page, (10, 10) lies outside the rectangle from 100 to 200. The centre
        // (150, 150) is inside it whether y counts up or down.
        auto at = [&](int x, int y) { return &alone->bytes[(size_t(y) * alone->width + x) * 4]; };
        EXPECT_EQ(at(10, 10)[3], 0) << "outside the annotation is transparent";
        EXPECT_EQ(at(150, 150)[2], 255) << "the annotation is drawn";
        EXPECT_EQ(at(150, 150)[3], 255);
        // Unload page 1 again before the next row.
        for (int page = 2; page <= engine->PageCount(); ++page)
            ASSERT_TRUE(engine->LoadPage(page));
    }
    const auto again = engine->GetPageAnnots(1);
    ASSERT_EQ(again.size(), 1u);
    // Compares pointers, not contents: the reload must give the same record and not an equal new
    // one.
    EXPECT_EQ(again[0], annots[0]) << "the reloaded page answers the records handed out before";
}

TEST(CPdfEnginePages, PagesUnloadedUnderAnotherThreadStayValidForItsUser)
{
    auto engine = openEngine(longDocumentPath());
    ASSERT_NE(engine, nullptr);
    // Three times the budget, so each thread keeps pushing out pages while the other is at work.
    const int pages = 3 * CPdfEngine::kLoadedPageBudget;
    int rendered = 0;
    std::thread renderer([&] {
        for (int page = 1; page <= pages; ++page)
            rendered += render(engine.get(), page, 0.5f) ? 1 : 0;
    });
    int texts = 0;
    // This thread walks down while the renderer walks up, so they want different pages most of the
    // time and cross in the middle.
    for (int page = pages; page >= 1; --page) {
        char16_t *text = engine->ExtractPageText(page, u"\n", nullptr);
        // The rfind from position 0 is a prefix test, and null text counts as a miss instead of
        // being converted.
        texts += text && u8(text).rfind("p" + std::to_string(page), 0) == 0 ? 1 : 0;
        // The text comes as a C allocation that the caller owns, hence free and not delete.
        std::free(text);
        EXPECT_EQ(engine->GetPageElements(page).size(), 1u);
    }
    // Only the renderer thread writes the counter, and joining first makes reading it here free of
    // a race.
    renderer.join();
    EXPECT_EQ(rendered, pages);
    EXPECT_EQ(texts, pages);
    EXPECT_LE(engine->loadedPageCount(), CPdfEngine::kLoadedPageBudget);
}
