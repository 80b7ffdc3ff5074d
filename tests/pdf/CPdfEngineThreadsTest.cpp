// The engine is used from the render thread and the main thread at once.
#include "PdfFixture.h"

#include "pdf/PdfEngine.h"
#include "pdf/RenderImageCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace pdftest;

namespace {

// Counts finished renderings and keeps no pixels. Two render threads share one object, hence the
// atomic counter.
struct CountPixels : RenderImageCallback
{
    std::atomic<int> rendered { 0 };
    void *ProvidePixels(int, int, int, int, int, int, float, void *) override { return nullptr; }
    void *TakeRenderedPixels(const unsigned char *, int, int, void *) override
    {
        ++rendered;
        return nullptr;
    }
    void ReleasePixels(void *) override { }
};

} // namespace

TEST(CPdfEngineThreads, RenderAndTextOnTwoThreadsAgree)
{
    // Each page names its own number, so text from a wrong page is noticed, and holds one web
    // address, the single element GetPageElements() is expected to find.
    std::vector<Page> pages;
    for (int i = 0; i < 6; ++i)
        pages.push_back(
            { textLines({ "Page " + std::to_string(i + 1) + " www.example.com/" + std::to_string(i) }) });
    std::unique_ptr<PdfEngine> engine(
        PdfEngine::CreateFromFile(u16(writeTemp("threads.pdf", makeDocument(pages))).c_str(), nullptr));
    ASSERT_NE(engine, nullptr);
    CountPixels cb;
    std::thread renderer([&] {
        // Rotations 0, 90 and 180, each over all six pages, while the main thread extracts text
        // from the same engine.
        for (int round = 0; round < 3; ++round)
            for (int page = 1; page <= 6; ++page)
                delete engine->RenderBitmap(&cb, page, 90 * round, 1, nullptr, 0.5f, nullptr);
    });
    int texts = 0;
    for (int round = 0; round < 3; ++round) {
        for (int page = 1; page <= 6; ++page) {
            char16_t *text = engine->ExtractPageText(page, u"\n", nullptr);
            // rfind() with position 0 is a prefix test. Matches are counted here and checked as a
            // total at the end.
            if (text && u8(text).rfind("Page " + std::to_string(page), 0) == 0)
                ++texts;
            std::free(text);
            EXPECT_EQ(engine->GetPageElements(page).size(), 1u);
        }
    }
    // Cloned while the first renderer may still be working, so cloning is exercised under
    // concurrent use too.
    std::unique_ptr<PdfEngine> clone(engine->Clone());
    std::thread cloneUser([&] {
        for (int page = 1; page <= 6; ++page)
            delete clone->RenderBitmap(&cb, page, 0, 1, nullptr, 0.5f, nullptr);
    });
    // Both threads use the engines and the callback by reference, so they must end before the
    // counts are read and the locals are destroyed.
    renderer.join();
    cloneUser.join();
    EXPECT_EQ(texts, 18);
    // 3 rounds of 6 pages on the engine plus 6 pages on the clone make 18 + 6 = 24.
    EXPECT_EQ(cb.rendered.load(), 24);
}
