// The first opening of the preferences window: the window with its General and Cloud panes made,
// their texts set, shown and first painted, against a plain QDialog with as many Qt check boxes,
// radio buttons and labels (in a grid) made, shown and painted, in the same run (offscreen).
// The run prints the ratio; the goal is within 2x.
#include "app/CloudPreferenceController.h"
#include "app/GeneralPreferenceController.h"
#include "app/PreferencesWindowController.h"
#include "bench/AgainstReference.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

void ensureApp()
{
    static QApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_app_prefs";
        static char *argv[] = { name, nullptr };
        return new QApplication(argc, argv);
    }();
    (void)app;
}

struct Counts
{
    int checks = 0, radios = 0, labels = 0;
};

void openPreferences(Counts *counts = nullptr)
{
    PreferencesWindowController prefs(QStringLiteral("Preferences"));
    prefs.addPane(new GeneralPreferenceController({}));
    prefs.addPane(new CloudPreferenceController({}));
    prefs.showWindow();
    QPixmap painted = prefs.window()->grab();
    benchmark::DoNotOptimize(painted);
    if (counts) {
        counts->checks = int(prefs.window()->findChildren<QCheckBox *>().size());
        counts->radios = int(prefs.window()->findChildren<QRadioButton *>().size());
        counts->labels = int(prefs.window()->findChildren<QLabel *>().size());
    }
}

void openPlainDialog(const Counts &counts)
{
    QDialog dialog;
    auto *grid = new QGridLayout(&dialog);
    int row = 0;
    for (int i = 0; i < counts.checks; ++i)
        grid->addWidget(new QCheckBox(QStringLiteral("Check box %1").arg(i)), row++, 0);
    for (int i = 0; i < counts.radios; ++i)
        grid->addWidget(new QRadioButton(QStringLiteral("Radio %1").arg(i)), i, 1);
    for (int i = 0; i < counts.labels; ++i)
        grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(i)), i, 2);
    dialog.show();
    QPixmap painted = dialog.grab();
    benchmark::DoNotOptimize(painted);
}

void BM_PreferencesFirstOpening(benchmark::State &state)
{
    ensureApp();
    Counts counts;
    openPreferences(&counts); // warms the style and fonts for both sides
    openPlainDialog(counts);
    vlbench::againstReference(
        state, [] { openPreferences(); }, [&counts] { openPlainDialog(counts); }, "qdialog_ms");
    state.counters["widgets"] = counts.checks + counts.radios + counts.labels;
}

BENCHMARK(BM_PreferencesFirstOpening)->UseManualTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.counters.count("ratio"))
                ratio = run.counters.at("ratio");
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double ratio = 0;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.ratio > 0)
        std::printf(
            "preferences window first opening / plain QDialog of as many widgets: %.3fx (goal within 2x)\n",
            reporter.ratio);
    benchmark::Shutdown();
    return 0;
}
