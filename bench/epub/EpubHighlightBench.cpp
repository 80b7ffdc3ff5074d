// A chapter of 500 paragraphs with a note on each:
//   ChapterWithNotes:  opened through the EPUB page view until its 500 highlights are drawn,
//                      against a bare hidden web view loading the same chapter with the same 500
//                      spans already in its markup and reading its scroll width. At most 1.5 times.
//   ReconcileNotes:    the page's list of 500 read back and reconciled with the notes (none new),
//                      against one batched script round trip answering 500 values. At most 3 times.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "bench/epub/EpubBenchLoads.h"
#include "epub/EPubWebView.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "platform/web/WebPage.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The number of paragraphs and of notes alike: note i marks paragraph i, so each note needs its
// own paragraph.
constexpr int kNotes = 500;

// "The " takes characters 0 to 3 and the 15 characters of the marked words run from 4 to 19, just
// the offsets paragraphNotes stores. The wording cannot change here alone. The span classes follow
// the notes' styles in hexadecimal: i = 26 gives 26 % 16 = 10, so "tarnel-annotation0a".
QByteArray paragraphs(bool withSpans)
{
    QByteArray body;
    for (int i = 0; i < kNotes; ++i) {
        const QByteArray marked = "river runs past";
        body += "<p>The "
            + (withSpans ? "<span class='tarnel-annotation0" + QByteArray::number(i % 16, 16) + "'>" + marked
                        + "</span>"
                         : marked)
            + " the old mill and the town beyond it, paragraph " + QByteArray::number(i) + ".</p>";
    }
    return "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
           "<title>c</title></head><body>"
        + body + "</body></html>";
}

// Holds the same chapter twice, plain for the page view and with the spans in its markup for the
// bare view, along with the notes and the store they live in.
struct NotedChapter
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("chapter.xhtml"));
    QString marked = dir.filePath(QStringLiteral("marked.xhtml"));
    std::unique_ptr<AppStoreServices> services;
    QList<std::shared_ptr<CvBookNote>> notes;
    NotedChapter()
    {
        for (const auto &[file, spans] : { std::pair { path, false }, std::pair { marked, true } }) {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(paragraphs(spans));
        }
        // The store must be current before paragraphNotes runs, since that writes the notes to the
        // current store and aborts if they cannot be stored.
        services = std::make_unique<AppStoreServices>(dir.filePath(QStringLiteral("store")));
        AppStoreServices::setCurrent(services.get());
        notes = vlbench::paragraphNotes(kNotes);
    }
    ~NotedChapter()
    {
        // The notes are let go first, while their store is still current and alive. `services`
        // itself is destroyed only after this body.
        notes.clear();
        AppStoreServices::setCurrent(nullptr);
    }
};

// What the page answers to `script`, waited for.
QString answerOf(ui::WebView &view, const QString &script)
{
    // The script's result comes back through a callback that writes to these locals, so the
    // function may not return before it has run. Numbers arrive as text, such as "500", which
    // callers convert if they need to.
    QString answer;
    bool answered = false;
    view.page()->runJavaScript(script, [&](const QVariant &v) {
        answer = v.toString();
        answered = true;
    });
    vlbench::waitForPage([&] { return answered; });
    return answer;
}

// Each side builds a new view in its timed part, so both pay for creating it, loading the chapter
// and one script round trip.
void BM_ChapterWithNotes(benchmark::State &state)
{
    NotedChapter &chapter = vlbench::keptForTheRun<NotedChapter>();
    int drawn = 0;
    vlbench::againstReference(
        state,
        [&] {
            vlbench::PageViewLoad shown;
            // Declared before the view so that it outlives it, as the view calls its owner during
            // the load.
            EPubWebView view(QRectF(0, 0, 1000, 700));
            view.setControllerThatObserves(&shown);
            // The notes are given before the load, so the page can draw them as soon as it is
            // ready. `shown` reports itself visible, which makes it draw at once.
            view.setBookNotes(chapter.notes);
            vlbench::loadPageView(view, shown, chapter.path);
            // Counts the spans that carry a note's mark in the page itself, so the "drawn" counter
            // shows what was really drawn and not how many notes were handed over.
            drawn = answerOf(*view.sysWebView(), "document.querySelectorAll('span[data-tarnel-note]').length")
                        .toInt();
            view.setControllerThatObserves(nullptr);
        },
        [&] {
            ui::WebView view;
            view.showOffScreen(QSizeF(1000, 700));
            vlbench::loadBarePage(view, chapter.marked);
            // Reading the scroll width makes the page finish its layout, so the reference includes
            // that work and not just the parsing.
            answerOf(view, "document.documentElement.scrollWidth");
        },
        "spans_in_markup_ms");
    state.counters["drawn"] = drawn;
    std::printf("drawing 500 notes at most 1.5 times a page with them in its markup: %s\n",
        state.counters["ratio"] <= 1.5 ? "holds" : "DOES NOT HOLD");
}

// The chapter is loaded once, untimed, and both sides then work on that same page. The timed part
// is the reconciling alone.
void BM_ReconcileNotes(benchmark::State &state)
{
    NotedChapter &chapter = vlbench::keptForTheRun<NotedChapter>();
    vlbench::PageViewLoad shown;
    EPubWebView view(QRectF(0, 0, 1000, 700));
    view.setControllerThatObserves(&shown);
    view.setBookNotes(chapter.notes);
    vlbench::loadPageView(view, shown, chapter.path);
    view.refreshHighlights(0); // the first pass stores the fractions; later ones change nothing
    QJsonArray ids;
    for (const auto &note : std::as_const(chapter.notes))
        ids.append(note->noteid());
    // The function takes one argument that is itself a list, so the ids are nested: [[id0, id1,
    // ...]]. Passing `ids` directly would spread them over 500 arguments.
    QJsonArray args;
    args.append(ids);
    vlbench::againstReference(
        state, [&] { view.refreshHighlights(0); },
        [&] {
            // A reply that is not a JSON array parses to an empty one, so it fails the size test
            // just as a short list does, and the run ends instead of timing a broken round trip.
            if (QJsonDocument::fromJson(view.callAndWait(QStringLiteral("anchorNotePercents"), args).toUtf8())
                    .array()
                    .size()
                != kNotes)
                std::abort();
        },
        "batched_500_values_ms");
    // Read after the timed rounds, so a reconciling that added or lost notes would show as a
    // number other than 500.
    state.counters["notes"] = view.bookNotes().size();
    // Detaches the owner before the locals are destroyed, so the view does not call it while being
    // torn down.
    view.setControllerThatObserves(nullptr);
    std::printf("reconciling 500 notes at most 3 times one batched round trip of 500 values: %s\n",
        state.counters["ratio"] <= 3 ? "holds" : "DOES NOT HOLD");
}

} // namespace

BENCHMARK(BM_ChapterWithNotes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReconcileNotes)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
