// A program that ends while an engine and a view handle are still held by objects of static
// storage duration, as a benchmark or a tool may leave them. Their destructors run after this
// thread's own objects (its MuPDF context among them) are gone, and must still close the documents
// cleanly: the test is that the program exits with status 0, also under AddressSanitizer.
#include "pdf/PdfEngine.h"
#include "pdf/RenderImageCallback.h"
#include "pdf/view/PdfRenderContext.h"
#include "pdf/view/PdfView.h"

#include "pdf/view/FakeReader.h"
#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

using namespace vltest;

namespace {

struct HeapPixels : RenderImageCallback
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

// Closes its handle when the program's statics are destroyed.
struct HeldView
{
    FakeReader reader;
    PdfModel *handle = nullptr;
    ~HeldView()
    {
        if (handle)
            PdfViewClose(handle);
    }
};

HeapPixels g_pixels;
std::unique_ptr<PdfEngine> g_engine;
HeldView g_view;

std::u16string utf16(const std::string &s)
{
    return std::u16string(s.begin(), s.end());
}

int fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

int main()
{
    installTestHome();
    const std::string path = makeTempDir("exit") + "/text.pdf";
    if (!PdfBuilder::writeFile(path, PdfBuilder::textDocument(3)))
        return fail("cannot write the test document");

    // Rendered text fills the glyph cache and the font store that the documents share.
    g_engine.reset(PdfEngine::CreateFromFile(utf16(path).c_str(), nullptr));
    if (!g_engine)
        return fail("the engine did not open the document");
    std::unique_ptr<RenderedBitmap> bitmap(
        g_engine->RenderBitmap(&g_pixels, 1, 0, 1, nullptr, 1.5f, nullptr));
    if (!bitmap)
        return fail("the engine did not render page 1");
    std::free(g_engine->ExtractPageText(2, u"\n", nullptr));

    // The view renders on the render thread; its page is waited for, so nothing runs at exit.
    std::mutex mutex;
    std::condition_variable served;
    bool done = false;
    PdfRenderContext *context = PdfRenderContextCreate();
    context->SetServedHook([&] {
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        served.notify_all();
    });
    PdfViewCallbacks table = g_view.reader.table();
    g_view.handle = PdfViewOpen(context, utf16(path).c_str(), &table, 1, 0, 400, 500);
    if (!PdfViewIsOpen(g_view.handle))
        return fail("the view did not open the document");
    PdfViewSetZoom(g_view.handle, 0, -1);
    PdfViewSetNoAutoRender(g_view.handle, 1);
    PdfViewGoToPage(g_view.handle, 1);
    float zoom = 0;
    PdfViewGetPageZoom(g_view.handle, 1, &zoom);
    PdfViewRequestRender(g_view.handle, 1, 0, 0, 0, 0, 1, zoom);
    {
        std::unique_lock<std::mutex> lock(mutex);
        served.wait(lock, [&] { return done && context->Idle(); });
    }
    context->SetServedHook({});
    if (g_view.reader.bitmapsMade == 0)
        return fail("the render thread delivered no page");
    return 0;
}
