// Building, laying out and first painting (the popover's picture) a 60-row command menu in three
// sections inside a popover over a 1200 x 800 window, against a QMenu of the same 60 items in three sections
// made, shown off screen and painted once, in the same run. The run prints the ratio; the goal is within 3x.
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr int kRows = 60;
constexpr int kSectionRows = kRows / 3;
constexpr int kRowHeight = 44;
const char *const kSectionTitles[] = { "Document", "Notebook", "View" };

void ensureApp()
{
    static QApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_app_menu";
        static char *argv[] = { name, nullptr };
        return new QApplication(argc, argv);
    }();
    (void)app;
}

QString title(int row)
{
    return QStringLiteral("Command %1").arg(row);
}

void BM_CommandMenuInPopover(benchmark::State &state)
{
    ensureApp();
    ui::AnimationClock::shared().setManual(true);
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
    ui::ViewRenderer renderer;
    for (auto _ : state) {
        auto menu = std::make_shared<CvUIMenuController>();
        menu->rowHeight = kRowHeight;
        for (int r = 0; r < kRows; ++r)
            menu->commandTable << QVariantMap { { QStringLiteral("title"), title(r) } };
        for (int s = 0; s < 3; ++s)
            menu->sections << QVariantMap { { QStringLiteral("offset"), s * kSectionRows },
                { QStringLiteral("count"), kSectionRows }, { QStringLiteral("title"), kSectionTitles[s] } };
        CvUIPopoverController popover(menu, CvUIPopoverController::Mode::System);
        popover.setPopoverPreferContentSize(QSizeF(280, 700));
        popover.presentPopoverFromRect(
            QRectF(600, 760, 40, 40), window.get(), ui::PopoverArrowDirectionAny, false);
        window->layoutIfNeeded();
        menu->menuTableView->layoutIfNeeded();
        // The popover's own picture, as the QMenu's grab is the menu's alone.
        QImage image = renderer.renderToImage(*popover.popover(), 1);
        benchmark::DoNotOptimize(image);
        popover.dismissPopoverAnimated(false);
    }
}

void BM_QMenu(benchmark::State &state)
{
    ensureApp();
    for (auto _ : state) {
        QMenu menu;
        for (int s = 0; s < 3; ++s) {
            menu.addSection(QString::fromLatin1(kSectionTitles[s]));
            for (int r = 0; r < kSectionRows; ++r)
                menu.addAction(title(s * kSectionRows + r));
        }
        menu.popup(QPoint(600, 100));
        QPixmap painted = menu.grab();
        benchmark::DoNotOptimize(painted);
        menu.hide();
    }
}

BENCHMARK(BM_QMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandMenuInPopover)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpuPerIteration[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
    // CPU time too: on a shared machine the wall time also counts waiting for a core.
    std::map<std::string, double> cpuPerIteration;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double qmenu = reporter.perIteration["BM_QMenu"];
    const double ours = reporter.perIteration["BM_CommandMenuInPopover"];
    const double qmenuCpu = reporter.cpuPerIteration["BM_QMenu"];
    const double oursCpu = reporter.cpuPerIteration["BM_CommandMenuInPopover"];
    if (qmenu > 0 && ours > 0 && qmenuCpu > 0)
        std::printf("command menu in a popover / QMenu, 60 rows in 3 sections: %.3fx wall, %.3fx CPU "
                    "(goal within 3x)\n",
            ours / qmenu, oursCpu / qmenuCpu);
    benchmark::Shutdown();
    return 0;
}
