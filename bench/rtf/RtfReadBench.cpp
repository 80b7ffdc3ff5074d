// Reading a rich comment pasted from a word processor: one paragraph of alternating bold and italic
// runs, read into a document, against taking the same bytes as plain text into a document, which
// is linear by construction. The ratio stays about the same from 100 KB to 1 MB while reading is
// linear; reading that grows with the square of the runs gives a ratio past 1,000 at 1 MB.
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "platform/rtf/RtfReader.h"

#include <benchmark/benchmark.h>

#include <QTextDocument>

namespace {

QByteArray manySmallRuns(qsizetype bytes)
{
    QByteArray body;
    while (body.size() < bytes)
        body += "\\b a\\b0 b\\i c\\i0 d";
    return "{\\rtf1 " + body + "}";
}

void BM_RtfManySmallRuns(benchmark::State &state)
{
    vlbench::guiApplicationInTemporaryHome("bench_rtf");
    const QByteArray data = manySmallRuns(state.range(0) * 1000);
    const QString text = QString::fromLatin1(data);
    const qsizetype expected = data.count("\\b a") * 4;
    bool wrong = false;

    const auto ours = [&] {
        QTextDocument doc;
        wrong = wrong || !rtf::RtfReader::read(data, &doc) || doc.toPlainText().size() != expected;
    };
    const auto reference = [&] {
        QTextDocument doc;
        doc.setPlainText(text);
        benchmark::DoNotOptimize(doc.characterCount());
    };
    vlbench::againstReference(state, ours, reference, "plain_text_ms");
    state.counters["kb"] = double(state.range(0));
    if (wrong)
        state.SkipWithError("wrong result");
}

} // namespace

BENCHMARK(BM_RtfManySmallRuns)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();
