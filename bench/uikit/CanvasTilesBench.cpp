// Filling the visible tiles of a zoomed canvas against painting the same view straight. The canvas
// is 1,000,000 points square with 10,000 nodes (a box and a line of text each) in the middle, seen
// through an 800 x 600 window at zoom 1, 0.1 and 0.0008 (the whole canvas). Ours: a tiled view of
// 512-pixel tiles on the tile workers, every tile invalidated, the window painted (which queues the
// visible tiles, or their visible parts), the workers waited for and the window painted again with
// the tiles; both paints go into one window-sized image kept across passes, as a window's backing
// store is. What the user waits for ends there: the rest of the partly visible tiles is drawn
// between passes, untimed, and its processor time is given as rest_cpu_ratio. The reference:
// one QPainter drawing the visible part of the scene into an image of the window's size, kept
// across passes too, on the calling thread. The goal is to stay within 1.5x of the reference at
// each zoom. Besides the wall-clock ratio, cpu_ratio compares the processor time of both passes
// (all threads of ours, the calling thread of the reference): the tiles cover more than the window,
// so ours does more work and its wall-clock ratio depends on how many cores are free. The peak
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
#include <QScopeGuard>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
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

double processorMs(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

void BM_CanvasTiles(benchmark::State &state)
{
    ensureApp();
    const qreal zoom = state.range(0) / 10000.0;
    const auto scene = vltest::CanvasBoxes::make(10000, 100);
    auto window = std::make_shared<ui::Window>(QRectF(QPointF(), QSizeF(kWindow)));
    vltest::ZoomedCanvas zoomed(*window, scene);
    const auto &scroll = zoomed.scroll;
    const auto &tiles = zoomed.tiles;
    scroll->layoutIfNeeded();
    scroll->setZoomScale(zoom);
    const QPointF middle = scene->extent().center() * zoom;
    scroll->setContentOffset(middle - QPointF(kWindow.width() / 2.0, kWindow.height() / 2.0));
    tiles->setZoomScale(zoom);
    ui::ViewRenderer renderer;
    const QRectF visible = QRectF(scroll->contentOffset() / zoom, QSizeF(kWindow) / zoom);

    QImage screen(kWindow, QImage::Format_ARGB32_Premultiplied);
    const auto paintWindow = [&] {
        screen.fill(Qt::white);
        QPainter p(&screen);
        renderer.render(*window, p, window->bounds());
    };
    QImage reference(kWindow, QImage::Format_ARGB32_Premultiplied);
    double oursCpu = 0, referenceCpu = 0, restCpu = 0;
    vlbench::againstReference(
        state,
        [&] {
            const double start = processorMs(CLOCK_PROCESS_CPUTIME_ID);
            tiles->invalidateAllTiles();
            paintWindow();
            tiles->waitForTiles();
            paintWindow();
            benchmark::DoNotOptimize(screen.constBits());
            oursCpu += processorMs(CLOCK_PROCESS_CPUTIME_ID) - start;
        },
        [&] {
            const double start = processorMs(CLOCK_THREAD_CPUTIME_ID);
            const auto stop
                = qScopeGuard([&] { referenceCpu += processorMs(CLOCK_THREAD_CPUTIME_ID) - start; });
            reference.fill(Qt::white);
            QPainter p(&reference);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(zoom, zoom);
            p.translate(-visible.topLeft());
            p.setClipRect(visible);
            scene->draw(p, visible, zoom);
        },
        "one_painter_ms",
        [&] {
            // The paint after the last pass asked for the rest of the partly visible tiles.
            const double start = processorMs(CLOCK_PROCESS_CPUTIME_ID);
            paintWindow();
            tiles->waitForTiles();
            restCpu += processorMs(CLOCK_PROCESS_CPUTIME_ID) - start;
        });
    state.counters["cpu_ratio"] = referenceCpu > 0 ? oursCpu / referenceCpu : 0;
    state.counters["rest_cpu_ratio"] = referenceCpu > 0 ? restCpu / referenceCpu : 0;
    state.counters["tiles"] = tiles->cachedTileRects(tiles->currentLevel()).size();
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    // The last paint asked for more tiles: they are drawn before the canvas goes, so no worker is
    // still drawing when the program ends after this case.
    tiles->waitForTiles();
    scroll->setDelegate(nullptr);
}

} // namespace

// Zoom in ten-thousandths: 1, 0.1 and 0.0008.
BENCHMARK(BM_CanvasTiles)->Arg(10000)->Arg(1000)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);
