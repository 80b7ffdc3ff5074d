// The book search's page list ("###SKIM###") over a 100-page text PDF (US Letter, 54 lines a
// page): a 198 x 256 thumbnail of every page as PNG bytes, posted to the main thread, against
// MuPDF's own one-call fz_new_pixmap_from_page_number at the same size plus Qt's PNG writer. Each
// pass opens its document once and makes every thumbnail; both passes run back to back in each
// iteration (order alternating). The reported time is the search's; "mupdf_ms" is the reference,
// "ms_per_thumbnail" the search's time per page and "ratio" the search over the reference.
// Goal: ratio within 1.5.
#include "bench/AgainstReference.h"
#include "bench/MuPdfReference.h"
#include "bench/reader/TextBook.h"
#include "support/PdfBuilder.h"

#include "pdf/view/PdfRenderContext.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PDFSearchQueryOperation.h"
#include "reader/ReaderDocument.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPages = vlbench::kTextBookPages;
// The thumbnail of a 612 x 792 page: 256 high.
constexpr int kThumbHeight = 256;
constexpr int kThumbWidth = 198; // ceil(612 * 256 / 792)

using benchref::referenceContext;

// The reader the search reads its document from, active over an open handle.
struct OpenBook
{
    PdfModel *handle = nullptr;
    std::shared_ptr<BookViewController> reader;

    OpenBook()
    {
        const std::u16string wide = vlbench::textBookPath().toStdU16String();
        handle = PdfViewOpen(PdfRenderContextCreate(), wide.c_str(), nullptr, 1, 1, 800, 1000);
        PdfViewSetNoAutoRender(handle, 1);
        reader = std::make_shared<BookViewController>();
        reader->document().setUrl(QUrl::fromLocalFile(vlbench::textBookPath()));
        reader->document().setHandle(handle);
        ActiveReader::setReader(reader);
    }
};

OpenBook &book()
{
    static OpenBook open;
    return open;
}

int g_records = 0;

void searchPass()
{
    auto op = std::make_shared<PDFSearchQueryOperation>(PDFSearchQueryOperation::kSkimQuery, book().handle);
    op->start(); // on this thread, as the search queue would
    QCoreApplication::processEvents(); // the records reach the notification centre
}

void mupdfPass()
{
    fz_context *ctx = referenceContext();
    const QByteArray path = vlbench::textBookPath().toLocal8Bit();
    fz_document *doc = fz_open_document(ctx, path.constData());
    const fz_matrix ctm = fz_scale(kThumbWidth / 612.0f, kThumbHeight / 792.0f);
    for (int page = 0; page < kPages; ++page) {
        fz_pixmap *pix = fz_new_pixmap_from_page_number(ctx, doc, page, ctm, fz_device_rgb(ctx), 1);
        const QImage image(fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix),
            int(fz_pixmap_stride(ctx, pix)), QImage::Format_RGBA8888_Premultiplied);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        benchmark::DoNotOptimize(png.constData());
        fz_drop_pixmap(ctx, pix);
    }
    fz_drop_document(ctx, doc);
}

void BM_SearchSkimThumbnails(benchmark::State &state)
{
    vlbench::coreApplication();
    if (vlbench::textBookPath().isEmpty() || !PdfViewIsOpen(book().handle)) {
        state.SkipWithError("the generated text PDF could not be written or opened");
        return;
    }
    const auto observer = fnd::NotificationCenter::defaultCenter().addHandler(
        QStringLiteral("AppendSearchResult"), nullptr, [](const fnd::Notification &) { ++g_records; });
    g_records = 0;
    vlbench::againstReference(state, searchPass, mupdfPass, "mupdf_ms");
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
    if (g_records != kPages * int(state.iterations()))
        state.SkipWithError("the search did not post a record for every page");
    state.counters["ms_per_thumbnail"] = state.counters["mupdf_ms"] * state.counters["ratio"] / kPages;
}

} // namespace

BENCHMARK(BM_SearchSkimThumbnails)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
