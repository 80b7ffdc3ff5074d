// One keystroke's hashtag suggestion against plain Qt list calls, in the same run:
//   Suggestion: what the note line does when a letter is typed after "#": the walk back from the
//               caret to the "#", the 5,000 hashtags read from the user defaults, the
//               case-insensitive filter, the locale's sort and the suggestion list reloaded.
//   Reference:  QStringList::filter (case-insensitive) over the same 5,000 tags in memory, then a
//               QCollator sort of the matches.
// Goal: the suggestion within 2x of the reference (counter "ratio").
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "notes/CvInputSuggestionController.h"
#include "notes/HashtagSuggestion.h"
#include "notes/NoteEditView.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCollator>

#include <algorithm>

namespace {

constexpr int kTags = 5000;
const QString kTyped = QStringLiteral("notes on the #Ka");

// Made-up words of two to four syllables, the same every run; about one in twelve holds "ka".
QStringList tags()
{
    static const char *const kSyllables[] = { "ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "ze", "po",
        "fi", "da", "gu", "he", "jo", "ba", "ce", "wu", "xi", "yo" };
    QStringList out;
    quint32 seed = 12345;
    for (int i = 0; i < kTags; ++i) {
        QString word = QStringLiteral("#");
        seed = seed * 1103515245u + 12345u;
        const int syllables = 2 + int((seed >> 16) % 3);
        for (int s = 0; s < syllables; ++s) {
            seed = seed * 1103515245u + 12345u;
            word += QLatin1String(kSyllables[(seed >> 16) % 20]);
        }
        out << word + QString::number(i);
    }
    return out;
}

void BM_HashtagSuggestion(benchmark::State &state)
{
    const QStringList stored = tags();
    QVariantList archived;
    for (const QString &tag : stored)
        archived << tag;
    fnd::UserDefaults::standardUserDefaults().setObject(
        fnd::ArchiveCodec::encode(archived), NoteEditView::kHashtagsKey);
    CvInputSuggestionController list;
    qsizetype expected = -1;
    bool wrong = false;

    const auto ours = [&] {
        const int caret = int(kTyped.size());
        const int flag = HashtagSuggestion::hashFlagPosition(kTyped, caret);
        const QStringList matches
            = HashtagSuggestion::matches(HashtagSuggestion::storedHashtags(), kTyped.mid(flag, caret - flag));
        list.setSuggestionList(matches);
        wrong = wrong || matches.size() != expected;
    };
    const auto reference = [&] {
        QStringList matches = stored.filter(QStringLiteral("#Ka"), Qt::CaseInsensitive);
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(matches.begin(), matches.end(), collator);
        expected = matches.size();
        benchmark::DoNotOptimize(matches);
    };
    reference();
    vlbench::againstReference(state, ours, reference, "qt_ms");
    state.counters["matches"] = double(expected);
    if (wrong || expected <= 0)
        state.SkipWithError("wrong result");
}

} // namespace

BENCHMARK(BM_HashtagSuggestion)->Unit(benchmark::kMillisecond)->UseManualTime();

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
