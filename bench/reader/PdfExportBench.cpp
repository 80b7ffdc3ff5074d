// Writing a 50-page book with a note on every page as the PDF export does (each page placed as
// vectors into an output page, a multiply highlight, a note card, a title and a page badge drawn
// over it, a link), against MuPDF grafting the same 50 pages into a new file plus QPdfWriter
// drawing the same overlays into a second file. Counters: the reference's time, our ratio to it,
// and our file's size over the two reference files together (goals: ratio 1.5, size 1.2).
#include "bench/AgainstReference.h"
#include "bench/MuPdfReference.h"
#include "bench/TemporaryHome.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfOutput.h"
#include "platform/pdfkit/PdfPage.h"
#include "support/PdfBuilder.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <mupdf/pdf.h>
}

namespace {

constexpr int kPages = 50;
const QSizeF kOutput(1024, 1366);
constexpr double kNoteLine = 200;

// The overlay of one page as the export draws it around and over the book page.
void drawCard(QPainter &p, int page)
{
    p.fillRect(QRectF(kOutput.width() - kNoteLine, 0, kNoteLine, kOutput.height()), QColor(245, 245, 240));
    p.fillRect(QRectF(kOutput.width() - kNoteLine + 10, 200, kNoteLine - 20, 120), QColor(255, 250, 200));
    p.drawText(QRectF(kOutput.width() - kNoteLine + 16, 210, kNoteLine - 32, 100), Qt::TextWordWrap,
        QStringLiteral("Card of page %1: the note's title and its comment").arg(page));
    p.drawText(
        QRectF(kOutput.width() - kNoteLine + 10, 5, kNoteLine - 20, 40), QStringLiteral("A Book Title"));
    p.drawEllipse(QRectF(kOutput.width() - (44 + kNoteLine) / 2, kOutput.height() - 50, 44, 44));
    p.drawText(QRectF(kOutput.width() - (44 + kNoteLine) / 2, kOutput.height() - 50, 44, 44), Qt::AlignCenter,
        QString::number(page));
}

void drawHighlight(QPainter &p)
{
    p.fillRect(QRectF(80, 300, 500, 14), QColor(255, 230, 0));
}

// The book page fitted to the page column, y flipped (page space has y up).
QTransform pageTransform(const QRectF &box)
{
    const double scale = (kOutput.width() - kNoteLine) / box.width();
    return QTransform(scale, 0, 0, -scale, -box.x() * scale, box.bottom() * scale);
}

struct Files
{
    QTemporaryDir dir;
    QString book, ours, grafted, overlay;
    Files()
    {
        vlbench::guiApplicationInTemporaryHome("bench_pdfexport");
        book = dir.filePath("book.pdf");
        ours = dir.filePath("ours.pdf");
        grafted = dir.filePath("grafted.pdf");
        overlay = dir.filePath("overlay.pdf");
        vltest::PdfBuilder::writeFile(book.toStdString(), vltest::PdfBuilder::textDocument(kPages));
    }
};

Files &files()
{
    static Files f;
    return f;
}

void writeOurs()
{
    auto doc = pdfkit::PdfDocument::open(files().book);
    pdfkit::PdfOutput output(files().ours, kOutput);
    for (int n = 1; n <= kPages; ++n) {
        QPainter *p = output.beginPage();
        const auto page = doc->page(n);
        p->save();
        p->setTransform(pageTransform(page->cropBox()), true);
        page->draw(*p);
        p->restore();
        output.setBlendMode(pdfkit::PdfOutput::BlendMode::Multiply);
        drawHighlight(*p);
        output.setBlendMode(pdfkit::PdfOutput::BlendMode::Normal);
        drawCard(*p, n);
        output.addLink(QRectF(kOutput.width() - kNoteLine + 10, 200, kNoteLine - 20, 120),
            QStringLiteral("revuvivudivud://note/N%1").arg(n));
        output.endPage();
    }
    if (!output.close())
        qFatal("%s", qPrintable(output.errorString()));
}

void writeReference()
{
    fz_context *ctx = benchref::referenceContext();
    pdf_document *src = pdf_open_document(ctx, files().book.toUtf8().constData());
    pdf_document *dst = pdf_create_document(ctx);
    pdf_graft_map *map = pdf_new_graft_map(ctx, dst);
    for (int n = 0; n < kPages; ++n)
        pdf_graft_mapped_page(ctx, map, -1, src, n);
    pdf_drop_graft_map(ctx, map);
    pdf_write_options opts = pdf_default_write_options;
    opts.do_compress = 1;
    pdf_save_document(ctx, dst, files().grafted.toUtf8().constData(), &opts);
    pdf_drop_document(ctx, dst);
    pdf_drop_document(ctx, src);

    QPdfWriter writer(files().overlay);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setPageSize(QPageSize(kOutput, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter p(&writer);
    for (int n = 1; n <= kPages; ++n) {
        if (n > 1)
            writer.newPage();
        drawHighlight(p);
        drawCard(p, n);
    }
}

void BM_ExportFiftyPagesWithNotes(benchmark::State &state)
{
    files();
    vlbench::againstReference(state, writeOurs, writeReference, "graft_and_overlay_ms");
    const double reference = double(QFileInfo(files().grafted).size() + QFileInfo(files().overlay).size());
    state.counters["size_ratio"] = reference > 0 ? double(QFileInfo(files().ours).size()) / reference : 0;
}

} // namespace

BENCHMARK(BM_ExportFiftyPagesWithNotes)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
