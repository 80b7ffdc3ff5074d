// Rich comments as pictures. The cache-hit path of a render request (the HTML's MD5, the cache file
// looked up by name, its PNG decoded) for 200 comments, against decoding the same 200 files with
// QImage alone, in one run: goal within 1.3 times (ratio at most 1.3). Beside it one cold render of
// a formula comment (nothing cached: the page built, loaded, typeset by MathJax, drawn, cropped and
// scaled, handed back to the waiting worker) is timed and printed; run it under Xvfb
// (QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/bench_rich_comment). Its own main: the web set-up runs
// before the QApplication exists, in a temporary home so no cache file lands in the user's.
#include "base/InterfaceTheme.h"
#include "base/MediaCacheFile.h"
#include "base/RgbaColor.h"
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/HtmlRenderOperation.h"
#include "notes/comments/RichNotePage.h"
#include "notes/comments/RichViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/Window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kComments = 200;
constexpr double kGoal = 1.3;
const QSizeF kOutput(300, 120);
double g_ratio = -1; // -1: the case did not run (left out by --benchmark_filter)
double g_renderMs = -1;

QVariantMap comment(int i)
{
    return { { QStringLiteral("html"), QStringLiteral("<p>Comment %1 with <b>bold</b> words.</p>").arg(i) },
        { QStringLiteral("htmlSize"), kOutput } };
}

// The 200 comments' pictures in the render cache, as earlier renders left them; answers their paths.
std::vector<QString> fillCache()
{
    std::vector<QString> paths;
    const QDir folder(MediaCacheFile::folder());
    const RgbaColor text = InterfaceTheme::defaultTextColor();
    for (int i = 0; i < kComments; ++i) {
        QImage picture(kOutput.toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.drawText(
            QRectF(QPointF(0, 0), kOutput), QStringLiteral("Comment %1 with bold words.").arg(i));
        painter.end();
        const QString html = comment(i).value(QStringLiteral("html")).toString();
        const QString path = folder.filePath(HtmlRenderOperation::cacheFileName(html, kOutput, text));
        picture.save(path, "PNG");
        paths.push_back(path);
    }
    return paths;
}

void BM_CachedRichComments(benchmark::State &state)
{
    const std::vector<QString> paths = fillCache();
    int pictures = 0;
    vlbench::againstReference(
        state,
        [&] {
            pictures = 0;
            for (int i = 0; i < kComments; ++i) {
                HtmlRenderOperation operation(comment(i), kOutput,
                    [&](const HtmlRenderOperation::Result &result) { pictures += !result.image.isNull(); });
                operation.syncLoad();
            }
        },
        [&] {
            for (const QString &path : paths) {
                const QImage decoded(path, "PNG");
                benchmark::DoNotOptimize(decoded.constBits());
            }
        },
        "qimage_ms");
    if (pictures != kComments)
        state.SkipWithError("a cached comment gave no picture");
    g_ratio = state.counters["ratio"];
}
BENCHMARK(BM_CachedRichComments)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The root's part of a render, as the application does it: an off-screen controller behind
// everything in a window, given the built page, the lock and the hand-off.
void renderRequested(ui::Window &window, const QVariantMap &info)
{
    auto controller = std::make_shared<RichViewController>();
    const QSizeF output = info.value(QStringLiteral("outputSize")).toSizeF();
    controller->view()->setFrame(QRectF(0, 0, output.width(), output.height() + 50));
    window.insertSubview(controller->sharedView(), 0);
    QVariantMap start = {
        { QStringLiteral("html"),
            RichNotePage::build(info.value(QStringLiteral("html")).toString(),
                info.value(QStringLiteral("medialst")).toList(),
                info.value(QStringLiteral("respath")).toString(), controller->webViewSize()) },
        { QStringLiteral("respath"), info.value(QStringLiteral("respath")) },
    };
    for (const char *key : { "outputSize", "lock", "retImageDic" })
        start.insert(QString::fromLatin1(key), info.value(QString::fromLatin1(key)));
    controller->setStartInfo(start);
}

void BM_ColdFormulaRender(benchmark::State &state)
{
    ui::Window window(QRectF(0, 0, 800, 600));
    auto &center = fnd::NotificationCenter::defaultCenter();
    const auto observer = center.addHandler(notif::kRenderRichView, nullptr,
        [&](const fnd::Notification &note) { renderRequested(window, note.userInfo()); });
    fnd::OperationQueue queue(QStringLiteral("bench renders"));
    int run = 0;
    double total = 0;
    bool allPictures = true;
    for (auto _ : state) {
        // A formula never rendered before: nothing in the cache.
        const QVariantMap item = {
            { QStringLiteral("html"),
                QStringLiteral("<p>Run %1: <span class=\"math-tex\">\\(x^2 + y^%1 = z_{%1}\\)</span></p>")
                    .arg(++run) },
            { QStringLiteral("htmlSize"), kOutput },
        };
        auto delivered = std::make_shared<std::atomic<int>>(0);
        auto gotPicture = std::make_shared<std::atomic<bool>>(false);
        QElapsedTimer timer;
        timer.start();
        queue.addOperation(std::make_shared<HtmlRenderOperation>(
            item, kOutput, [delivered, gotPicture](const HtmlRenderOperation::Result &result) {
                *gotPicture = !result.image.isNull();
                *delivered = 1;
            }));
        QDeadlineTimer deadline(HtmlRenderOperation::kRenderWaitMs + 5000);
        while (!*delivered && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        total += ms;
        allPictures = allPictures && *gotPicture;
    }
    center.removeObserverById(observer);
    g_renderMs = run ? total / run : -1;
    state.counters["render_ms"] = g_renderMs;
    if (!allPictures)
        state.SkipWithError("a render gave no picture");
}
BENCHMARK(BM_ColdFormulaRender)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    static QTemporaryDir home;
    for (const char *var : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(var, home.path().toLocal8Bit());
    vlbench::runWebBenchmarks(argc, argv);
    const bool ran = g_ratio >= 0;
    const bool held = !ran || (g_ratio > 0 && g_ratio <= kGoal);
    if (ran)
        std::printf("CachedRichComments: %.2f times decoding the files with QImage (goal %.1f): %s\n",
            g_ratio, kGoal, held ? "held" : "MISSED");
    std::printf("ColdFormulaRender: %.0f ms a render (platform %s)\n", g_renderMs,
        qgetenv("QT_QPA_PLATFORM").constData());
    return held ? 0 : 1;
}
