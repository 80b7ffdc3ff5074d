// The outline drawn into PDF pages against drawing the same pages into pictures, in the same run:
//   PdfPages:  DigestTableView::renderToPDFPages of a 1,000-row outline (titles, two-line
//              excerpts, every fourth row with a comment) into pages 612 points wide and at least
//              792 tall, cut after whole rows; the file's composition on close is printed apart
//              ("close_ms").
//   Reference: the same pages, the table sized and scrolled to each in turn, drawn into raster
//              images of the page's size at scale 1.
// Goal: within 2x of the reference (counter "ratio").
#include "bench/AgainstReference.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "outline/DigestTableView.h"
#include "platform/pdfkit/PdfOutput.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/ViewRenderer.h"
#include "support/FakePdfRenderingServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kRows = 1000;
const QString kBook = QString(32, QLatin1Char('a'));
const QSizeF kPage(612, 792);

void BM_PdfPages(benchmark::State &state)
{
    QTemporaryDir dir;
    AppStoreServices services(dir.path());
    AppStoreServices::setCurrent(&services);
    struct Uninstall
    {
        ~Uninstall() { AppStoreServices::setCurrent(nullptr); }
    } uninstall; // after the outline and its notes are gone
    auto context = services.managedObjectContext();
    QList<std::shared_ptr<CvBookNote>> notes;
    for (int i = 0; i < kRows; ++i) {
        auto n = context->insertNewObject("BookNote");
        n->setValue("noteid", QStringLiteral("n%1").arg(i));
        n->setValue("topicid", QStringLiteral("T"));
        n->setValue("bookmd5", kBook);
        n->setValue("startpage", 1 + i % 300);
        n->setValue("startpos", QStringLiteral("10,%1").arg(700 - i % 600));
        if (i % 3 == 0)
            n->setValue("notetitle", QStringLiteral("A title of note %1").arg(i));
        n->setValue("highlight_text",
            QStringLiteral("An excerpt long enough to wrap over two or three lines of the row, number %1")
                .arg(i));
        if (i % 4 == 0)
            n->setValue("notes",
                QVariantList { QVariantMap {
                    { "type", "TextNote" }, { "text", QStringLiteral("A comment on note %1").arg(i) } } });
        notes.append(store::recordCast<CvBookNote>(n));
    }
    // As in the application while it writes a PDF: labels go into the file as text (a raster
    // painter draws them as always).
    vltest::FakePdfRenderingServices services;
    services.rendering = true;
    auto table = std::make_shared<DigestTableView>(QRectF(QPointF(0, 0), kPage));
    table->initTemplate();
    table->setRowNotes(notes);
    table->reloadData();
    table->layoutIfNeeded();

    // The pages the outline makes, for the reference: whole rows, each page at least 792 tall.
    QList<float> pages;
    float sum = 0;
    for (const auto &row : table->infoLst()) {
        sum += float(row->currHeight);
        if (sum > float(kPage.height())) {
            pages.append(sum);
            sum = 0;
        }
    }
    if (sum > 0)
        pages.append(sum);

    const QString path = dir.filePath("outline.pdf");
    double closing = 0;
    int written = 0;
    const auto ours = [&] {
        pdfkit::PdfOutput out(path, kPage);
        table->renderToPDFPages(out, kPage);
        written = out.pageCount();
        closing += vlbench::seconds([&] { out.close(); });
    };
    const auto reference = [&] {
        const QRectF frame = table->frame();
        float top = 0;
        for (const float height : pages) {
            table->setFrame(QRectF(0, 0, kPage.width(), height));
            table->setContentOffset(QPointF(0, top));
            table->layoutIfNeeded();
            QImage image(
                QSize(int(kPage.width()), int(std::ceil(height))), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.translate(-table->bounds().topLeft());
            ui::ViewRenderer().render(*table, painter, QRectF());
            top += height;
        }
        table->setFrame(frame);
        table->setContentOffset(QPointF(0, 0));
    };
    vlbench::againstReference(state, ours, reference, "images_ms");
    state.counters["pages"] = written;
    state.counters["reference_pages"] = double(pages.size());
    state.counters["close_ms"] = state.iterations() ? 1000 * closing / double(state.iterations()) : 0;
}
BENCHMARK(BM_PdfPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
