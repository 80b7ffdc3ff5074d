// The archive codec runs for every archived attribute a record loads or saves, and the text form
// for every record hash; both should stay within a small factor of Qt's generic conversions.
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValueText.h"

#include <QCborValue>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

// Shaped like a note's comment list: a few dozen small dictionaries of strings and numbers.
QVariantMap sampleValue()
{
    // The list has 40 dictionaries mixing strings, an int, a double and a bool, so a conversion
    // has several value types to handle. "scale" is 0.5 + i and so never a whole number: i = 3
    // gives 3.5.
    QVariantList items;
    for (int i = 0; i < 40; ++i) {
        items.append(QVariantMap { { "type", QStringLiteral("TextNote") },
            { "text", QStringLiteral("A comment line number %1 with some words").arg(i) }, { "index", i },
            { "scale", 0.5 + i }, { "done", i % 2 == 0 } });
    }
    return QVariantMap { { "comments", items },
        { "noteid", QStringLiteral("8E1B2C3D-0000-4000-8000-000000000001") } };
}

void BM_ArchiveEncode(benchmark::State &state)
{
    // Built before the loop, so the timing covers the encoding and not the making of the sample.
    const QVariant value = sampleValue();
    for (auto _ : state)
        benchmark::DoNotOptimize(fnd::ArchiveCodec::encode(value));
}
BENCHMARK(BM_ArchiveEncode);

void BM_ReferenceQCborEncode(benchmark::State &state)
{
    // The conversion from QVariant to QCborValue stays inside the loop because it is part of the
    // cost of getting from a variant to bytes.
    const QVariant value = sampleValue();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCborValue::fromVariant(value).toCbor());
}
BENCHMARK(BM_ReferenceQCborEncode);

void BM_ArchiveDecode(benchmark::State &state)
{
    // The input comes from the codec's own encode, so a change to the archive format changes what
    // is decoded here too.
    const QByteArray archive = fnd::ArchiveCodec::encode(sampleValue());
    for (auto _ : state)
        benchmark::DoNotOptimize(fnd::ArchiveCodec::decode(archive));
}
BENCHMARK(BM_ArchiveDecode);

void BM_ReferenceQCborDecode(benchmark::State &state)
{
    // These bytes are Qt's CBOR of the same sample, not the archive. toVariant is timed as well,
    // so the result is a full variant tree and not just parsed CBOR.
    const QByteArray cbor = QCborValue::fromVariant(sampleValue()).toCbor();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCborValue::fromCbor(cbor).toVariant());
}
BENCHMARK(BM_ReferenceQCborDecode);

void BM_ValueText(benchmark::State &state)
{
    const QVariant value = sampleValue();
    for (auto _ : state)
        benchmark::DoNotOptimize(fnd::ValueText::text(value));
}
BENCHMARK(BM_ValueText);

void BM_ReferenceCompactJson(benchmark::State &state)
{
    // Kept as a map because QJsonObject::fromVariantMap takes one; building the JSON object is
    // timed along with writing it.
    const QVariantMap value = sampleValue();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QJsonDocument(QJsonObject::fromVariantMap(value)).toJson(QJsonDocument::Compact));
}
BENCHMARK(BM_ReferenceCompactJson);

void BM_PostToFiftyObservers(benchmark::State &state)
{
    fnd::NotificationCenter center;
    int hits = 0;
    // Odd i registers under the posted name and even i under "Other", which gives 25 of each.
    // BM_ReferenceDirectCalls makes the same 25 calls directly, so the two counts must change
    // together.
    for (int i = 0; i < 50; ++i)
        center.addHandler(i % 2 ? QStringLiteral("RefreshAfterDBChange") : QStringLiteral("Other"), nullptr,
            [&](const fnd::Notification &) { ++hits; });
    const QVariantMap info { { "topicid", QStringLiteral("T") } };
    for (auto _ : state)
        center.post(QStringLiteral("RefreshAfterDBChange"), nullptr, info);
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PostToFiftyObservers);

void BM_ReferenceDirectCalls(benchmark::State &state)
{
    std::vector<std::function<void(const fnd::Notification &)>> handlers;
    int hits = 0;
    for (int i = 0; i < 25; ++i)
        handlers.push_back([&](const fnd::Notification &) { ++hits; });
    // Made once outside the loop, so the reference measures the bare calls alone.
    const fnd::Notification n(
        QStringLiteral("RefreshAfterDBChange"), nullptr, { { "topicid", QStringLiteral("T") } });
    // One iteration is a round of all 25 handlers, to be compared with one post and not with one
    // handler call.
    for (auto _ : state) {
        for (auto &h : handlers)
            h(n);
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_ReferenceDirectCalls);

} // namespace
