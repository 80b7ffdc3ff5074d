// Filling the visible tiles of a zoomed canvas against painting the same view straight. The canvas
// is 1,000,000 points square with 10,000 nodes (a box and a line of text each) in the middle, seen
// through an 800 x 600 window at zoom 1, 0.1 and 0.0008 (the whole canvas). Ours: a tiled view of
// 512-pixel tiles on the tile workers, every tile invalidated, the window painted (which queues the
// visible tiles), the workers waited for and the window painted again with the tiles. The
// reference: one QPainter drawing the visible part of the scene into an image of the window's size,
// on the calling thread. The goal is to stay within 1.5x of the reference at each zoom; the peak
// resident size of the process is printed with each run.
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/TiledView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "tests/support/CanvasBoxes.h"

#include "bench/AgainstReference.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr QSize kWindow(800, 600);

void ensureApp()
{
    static QGuiApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_uikit_canvas";
        static char *argv[] = { name, nullptr };
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

struct Zooming : ui::ScrollViewDelegate
{
    ui::View *canvas = nullptr;
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override { return canvas; }
};

void BM_CanvasTiles(benchmark::State &state)
{
    ensureApp();
    const qreal zoom = state.range(0) / 10000.0;
    const auto scene = vltest::CanvasBoxes::make(10000, 100);
    auto window = std::make_shared<ui::Window>(QRectF(QPointF(), QSizeF(kWindow)));
    auto scroll = std::make_shared<ui::ScrollView>(window->bounds());
    auto canvas = std::make_shared<ui::View>(
        QRectF(0, 0, vltest::CanvasBoxes::kCanvas, vltest::CanvasBoxes::kCanvas));
    auto tiles = std::make_shared<ui::TiledView>(canvas->bounds());
    tiles->setTileSize(QSize(512, 512));
    tiles->setLevelsOfDetail(12);
    tiles->setLevelsOfDetailBias(1);
    tiles->setTileSource(std::make_shared<vltest::CanvasBoxesSource>(scene));
    canvas->addSubview(tiles);
    scroll->addSubview(canvas);
    scroll->setContentSize(canvas->bounds().size());
    Zooming zooming;
    zooming.canvas = canvas.get();
    scroll->setDelegate(&zooming);
    scroll->setCanvasZooming(true);
    scroll->setMaximumZoomScale(2);
    window->addSubview(scroll);
    scroll->layoutIfNeeded();
    scroll->setZoomScale(zoom);
    const QPointF middle = scene->extent().center() * zoom;
    scroll->setContentOffset(middle - QPointF(kWindow.width() / 2.0, kWindow.height() / 2.0));
    tiles->setZoomScale(zoom);
    ui::ViewRenderer renderer;
    const QRectF visible = QRectF(scroll->contentOffset() / zoom, QSizeF(kWindow) / zoom);

    QImage reference(kWindow, QImage::Format_ARGB32_Premultiplied);
    vlbench::againstReference(
        state,
        [&] {
            tiles->invalidateAllTiles();
            renderer.renderToImage(*window, 1);
            tiles->waitForTiles();
            benchmark::DoNotOptimize(renderer.renderToImage(*window, 1));
        },
        [&] {
            reference.fill(Qt::white);
            QPainter p(&reference);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(zoom, zoom);
            p.translate(-visible.topLeft());
            p.setClipRect(visible);
            scene->draw(p, visible, zoom);
        },
        "one_painter_ms");
    state.counters["tiles"] = tiles->cachedTileRects(tiles->currentLevel()).size();
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    scroll->setDelegate(nullptr);
}

} // namespace

// Zoom in ten-thousandths: 1, 0.1 and 0.0008.
BENCHMARK(BM_CanvasTiles)->Arg(10000)->Arg(1000)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);
