// A voice comment handed on as MP3: the recorder's AAC (a spoken fixture made by espeak-ng and
// ffmpeg) decodes to 44.1 kHz stereo PCM and encodes to an MP3 that ffprobe reads as such; the
// encoder's chunks follow the data exactly, short data gives the flushed encoder alone, and a file
// that is no sound is refused.
#include "platform/media/Mp3Encoder.h"
#include "platform/media/PcmDecoder.h"
#include "support/OutsideTools.h"
#include "support/TestHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A spoken sentence as the recorder stores it: AAC in MPEG-4 audio, mono at 22,050 Hz.
QString spokenFixture(const QString &folder)
{
    const QString wav = folder + QStringLiteral("/spoken.wav");
    const QString m4a = folder + QStringLiteral("/spoken.m4a");
    const vltest::ToolRun speak = vltest::runOutsideTool(QStringLiteral("espeak-ng"),
        { QStringLiteral("-w"), wav, QStringLiteral("a voice comment for the card") });
    EXPECT_TRUE(speak.ok()) << speak.err.toStdString();
    const vltest::ToolRun encode = vltest::runOutsideTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
            wav, QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-ar"),
            QStringLiteral("22050"), m4a });
    EXPECT_TRUE(encode.ok()) << encode.err.toStdString();
    return m4a;
}

TEST(VoiceToMp3, TheRecordersSoundBecomesAnMp3At44100HzInStereo)
{
    const QString folder = QString::fromStdString(vltest::makeTempDir("voice"));
    const QString m4a = spokenFixture(folder);
    ASSERT_TRUE(QFile::exists(m4a));
    QString why;
    const std::optional<QByteArray> pcm = media::PcmDecoder::decodeFile(m4a, &why);
    ASSERT_TRUE(pcm.has_value()) << why.toStdString();
    EXPECT_EQ(pcm->size() % 4, 0) << "whole stereo frames";
    EXPECT_GT(pcm->size(), 44100 * 4 / 2) << "at least half a second of speech";
    const std::optional<QByteArray> mp3 = media::Mp3Encoder::encode(*pcm);
    ASSERT_TRUE(mp3.has_value());
    const QString path = folder + QStringLiteral("/voice.mp3");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(*mp3);
    out.close();
    const vltest::ToolRun probe = vltest::runOutsideTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=format_name:stream=sample_rate,channels"), QStringLiteral("-of"),
            QStringLiteral("default=noprint_wrappers=1"), path });
    ASSERT_TRUE(probe.ok()) << probe.err.toStdString();
    EXPECT_TRUE(probe.out.contains(QStringLiteral("format_name=mp3"))) << probe.out.toStdString();
    EXPECT_TRUE(probe.out.contains(QStringLiteral("sample_rate=44100"))) << probe.out.toStdString();
    EXPECT_TRUE(probe.out.contains(QStringLiteral("channels=2"))) << probe.out.toStdString();
}

TEST(VoiceToMp3, ChunksFollowTheDataFromByte4096)
{
    struct Case
    {
        qsizetype bytes;
        QList<int> chunks;
        const char *why;
    };
    const Case cases[] = {
        { 4096 + 32768, { 32768, 0 }, "one full chunk, then the flush" },
        { 4096 + 32768 + 7, { 32768, 4, 0 }, "the last bytes that make no frame are left out" },
        { 4096 + 3, { 0 }, "less than a frame beyond the skipped bytes: the flush alone" },
        { 4096, { 0 }, "nothing beyond the skipped bytes" },
        { 10, { 0 }, "shorter than the skipped bytes: nothing is read" },
        { 4096 + 2 * 32768 + 8, { 32768, 32768, 8, 0 }, "chunks of at most 32,768 bytes" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(media::Mp3Encoder::chunks(c.bytes), c.chunks);
    }
    // Short data encodes to the flushed encoder alone, never reading outside it.
    for (const qsizetype size : { 0, 10, 4096, 4099 }) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(media::Mp3Encoder::encode(QByteArray(size, '\1')).has_value());
    }
}

// PCM of a tone a little longer than three chunks, as bytes.
QByteArray tone()
{
    QByteArray pcm(4096 + 3 * 32768 + 10, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        samples[i] = qint16(8000 * std::sin(double(i / 2) * 0.06));
    return pcm;
}

TEST(VoiceToMp3, SoundStreamedInPiecesGivesTheSameMp3)
{
    const QByteArray pcm = tone();
    const std::optional<QByteArray> whole = media::Mp3Encoder::encode(pcm);
    ASSERT_TRUE(whole.has_value());
    ASSERT_FALSE(whole->isEmpty());
    for (const qsizetype piece : { 1, 3, 4095, 32769, 100000 }) {
        SCOPED_TRACE(piece);
        media::Mp3Encoder encoder;
        for (qsizetype at = 0; at < pcm.size(); at += piece)
            ASSERT_TRUE(encoder.add(pcm.constData() + at, qMin(piece, pcm.size() - at)));
        EXPECT_EQ(encoder.finish(), whole);
    }

    // The decoder hands the same sound over in buffers, and says so when it is stopped.
    const QString folder = QString::fromStdString(vltest::makeTempDir("voice"));
    const QString m4a = spokenFixture(folder);
    const std::optional<QByteArray> decoded = media::PcmDecoder::decodeFile(m4a);
    ASSERT_TRUE(decoded.has_value());
    QByteArray joined;
    QString why;
    EXPECT_TRUE(media::PcmDecoder::decodeFile(
        m4a,
        [&](const char *data, qsizetype size) {
            EXPECT_LE(size, media::PcmDecoder::kOutputBufferBytes);
            joined.append(data, size);
            return true;
        },
        &why))
        << why.toStdString();
    EXPECT_EQ(joined, *decoded);
    EXPECT_FALSE(media::PcmDecoder::decodeFile(
        m4a, [](const char *, qsizetype) { return false; }, &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(VoiceToMp3, AFileThatIsNoSoundIsRefused)
{
    const QString folder = QString::fromStdString(vltest::makeTempDir("voice"));
    const QString path = folder + QStringLiteral("/0.caf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("this is no sound at all", 23));
    file.close();
    QString why;
    EXPECT_FALSE(media::PcmDecoder::decodeFile(path, &why).has_value());
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(media::PcmDecoder::decodeFile(folder + QStringLiteral("/missing.caf")).has_value());
}

} // namespace
