// A voice comment as the card exports hand it on: a 10-minute recording in the recorder's format
// (AAC at 22,050 Hz, one channel, 32 kbit/s, written by AacFileWriter from a generated voice-like
// sound: a 110-180 Hz tone with its overtones in syllables and pauses, over a little noise)
// decoded to 44.1 kHz stereo PCM straight into the MP3 encoder (PcmDecoder, Mp3Encoder), against
// `ffmpeg -i ... -ar 44100 -ac 2 -c:a libmp3lame -b:a 128k` converting the same file in the same
// run. Goal: at most 1.2 x the reference (counter "ratio").
#include "bench/AgainstReference.h"

#include "platform/media/AacFileWriter.h"
#include "platform/media/Mp3Encoder.h"
#include "platform/media/PcmDecoder.h"
#include "platform/media/QtAudioRecorder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr int kMinutes = 10;

struct Fixture
{
    QTemporaryDir dir;
    QString comment = dir.filePath(QStringLiteral("comment.m4a"));
    QString referenceOut = dir.filePath(QStringLiteral("reference.mp3"));

    Fixture()
    {
        using media::QtAudioRecorder;
        media::AacFileWriter writer;
        if (!writer.open(
                comment, QtAudioRecorder::kSampleRate, QtAudioRecorder::kChannels, QtAudioRecorder::kBitRate))
            qFatal("no recording: %s", qPrintable(writer.errorString()));
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 300);
        const int rate = QtAudioRecorder::kSampleRate;
        double phase = 0;
        for (int second = 0; second < kMinutes * 60; ++second) {
            QByteArray pcm(rate * 2, Qt::Uninitialized);
            auto *samples = reinterpret_cast<qint16 *>(pcm.data());
            for (int i = 0; i < rate; ++i) {
                const double t = second + double(i) / rate;
                const double pitch = 145 + 35 * std::sin(2 * std::numbers::pi * 0.3 * t);
                phase += 2 * std::numbers::pi * pitch / rate;
                // Syllables of a quarter second; every fourth second ends in a pause.
                const double syllable = std::max(0.0, std::sin(2 * std::numbers::pi * 2 * t));
                const double voiced = (second % 4 == 3 && i > rate / 2) ? 0 : syllable;
                double value = 0;
                for (int overtone = 1; overtone <= 6; ++overtone)
                    value += std::sin(overtone * phase) / overtone;
                samples[i] = qint16(std::clamp(6000 * voiced * value + noise(random), -32768.0, 32767.0));
            }
            if (!writer.write(pcm))
                qFatal("recording failed: %s", qPrintable(writer.errorString()));
        }
        if (!writer.finish())
            qFatal("recording not finished: %s", qPrintable(writer.errorString()));
    }

    // As the Anki export's voice encoder does it: decoded straight into the encoder.
    static void ours(const QString &source)
    {
        media::Mp3Encoder encoder;
        QString why;
        if (!media::PcmDecoder::decodeFile(
                source, [&](const char *data, qsizetype size) { return encoder.add(data, size); }, &why))
            qFatal("not decoded: %s", qPrintable(why));
        const std::optional<QByteArray> mp3 = encoder.finish();
        if (!mp3 || mp3->isEmpty())
            qFatal("not encoded");
        benchmark::DoNotOptimize(mp3->data());
    }

    void reference() const
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                comment, QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-ac"),
                QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                QStringLiteral("-b:a"), QStringLiteral("128k"), referenceOut });
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
            qFatal("ffmpeg failed: %s", ffmpeg.readAllStandardError().constData());
    }
};

void BM_VoiceCommentToMp3(benchmark::State &state)
{
    static Fixture f;
    vlbench::againstReference(
        state, [&] { Fixture::ours(f.comment); }, [&] { f.reference(); }, "ffmpeg_ms",
        [&] { QFile::remove(f.referenceOut); });
}
BENCHMARK(BM_VoiceCommentToMp3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
