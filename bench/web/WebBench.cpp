// Script results of a web view, each kind against the guarded wait it replaces, in one run:
//   MirrorReads:  1,000 reads of a mirrored page value, against 1,000 guarded waits for the same
//                 value asked of the page;
//   BatchedCall:  one call answering 1,000 values as one list, against 1,000 guarded waits of one
//                 value each.
// Both must be at least 50 times faster than the waits (ratio at most 0.02); the program prints
// the speed-ups and whether they hold. Then formula pages (MathJax) rendered off screen:
//   FormulaRender:     three renders queued at once in a pool of one view, against the same three
//                      each in a pool of its own made for it (a fresh view each time);
//   FormulaViewMemory: what a pool holds once its renders are done, against fresh views dropped
//                      after their renders (memory of every process of the run, from /proc).
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "platform/web/WebRenderPool.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kCount = 1000;

const char kPage[] = R"HTML(<html><body><script>
function setPercent(p) { window.percent = p; vellorance.mirror('percent', p); }
function percent() { return window.percent; }
function values(n) { var out = []; for (var i = 0; i < n; ++i) out.push(i * 0.5); return out; }
</script></body></html>)HTML";

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Loaded : ui::WebViewDelegate
{
    bool finished = false;
    void webViewDidFinishLoad(ui::WebView *) override { finished = true; }
};

QTemporaryDir &benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::unique_ptr<ui::WebView> g_view;

// One view with the page loaded and a value mirrored, kept for the whole run.
ui::WebView &pageView()
{
    static Loaded loaded;
    static ui::WebView *view = [] {
        g_view = std::make_unique<ui::WebView>(QRectF(0, 0, 300, 200));
        ui::WebView *v = g_view.get();
        v->setDelegate(&loaded);
        v->loadHtmlString(QString::fromUtf8(kPage), benchDir().filePath("p.html"));
        waitUntil([] { return loaded.finished; }, 60000);
        v->callSetter("setPercent", { 0.25 });
        v->mirrorValue("percent"); // waits for the setter: the value is mirrored from here on
        return v;
    }();
    return *view;
}

std::map<std::string, double> g_ratios;

void guardedWaits()
{
    ui::WebView &view = pageView();
    for (int i = 0; i < kCount; ++i)
        benchmark::DoNotOptimize(view.callAndWait("percent"));
}

void BM_MirrorReads(benchmark::State &state)
{
    ui::WebView &view = pageView();
    vlbench::againstReference(
        state,
        [&] {
            for (int i = 0; i < kCount; ++i)
                benchmark::DoNotOptimize(view.mirrorValue("percent"));
        },
        guardedWaits, "waits_ms");
    g_ratios["MirrorReads"] = state.counters["ratio"];
}

void BM_BatchedCall(benchmark::State &state)
{
    ui::WebView &view = pageView();
    vlbench::againstReference(
        state,
        [&] {
            const QString list = view.callAndWait("values", { kCount });
            if (list.isEmpty())
                state.SkipWithError("the batched call gave nothing");
        },
        guardedWaits, "waits_ms");
    g_ratios["BatchedCall"] = state.counters["ratio"];
}

ui::WebRenderRequest formulaRequest()
{
    ui::WebRenderRequest r;
    r.html = QStringLiteral(
        "<html><head><script type='text/x-mathjax-config'>"
        "MathJax.Hub.Queue(function () { location.href = 'MathJax/End'; });</script>"
        "<script src='/corvane-assets/MathJax/MathJax.js?config=TeX-AMS_HTML'></script></head>"
        "<body style='margin:0;font-size:30px'><span class='math-tex'>\\(\\sum_{i=1}^n x_i^2\\)</span>"
        "</body></html>");
    r.baseFile = benchDir().filePath("f.html");
    r.size = QSizeF(240, 80);
    r.formulas = true;
    return r;
}

void render(ui::WebRenderPool &pool, benchmark::State &state)
{
    bool done = false;
    QImage picture;
    pool.renderPicture(formulaRequest(), [&](const QImage &image) {
        picture = image;
        done = true;
    });
    waitUntil([&] { return done; }, 30000);
    if (picture.isNull())
        state.SkipWithError("no picture");
}

// `count` renders asked at once, waited for together.
void renderBurst(ui::WebRenderPool &pool, int count, benchmark::State &state)
{
    int answered = 0, pictures = 0;
    for (int i = 0; i < count; ++i) {
        pool.renderPicture(formulaRequest(), [&](const QImage &image) {
            ++answered;
            pictures += image.isNull() ? 0 : 1;
        });
    }
    waitUntil([&] { return answered == count; }, 30000 * count);
    if (pictures != count)
        state.SkipWithError("a picture is missing");
}

// Three renders queued at once in a pool of one view (the view serves them in turn) against the
// same three each in a pool of its own made for it (a fresh view each).
void BM_FormulaRender(benchmark::State &state)
{
    if (!QFileInfo::exists("/usr/share/javascript/mathjax/MathJax.js")) {
        state.SkipWithError("libjs-mathjax is not installed");
        return;
    }
    ui::WebRenderPool pooled(1);
    render(pooled, state); // the web engine's processes run from here on, as in the application
    vlbench::againstReference(
        state, [&] { renderBurst(pooled, 3, state); },
        [&] {
            for (int i = 0; i < 3; ++i) {
                ui::WebRenderPool fresh(1);
                render(fresh, state);
            }
        },
        "fresh_ms");
}

// Proportional set size (kB) of this process and of every process it started, children of
// children included (the web engine's zygote, renderers, GPU process), read from /proc.
qint64 processTreePssKb()
{
    QHash<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].append(pid);
    }
    qint64 total = 0;
    QList<qint64> todo { QCoreApplication::applicationPid() };
    while (!todo.isEmpty()) {
        const qint64 pid = todo.takeLast();
        todo += children.value(pid);
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').first().toLongLong();
        }
    }
    return total;
}

// Lets views handed over for deletion go, and the processes that served only them end.
qint64 settledPssKb()
{
    for (int turn = 0; turn < 2; ++turn) {
        QEventLoop loop;
        QTimer::singleShot(2500, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return processTreePssKb();
}

// What formula renders leave held once they are done: three renders through a pool that stays
// (as the application's shared pool does), against three renders each in a view made for it and
// dropped after it. Counters in MB over the memory before, all processes of the run counted;
// kept_over_fresh_mb is what the pool holds beyond the fresh views' leftovers.
void BM_FormulaViewMemory(benchmark::State &state)
{
    if (!QFileInfo::exists("/usr/share/javascript/mathjax/MathJax.js")) {
        state.SkipWithError("libjs-mathjax is not installed");
        return;
    }
    for (auto _ : state) {
        const qint64 before = settledPssKb();
        qint64 kept = 0;
        {
            ui::WebRenderPool pooled(1);
            for (int i = 0; i < 3; ++i)
                render(pooled, state);
            kept = settledPssKb();
        }
        const qint64 afterPool = settledPssKb();
        for (int i = 0; i < 3; ++i) {
            ui::WebRenderPool fresh(1);
            render(fresh, state);
        }
        const qint64 afterFresh = settledPssKb();
        state.counters["kept_view_mb"] = double(kept - before) / 1024;
        state.counters["pool_gone_mb"] = double(afterPool - before) / 1024;
        state.counters["fresh_views_mb"] = double(afterFresh - before) / 1024;
        state.counters["before_mb"] = double(before) / 1024;
        state.counters["kept_over_fresh_mb"] = double(kept - afterFresh) / 1024;
    }
}

BENCHMARK(BM_MirrorReads)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchedCall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaRender)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaViewMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Views hand their pages over for deletion a turn later; the profile must outlive them.
    vlbench::runWebBenchmarks(argc, argv, [] { g_view.reset(); });
    bool held = true;
    for (const auto &[name, ratio] : g_ratios) {
        const double speedup = ratio > 0 ? 1 / ratio : 0;
        const bool ok = ratio > 0 && ratio <= 1.0 / 50;
        held = held && ok;
        std::printf("%s: %.0fx faster than 1,000 guarded waits (goal 50x): %s\n", name.c_str(), speedup,
            ok ? "held" : "MISSED");
    }
    return held ? 0 : 1;
}
