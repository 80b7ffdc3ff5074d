// libFuzzer target: document loading, page text, links, annotation values with the streams they
// refer to (as the annotation import reads them), and the outline of arbitrary bytes.
// Every input must either fail to load or answer its questions without crashing or leaking.
#include "pdf/PdfAnnotValues.h"
#include "pdf/PdfEngine.h"
#include "pdf/PdfTocItem.h"
#include "pdf/RenderImageCallback.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct DropPixels : RenderImageCallback
{
    void *ProvidePixels(int, int, int, int, int, int, float, void *) override { return nullptr; }
    void *TakeRenderedPixels(const unsigned char *, int, int, void *) override { return nullptr; }
    void ReleasePixels(void *) override { }
};

std::u16string widePath(const std::string &path)
{
    return std::u16string(path.begin(), path.end());
}

// Loads the stream of every reference in `value` ({"Numgen": [num, gen], ...}), `budget` at most.
void loadReferencedStreams(PdfEngine &engine, const QVariant &value, int &budget)
{
    if (budget <= 0)
        return;
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : value.toList())
            loadReferencedStreams(engine, element, budget);
        return;
    }
    const QVariantMap map = value.toMap();
    const QVariantList numgen = map.value(QStringLiteral("Numgen")).toList();
    if (numgen.size() == 2 && budget-- > 0)
        engine.DropBuffer(engine.LoadStream(numgen[0].toInt(), numgen[1].toInt()));
    for (const QVariant &element : map)
        loadReferencedStreams(engine, element, budget);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = "/tmp/vl-pdf-fuzz-" + std::to_string(getpid()) + ".pdf";
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::unique_ptr<PdfEngine> engine(PdfEngine::CreateFromFile(widePath(path).c_str(), nullptr));
    if (!engine)
        return 0;
    const int pages = std::min(engine->PageCount(), 3);
    for (int page = 1; page <= pages; ++page) {
        IRect *boxes = nullptr;
        std::free(engine->ExtractPageText(page, u"\n", &boxes));
        std::free(boxes);
        engine->GetPageElements(page);
        engine->PageMediabox(page);
        engine->PageContentBox(page);
        DropPixels cb;
        delete engine->RenderBitmap(&cb, page, 0, 1, nullptr, 0.1f, nullptr);
        int streams = 8;
        for (const PdfAnnotValues &annot : engine->GetPageAnnotValues(page))
            loadReferencedStreams(*engine, annot.info, streams);
    }
    delete engine->GetToc();
    engine->ReleaseTocData();
    std::free(engine->GetProperty("Title"));
    return 0;
}
