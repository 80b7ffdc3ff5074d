// A 300 KB chapter opened to its page count:
//   ChapterPageCount: through the EPUB page view (template, page scripts, columns, the count),
//                     against a bare hidden web view loading the same file through our scheme and
//                     reading its scroll width.
// The page view must take at most 1.5 times the bare load (ratio at most 1.5).
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "bench/epub/EpubBenchLoads.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Chapter
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("chapter.xhtml"));
    Chapter()
    {
        QByteArray body;
        for (int i = 0; body.size() < 300 * 1024; ++i)
            body += "<p id='p" + QByteArray::number(i) + "'>Paragraph " + QByteArray::number(i)
                + ": the river runs past the old mill and the town beyond it, under the bridge and on to "
                  "the sea, as it did when the first houses stood on its banks.</p>\n";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
                "<title>c</title></head><body>"
            + body + "</body></html>");
    }
};

void BM_ChapterPageCount(benchmark::State &state)
{
    Chapter &chapter = vlbench::keptForTheRun<Chapter>();
    unsigned pages = 0;
    int width = 0;
    vlbench::againstReference(
        state,
        [&] {
            vlbench::PageViewLoad counted;
            counted.visible = false;
            EPubWebView view(QRectF(0, 0, 1000, 700));
            view.setControllerThatObserves(&counted);
            vlbench::loadPageView(view, counted, chapter.path);
            pages = view.pageCount();
            view.setControllerThatObserves(nullptr);
        },
        [&] {
            ui::WebView view;
            view.showOffScreen(QSizeF(1000, 700));
            vlbench::loadBarePage(view, chapter.path);
            bool answered = false;
            view.call(
                QStringLiteral("document.documentElement.scrollWidth.valueOf"), {}, [&](const QString &w) {
                    width = w.toInt();
                    answered = true;
                });
            vlbench::waitForPage([&] { return answered; });
        },
        "bare_load_ms");
    state.counters["pages"] = pages;
    std::printf("page view at most 1.5 times the bare load: %s\n",
        state.counters["ratio"] <= 1.5 ? "holds" : "DOES NOT HOLD");
}

} // namespace

BENCHMARK(BM_ChapterPageCount)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    vlbench::runWebBenchmarks(argc, argv);
    return 0;
}
