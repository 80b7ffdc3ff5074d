// The Qt Multimedia recorder against the silent input: a recording with a pause in it is an
// MPEG-4 audio file holding AAC at 22,050 Hz in one channel (read back with ffprobe), the level
// reads silence, and preparing again removes the earlier file first. A recording stopped before any
// sound arrived leaves no file, since a file without a single sample holds no audio track at all.
#include "platform/media/MediaSetup.h"
#include "platform/media/QtAudioRecorder.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

QJsonObject probe(const QString &path)
{
    QProcess p;
    p.start("ffprobe", { "-v", "error", "-print_format", "json", "-show_streams", "-show_format", path });
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

TEST(QtAudioRecorder, ARecordingIsAacInMpeg4At22050HzMono)
{
    media::MediaSetup::prepareProcess();
    ASSERT_TRUE(media::QtAudioRecorder::canEncodeAac()) << "no AAC encoder";
    QTemporaryDir dir;
    const QString path = dir.filePath("voice.m4a");
    media::QtAudioRecorder recorder;
    ASSERT_TRUE(recorder.prepare(path)) << qPrintable(recorder.errorString());
    ASSERT_TRUE(recorder.record()) << qPrintable(recorder.errorString());
    EXPECT_EQ(recorder.state(), media::AudioRecorder::State::Recording);
    ASSERT_TRUE(vltest::waitUntil([&] { return recorder.durationMs() >= 300; }, kWaitMs))
        << "nothing recorded";
    recorder.pause();
    EXPECT_EQ(recorder.state(), media::AudioRecorder::State::Paused);
    ASSERT_TRUE(recorder.record());
    ASSERT_TRUE(vltest::waitUntil([&] { return recorder.durationMs() >= 600; }, kWaitMs));
    EXPECT_FLOAT_EQ(recorder.inputLevel(), 0.0f) << "the input is silence";
    recorder.stop();
    EXPECT_EQ(recorder.state(), media::AudioRecorder::State::Stopped);

    const QJsonObject info = probe(path);
    const QJsonObject stream = info.value("streams").toArray().first().toObject();
    EXPECT_EQ(stream.value("codec_name").toString(), "aac");
    EXPECT_EQ(stream.value("sample_rate").toString(), "22050");
    EXPECT_EQ(stream.value("channels").toInt(), 1);
    EXPECT_TRUE(info.value("format").toObject().value("format_name").toString().contains("mp4"));
    EXPECT_GT(info.value("format").toObject().value("duration").toString().toDouble(), 0.4);

    ASSERT_TRUE(recorder.prepare(path));
    EXPECT_FALSE(QFile::exists(path)) << "an older recording is removed before recording";
}

TEST(QtAudioRecorder, ARecordingStoppedBeforeAnySoundArrivedLeavesNoFile)
{
    media::MediaSetup::prepareProcess();
    QTemporaryDir dir;
    const QString path = dir.filePath("voice.m4a");
    media::QtAudioRecorder recorder;
    ASSERT_TRUE(recorder.prepare(path)) << qPrintable(recorder.errorString());
    ASSERT_TRUE(recorder.record()) << qPrintable(recorder.errorString());
    recorder.stop();
    ASSERT_EQ(recorder.durationMs(), 0) << "the input delivered sound before the first event pass";
    EXPECT_FALSE(QFile::exists(path)) << "an empty recording is no file";
    EXPECT_FALSE(recorder.errorString().isEmpty());
}
