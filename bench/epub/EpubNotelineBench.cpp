// A chapter of 300 paragraphs, each with a highlight note, and 50 foot-note links:
//   NotelineInScroll: the note line's entries computed while the page scrolls (inScroll: the page's
//                     last answers reused), against the same call asking the page, in the same run.
// While scrolling the entries must come at least 10 times faster (ratio at most 0.1) and in under
// 2 ms a call, so the cards follow the page.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "bench/epub/EpubBenchLoads.h"
#include "epub/EPubWebView.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kHighlights = 300;
constexpr int kFootNotes = 50;

struct LinedChapter
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("chapter.xhtml"));
    std::unique_ptr<AppStoreServices> services;
    QList<std::shared_ptr<CvBookNote>> notes;
    LinedChapter()
    {
        QByteArray body;
        for (int i = 0; i < kHighlights; ++i) {
            body += "<p>The river runs past the old mill and the town beyond it, paragraph "
                + QByteArray::number(i);
            if (i % (kHighlights / kFootNotes) == 0)
                body += "<a href='#fn" + QByteArray::number(i) + "'>[" + QByteArray::number(i) + "]</a>";
            body += ".</p>";
        }
        for (int i = 0; i < kHighlights; i += kHighlights / kFootNotes)
            body += "<p id='fn" + QByteArray::number(i) + "'>Foot note " + QByteArray::number(i) + ".</p>";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
                "<title>c</title></head><body>"
            + body + "</body></html>");
        f.close();
        services = std::make_unique<AppStoreServices>(dir.filePath(QStringLiteral("store")));
        AppStoreServices::setCurrent(services.get());
        notes = vlbench::paragraphNotes(kHighlights);
    }
    ~LinedChapter()
    {
        notes.clear();
        AppStoreServices::setCurrent(nullptr);
    }
};

struct Lined : vlbench::PageViewLoad
{
    int entries = 0;
    void webViewUpdateNoteline(EPubWebView &, const QList<NoteLineEntry> &e, const QVariantMap &) override
    {
        entries = int(e.size());
    }
};

void BM_NotelineInScroll(benchmark::State &state)
{
    LinedChapter &chapter = vlbench::keptForTheRun<LinedChapter>();
    Lined lined;
    EPubWebView view(QRectF(0, 0, 1000, 700));
    view.setPageLayout(0);
    view.setControllerThatObserves(&lined);
    view.setBookNotes(chapter.notes);
    if (!vlbench::loadPageView(view, lined, chapter.path))
        std::abort();
    view.updateNoteline({ { "inScroll", false } });
    const int asked = lined.entries;
    vlbench::againstReference(
        state,
        [&] {
            view.updateNoteline({ { "inScroll", true } });
        },
        [&] {
            view.updateNoteline({ { "inScroll", false } });
        },
        "asking_the_page_ms");
    if (lined.entries != asked)
        std::abort(); // the caches gave other entries than the page
    state.counters["entries"] = asked;
    view.setControllerThatObserves(nullptr);
    const double perCallMs = state.counters["asking_the_page_ms"] * state.counters["ratio"];
    std::printf("entries while scrolling at least 10 times faster than asking the page: %s\n",
        state.counters["ratio"] <= 0.1 ? "holds" : "DOES NOT HOLD");
    std::printf("entries while scrolling in under 2 ms a call (%.3f ms): %s\n", perCallMs,
        perCallMs < 2 ? "holds" : "DOES NOT HOLD");
}

} // namespace

BENCHMARK(BM_NotelineInScroll)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
