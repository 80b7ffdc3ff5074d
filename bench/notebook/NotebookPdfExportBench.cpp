// The notebook pane's PDF export of a map against drawing the same map into an image, in the same
// run, over a generated notebook of 2,000 notes (titles of 2-12 words, excerpts of 20-60 words,
// trees of 1-25 notes) shown as the map in a 1,200 x 800 workspace.
//   Reference R: the whole map fitted into 612 x 792 points and drawn into an image of that size,
//             as the page is drawn.
//   MapPdfExport: the pane's export of the map: its page drawn into a PDF file in the private
//             temporary folder, written and renamed into place. Goal: at most 3 x R (counter
//             "ratio").
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "bench/notebook/NotebookPaneOnTrees.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/View.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

constexpr int kNotes = 2000;
const QString kBook = QString(32, QLatin1Char('b'));
const QSizeF kPage(NoteSearchViewController::kPdfPageWidth, NoteSearchViewController::kPdfPageHeight);

struct Fixture : notebookbench::PaneOnTrees
{
    Fixture()
        : PaneOnTrees(kBook, kNotes, 70, true, 1, false, 1200)
    {
    }
    MindMapScrollView *map() const { return pane->noteMindMap(); }
    bool ready() const
    {
        return map() && pane->mindmapView() && pane->mindmapView()->notes().size() == kNotes;
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The page's drawing without the file: the map fitted into the page, drawn into an image.
void drawPageImage(MindMapScrollView &map)
{
    const QRectF oldFrame = map.frame();
    const QPointF offset = map.contentOffset();
    const QSizeF content = map.contentSize();
    const qreal scale = map.zoomScale();
    map.setFrame(QRectF(oldFrame.topLeft(), kPage));
    map.setMaxMinZoomScalesForCurrentBounds();
    map.zoomSelectionSet({}, false);
    QImage image(kPage.toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    map.drawToContext(painter);
    painter.end();
    map.setFrame(oldFrame);
    map.setMaxMinZoomScalesForCurrentBounds();
    map.setZoomScale(scale);
    map.setContentSize(content);
    map.setContentOffset(offset);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_MapPdfExport(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready()) {
        state.SkipWithError("the map did not load the generated notebook");
        return;
    }
    const QString path = QDir(fnd::StandardFolders::temporaryFolder()).filePath("MindMap_bench.pdf");
    vlbench::againstReference(
        state,
        [&] {
            if (!NoteSearchViewController::renderMindMapToPdf(*f.map(), path))
                state.SkipWithError("the PDF was not written");
        },
        [&] { drawPageImage(*f.map()); }, "image_ms");
    QFile::remove(path);
}
} // namespace

BENCHMARK(BM_MapPdfExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return notebookbench::runPaneBenchmarks(argc, argv, [] { g_fixture.reset(); });
}
