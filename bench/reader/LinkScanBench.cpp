// The page views' link scan over every page of a 200-page PDF with 50 link annotations a page
// (half jumps to a page, half web addresses), against MuPDF's own fz_load_links over the same
// pages. Each pass opens its document once and reads the links of every page; both passes run
// back to back in each iteration (order alternating) so they see the same machine load. The
// reported time is the scan's; "mupdf_ms" is the reference and "ratio" the scan over MuPDF.
// Goal: ratio within 2.
#include "bench/AgainstReference.h"
#include "bench/MuPdfReference.h"
#include "reader/PageLinkScan.h"

#include "platform/pdfkit/PdfDocument.h"
#include "support/PdfBuilder.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPages = 200;
constexpr int kLinksPerPage = 50;

using benchref::referenceContext;

const QString &bookPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = QDir(dir.path()).filePath("links200.pdf");
        vltest::PdfBuilder::writeFile(
            p.toStdString(), vltest::PdfBuilder::linkDocument(kPages, kLinksPerPage));
        return p;
    }();
    return path;
}

long scanPass()
{
    const std::unique_ptr<pdfkit::PdfDocument> doc = pdfkit::PdfDocument::open(bookPath());
    const PageLinkScan::StopFlag stop { false };
    long links = 0;
    for (int n = 1; doc && n <= kPages; ++n)
        links += PageLinkScan::getPdfLinks(*doc, n, PageLinkScan::kMaxLinks, stop).links.size();
    return links;
}

long mupdfPass()
{
    fz_context *ctx = referenceContext();
    const QByteArray path = bookPath().toLocal8Bit();
    fz_document *doc = fz_open_document(ctx, path.constData());
    long links = 0;
    for (int n = 0; n < kPages; ++n) {
        fz_page *page = fz_load_page(ctx, doc, n);
        fz_link *list = fz_load_links(ctx, page);
        for (fz_link *link = list; link; link = link->next)
            ++links;
        fz_drop_link(ctx, list);
        fz_drop_page(ctx, page);
    }
    fz_drop_document(ctx, doc);
    return links;
}

void BM_LinkScanLinkPages(benchmark::State &state)
{
    const long ours = scanPass();
    const long theirs = mupdfPass();
    if (ours != kPages * kLinksPerPage || theirs != ours) {
        state.SkipWithError("the two passes did not read the same links");
        return;
    }
    vlbench::againstReference(
        state, [] { benchmark::DoNotOptimize(scanPass()); }, [] { benchmark::DoNotOptimize(mupdfPass()); },
        "mupdf_ms");
}

} // namespace

BENCHMARK(BM_LinkScanLinkPages)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
