// The page render operation on every page of a 100-page text PDF (US Letter, 54 lines a page) at
// 1024 x 1325 pixels, delivered synchronously on the main thread, against MuPDF's own one-call
// fz_new_pixmap_from_page_number at the same size. Each pass opens its document once and renders
// every page; both passes run back to back in each iteration (order alternating) so they see the
// same machine load. The reported time is the operation's; "mupdf_ms" is the reference and
// "ratio" the operation over MuPDF. Goal: ratio within 1.3.
#include "bench/AgainstReference.h"
#include "bench/MuPdfReference.h"
#include "bench/reader/TextBook.h"
#include "reader/PDFRenderOperation.h"

#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "support/PdfBuilder.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

constexpr int kPages = vlbench::kTextBookPages;
constexpr int kWidth = 1024;
constexpr int kHeight = 1325;

using benchref::referenceContext;

void operationPass()
{
    auto document = std::shared_ptr<pdfkit::PdfDocument>(pdfkit::PdfDocument::open(vlbench::textBookPath()));
    for (int n = 1; document && n <= kPages; ++n) {
        QImage image;
        PDFRenderOperation op(std::shared_ptr<pdfkit::PdfDocument>(document), document->page(n),
            QSizeF(kWidth, kHeight), QRectF(0, 0, 1, 1),
            [&image](const QVariantMap &result) { image = result.value("image").value<QImage>(); });
        op.syncLoad();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void mupdfPass()
{
    fz_context *ctx = referenceContext();
    const QByteArray path = vlbench::textBookPath().toLocal8Bit();
    fz_document *doc = fz_open_document(ctx, path.constData());
    const fz_matrix ctm = fz_scale(kWidth / 612.0f, kHeight / 792.0f);
    for (int page = 0; page < kPages; ++page) {
        fz_pixmap *pix = fz_new_pixmap_from_page_number(ctx, doc, page, ctm, fz_device_rgb(ctx), 0);
        benchmark::DoNotOptimize(pix);
        fz_drop_pixmap(ctx, pix);
    }
    fz_drop_document(ctx, doc);
}

void BM_RenderOperationTextPages(benchmark::State &state)
{
    vlbench::coreApplication();
    if (vlbench::textBookPath().isEmpty() || !pdfkit::PdfDocument::open(vlbench::textBookPath())) {
        state.SkipWithError("the generated text PDF could not be written or opened");
        return;
    }
    vlbench::againstReference(state, operationPass, mupdfPass, "mupdf_ms");
}

} // namespace

BENCHMARK(BM_RenderOperationTextPages)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
