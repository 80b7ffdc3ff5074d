// Scrolling a 2,000-row table of real text in the host widget, one frame per iteration: move the
// offset, sync (layout, damage, upper plane), and let Qt paint the damage through the widget's
// own paint path. Cases: 13 pt and 660 pt per frame, with and without a popover open. The
// reference in the same run is a QListView showing the same texts at the same row height,
// scrolled by the same steps. Counters: upper-plane paints and the renders of its views among them, backing
// image bytes and their budget, and the peak RSS of the process. The program runs itself once more at device
// scale 2 (QT_SCALE_FACTOR), so both scales are measured with the platform's own scaling.
// A second pair: 10,000 rows of cells with 30 subviews each in a table that does not reuse cells
// (every row scrolled in is a new cell), 40 pt a frame, against a QListView of the same texts;
// time per frame and per new row, backing bytes against their budget, and the ratio to the list
// printed at the end (the goal: within 2x).
#include "platform/uikit/BackingImageBudget.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/UpperPlaneWidget.h"

#include <QApplication>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr int kRows = 2000;
constexpr int kRowHeight = 44;
constexpr QSize kWindow(1200, 900);

QString rowText(int i)
{
    return QString("Card %1 - the mitochondrion is the powerhouse of the cell, review in %2 days")
        .arg(i + 1)
        .arg(i % 30 + 1);
}

double peakRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kB on Linux
}

class Rows : public ui::TableViewDataSource
{
public:
    int numberOfRowsInSection(ui::TableView *, int) override { return kRows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *t, const ui::IndexPath &p) override
    {
        auto cell = t->dequeueReusableCellWithIdentifier("row");
        if (!cell)
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
        cell->textLabel()->setText(rowText(p.row));
        return cell;
    }
};

constexpr int kNoReuseRows = 10000;
constexpr int kNoReuseRowHeight = 44;
constexpr int kNoReuseStep = 40;
constexpr int kSubviews = 30; // per cell: 6 labels and 24 marker views

// Per-frame wall time of the last run of each side of the no-reuse pair, for the ratio.
double g_noReuseTableMs = 0;
double g_noReuseListMs = 0;

QString noReuseText(int row, int part)
{
    return part == 0 ? rowText(row) : QString("%1.%2").arg(row + 1).arg(part);
}

// A new cell per request, as a source that keeps no cells does.
class HeavyRows : public ui::TableViewDataSource
{
public:
    int made = 0;
    int numberOfRowsInSection(ui::TableView *, int) override { return kNoReuseRows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &p) override
    {
        ++made;
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "heavy");
        ui::View *content = cell->contentView();
        for (int i = 0; i < kSubviews; ++i) {
            const QRectF frame(8 + (i % 15) * 70, i < 15 ? 4 : 24, 64, 16);
            if (i % 5 == 0) {
                auto label = std::make_shared<ui::Label>(frame);
                label->setText(noReuseText(p.row, i / 5));
                content->addSubview(label);
            } else {
                auto marker = std::make_shared<ui::View>(frame.adjusted(0, 4, -40, -4));
                marker->setBackgroundColor(QColor::fromHsv((p.row * 7 + i * 11) % 360, 60, 230));
                content->addSubview(marker);
            }
        }
        return cell;
    }
};

// Delivers what is posted, then paints the widget's dirty region now, as Qt does when the
// platform asks for the next frame (the update request would otherwise wait for a timer).
void flush(QWidget &topLevel)
{
    QCoreApplication::processEvents(); // posted events and the platform's (exposure on show)
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&topLevel, &request);
}

enum class ReuseCells { Yes, No };

// The table under test: filling the shown host window, loaded from the source (not yet synced).
std::shared_ptr<ui::TableView> showTable(
    ui::HostWidget &host, ui::TableViewDataSource &rows, int rowHeight, ReuseCells reuse)
{
    host.resize(kWindow);
    host.show();
    auto table = std::make_shared<ui::TableView>(host.window()->bounds());
    table->setRowHeight(rowHeight);
    table->setReusesCells(reuse == ReuseCells::Yes);
    table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    table->setDataSource(&rows);
    host.window()->addSubview(table);
    table->reloadData();
    return table;
}

// The reference list: one item per text at the row height, scrolled per pixel, shown and painted
// once before the timing starts.
void showList(QListView &list, QStandardItemModel &model, const QStringList &texts, int rowHeight)
{
    for (const QString &text : texts) {
        auto *item = new QStandardItem(text);
        item->setSizeHint(QSize(kWindow.width(), rowHeight));
        model.appendRow(item);
    }
    list.setUniformItemSizes(true);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setModel(&model);
    list.resize(kWindow);
    list.show();
    flush(list);
}

void BM_HostTableScroll(benchmark::State &state)
{
    const qreal step = qreal(state.range(0));
    const bool popover = state.range(1) != 0;
    Rows rows;
    ui::HostWidget host;
    const auto table = showTable(host, rows, kRowHeight, ReuseCells::Yes);
    std::shared_ptr<ui::Popover> pop;
    if (popover) {
        auto content = std::make_shared<ui::Label>(QRectF(0, 0, 280, 160));
        content->setText("A popover over the list");
        pop = std::make_shared<ui::Popover>(content);
        pop->presentFromRect(QRectF(500, 300, 40, 20), host.window(), ui::PopoverArrowDirectionAny, false);
    }
    host.syncNow();
    flush(host);
    const qreal maxOffset = kRows * kRowHeight - kWindow.height();
    qreal offset = 0;
    const int upperBefore = host.upperPlane()->paintCount();
    const int upperRendersBefore = host.upperPlane()->renderCount();
    qint64 peakBacking = 0;
    for (auto _ : state) {
        offset = offset + step > maxOffset ? 0 : offset + step;
        table->setContentOffset(QPointF(0, offset));
        host.syncNow();
        flush(host);
        peakBacking = std::max(peakBacking, ui::BackingImageBudget::shared().bytes());
    }
    state.counters["scale"] = host.devicePixelRatioF();
    state.counters["backing_MB"] = double(peakBacking) / (1 << 20);
    state.counters["budget_MB"] = double(ui::BackingImageBudget::shared().budget()) / (1 << 20);
    state.counters["upper_paints_per_frame"]
        = double(host.upperPlane()->paintCount() - upperBefore) / double(state.iterations());
    state.counters["upper_renders_per_frame"]
        = double(host.upperPlane()->renderCount() - upperRendersBefore) / double(state.iterations());
    state.counters["peak_rss_MB"] = peakRssMb();
    if (pop)
        pop->dismissPopoverAnimated(false);
    table->setDataSource(nullptr);
}
BENCHMARK(BM_HostTableScroll)
    ->ArgNames({ "pt_per_frame", "popover" })
    ->Args({ 13, 0 })
    ->Args({ 13, 1 })
    ->Args({ 660, 0 })
    ->Args({ 660, 1 })
    ->Unit(benchmark::kMillisecond);

void BM_ListViewScroll(benchmark::State &state)
{
    const int step = int(state.range(0));
    QStringList texts;
    for (int i = 0; i < kRows; ++i)
        texts << rowText(i);
    QStandardItemModel model;
    QListView list;
    showList(list, model, texts, kRowHeight);
    QScrollBar *bar = list.verticalScrollBar();
    int offset = 0;
    for (auto _ : state) {
        offset = offset + step > bar->maximum() ? 0 : offset + step;
        bar->setValue(offset);
        flush(list);
    }
    state.counters["scale"] = list.devicePixelRatioF();
    state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_ListViewScroll)->ArgNames({ "pt_per_frame" })->Arg(13)->Arg(660)->Unit(benchmark::kMillisecond);

void BM_HostTableNoReuse(benchmark::State &state)
{
    HeavyRows rows;
    ui::HostWidget host;
    const auto table = showTable(host, rows, kNoReuseRowHeight, ReuseCells::No);
    host.syncNow();
    flush(host);
    const qreal maxOffset = qreal(kNoReuseRows) * kNoReuseRowHeight - kWindow.height();
    qreal offset = 0;
    const int madeBefore = rows.made;
    qint64 peakBacking = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        offset = offset + kNoReuseStep > maxOffset ? 0 : offset + kNoReuseStep;
        table->setContentOffset(QPointF(0, offset));
        host.syncNow();
        flush(host);
        peakBacking = std::max(peakBacking, ui::BackingImageBudget::shared().bytes());
    }
    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int newRows = rows.made - madeBefore;
    g_noReuseTableMs = ms / double(state.iterations());
    const qint64 budget = ui::BackingImageBudget::shared().budget();
    state.counters["scale"] = host.devicePixelRatioF();
    state.counters["ms_per_frame"] = g_noReuseTableMs;
    state.counters["us_per_new_row"] = newRows > 0 ? ms * 1000 / newRows : 0;
    state.counters["new_rows_per_frame"] = double(newRows) / double(state.iterations());
    state.counters["backing_MB"] = double(peakBacking) / (1 << 20);
    state.counters["budget_MB"] = double(budget) / (1 << 20);
    state.counters["within_budget"] = peakBacking <= budget ? 1 : 0;
    state.counters["peak_rss_MB"] = peakRssMb();
    table->setDataSource(nullptr);
}
BENCHMARK(BM_HostTableNoReuse)->Unit(benchmark::kMillisecond);

void BM_ListViewNoReuseTexts(benchmark::State &state)
{
    QStringList texts;
    for (int i = 0; i < kNoReuseRows; ++i) {
        QStringList parts;
        for (int part = 0; part < kSubviews / 5; ++part)
            parts << noReuseText(i, part);
        texts << parts.join("  ");
    }
    QStandardItemModel model;
    QListView list;
    showList(list, model, texts, kNoReuseRowHeight);
    QScrollBar *bar = list.verticalScrollBar();
    int offset = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        offset = offset + kNoReuseStep > bar->maximum() ? 0 : offset + kNoReuseStep;
        bar->setValue(offset);
        flush(list);
    }
    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    g_noReuseListMs = ms / double(state.iterations());
    state.counters["scale"] = list.devicePixelRatioF();
    state.counters["ms_per_frame"] = g_noReuseListMs;
}
BENCHMARK(BM_ListViewNoReuseTexts)->Unit(benchmark::kMillisecond);

void printNoReuseRatio()
{
    if (g_noReuseTableMs <= 0 || g_noReuseListMs <= 0)
        return; // one side was filtered out
    const double ratio = g_noReuseTableMs / g_noReuseListMs;
    std::printf("no-reuse table vs QListView, per frame: %.3f ms / %.3f ms = %.2fx (goal: within 2x) %s\n",
        g_noReuseTableMs, g_noReuseListMs, ratio, ratio <= 2 ? "ok" : "OVER");
}

} // namespace

int main(int argc, char **argv)
{
    const bool second = qEnvironmentVariableIsSet("VL_BENCH_SECOND_SCALE");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!second)
        setenv("QT_SCALE_FACTOR", "1", 1);
    QApplication app(argc, argv);
    // The second process gets the same options (a filter among them); Initialize takes them out of argv.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printNoReuseRatio();
    if (second)
        return 0;
    // The same cases at device scale 2, in a fresh process (the scale is fixed at start-up).
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VL_BENCH_SECOND_SCALE", "1");
    env.insert("QT_SCALE_FACTOR", "2");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    return child.exitCode();
}
