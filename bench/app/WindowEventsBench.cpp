// 10,000 touch events (2,500 taps of began, two moves and ended) through a window whose content
// is a 20 x 20 grid of views, once through the application's CvWindow (observing taps on one of
// the views, as a reader's web view is observed) and once through the plain interface window. The
// run prints the ratio of the two; the application's window should stay below 1.2x.
#include "app/CvWindow.h"
#include "base/views/TapDetectingWindowDelegate.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kTaps = 2500; // 4 events each
constexpr int kGrid = 20;
constexpr qreal kCell = 40;

class Observer : public TapDetectingWindowDelegate
{
public:
    QList<ui::View *> getVisbleViewSet() override { return views; }
    void userDidTapWebView(const QVariantList &) override { }
    QList<ui::View *> views;
};

void fill(ui::Window &window)
{
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x)
            window.addSubview(std::make_shared<ui::View>(QRectF(x * kCell, y * kCell, kCell, kCell)));
    }
}

void runTaps(ui::Window &window, double &time)
{
    for (int i = 0; i < kTaps; ++i) {
        // Spread over the grid, far enough apart that no two taps count as a double tap.
        const QPointF p((i * 37) % (kGrid * int(kCell)), (i * 53) % (kGrid * int(kCell)));
        const int id = window.beginTouch(p, time);
        window.moveTouch(id, p + QPointF(1, 0), time + 0.01);
        window.moveTouch(id, p + QPointF(2, 0), time + 0.02);
        window.endTouch(id, p + QPointF(2, 0), time + 0.03);
        time += 1;
    }
}

void ensureApp()
{
    static QGuiApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_app_window";
        static char *argv[] = { name, nullptr };
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

void BM_PlainWindow(benchmark::State &state)
{
    ensureApp();
    ui::Window window(QRectF(0, 0, kGrid * kCell, kGrid * kCell));
    fill(window);
    double time = 0;
    for (auto _ : state)
        runTaps(window, time);
    state.SetItemsProcessed(state.iterations() * kTaps * 4);
}

void BM_CvWindow(benchmark::State &state)
{
    ensureApp();
    auto window = std::make_shared<CvWindow>(QRectF(0, 0, kGrid * kCell, kGrid * kCell));
    fill(*window);
    Observer observer;
    observer.views = { window->subviews().at(kGrid + 1).get() };
    window->setControllerThatObserves(&observer);
    double time = 0;
    for (auto _ : state)
        runTaps(*window, time);
    state.SetItemsProcessed(state.iterations() * kTaps * 4);
    window->setControllerThatObserves(nullptr);
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(window.get()));
}

BENCHMARK(BM_PlainWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CvWindow)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.perIteration["BM_PlainWindow"];
    const double ours = reporter.perIteration["BM_CvWindow"];
    if (plain > 0 && ours > 0)
        std::printf("CvWindow / Window for 10,000 events: %.3fx (goal below 1.2x)\n", ours / plain);
    benchmark::Shutdown();
    return 0;
}
