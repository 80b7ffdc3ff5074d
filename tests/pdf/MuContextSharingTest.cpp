// The engine (pdf/) and the platform documents (platform/pdfkit) work on one MuPDF base context:
// documents opened through both at once on several threads all run on clones of it, sharing one
// object store, glyph cache, font context (with the font loader hook) and lock table.
#include "pdf/MuContext.h"
#include "pdf/PdfEngine.h"
#include "pdf/RenderImageCallback.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "support/PdfBuilder.h"
#include "support/TestHome.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPages = 3;

// What a thread's context shares with the others when it is a clone of the one base.
struct Shared
{
    fz_context *ctx = nullptr;
    fz_store *store = nullptr;
    fz_glyph_cache *glyphs = nullptr;
    fz_font_context *fonts = nullptr;
    void (*lock)(void *, int) = nullptr;
    int engineRenders = 0;
    int platformDraws = 0;
};

struct KeepNothing : RenderImageCallback
{
    void *ProvidePixels(int, int, int, int, int, int, float, void *) override { return nullptr; }
    void *TakeRenderedPixels(const unsigned char *samples, int, int, void *) override
    {
        return const_cast<unsigned char *>(samples);
    }
    void ReleasePixels(void *) override { }
};

void useBothLayers(const std::string &path, Shared *out)
{
    std::unique_ptr<PdfEngine> engine(
        PdfEngine::CreateFromFile(std::u16string(path.begin(), path.end()).c_str(), nullptr));
    auto document = pdfkit::PdfDocument::open(QString::fromStdString(path));
    if (!engine || !document || document->pageCount() != kPages)
        return;
    KeepNothing keep;
    for (int number = 1; number <= kPages; ++number) {
        // Interleaved so that both layers hold documents and store items at the same time.
        std::unique_ptr<RenderedBitmap> bitmap(
            engine->RenderBitmap(&keep, number, 0, 1, nullptr, 0.5f, nullptr));
        out->engineRenders += bitmap != nullptr;
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(0.1, 0.1);
        out->platformDraws += document->page(number)->draw(painter);
    }
    fz_context *ctx = MuContext::Get();
    out->ctx = ctx;
    out->store = ctx->store;
    out->glyphs = ctx->glyph_cache;
    out->fonts = ctx->font;
    out->lock = ctx->locks.lock;
}

} // namespace

TEST(MuContextSharing, EngineAndPlatformDocumentsOnManyThreadsShareOneBase)
{
    const std::string path = vltest::makeTempDir("mushare") + "/doc.pdf";
    ASSERT_TRUE(vltest::PdfBuilder::writeFile(path, vltest::PdfBuilder::textDocument(kPages, 8)));

    // Every thread stays alive until all have looked at their context: a clone is dropped when its
    // thread ends, and a later clone could then be given the same address.
    constexpr int kThreads = 4;
    std::vector<Shared> seen(kThreads);
    std::latch looked(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            useBothLayers(path, &seen[i]);
            looked.arrive_and_wait();
        });

    Shared here;
    useBothLayers(path, &here);
    looked.arrive_and_wait();
    for (std::thread &t : threads)
        t.join();
    std::set<fz_context *> contexts { here.ctx };
    for (const Shared &s : seen) {
        EXPECT_EQ(s.engineRenders, kPages);
        EXPECT_EQ(s.platformDraws, kPages);
        ASSERT_NE(s.ctx, nullptr);
        contexts.insert(s.ctx);
        EXPECT_EQ(s.store, here.store) << "one object store and budget";
        EXPECT_EQ(s.glyphs, here.glyphs) << "one glyph cache";
        EXPECT_EQ(s.fonts, here.fonts) << "one font context, one font loader hook";
        EXPECT_EQ(s.lock, here.lock) << "one lock table";
    }
    EXPECT_EQ(contexts.size(), size_t(kThreads + 1)) << "each thread has its own clone";
}
