// The sound input every recording test runs against: the private sound server's default source
// (the monitor of a sink that plays into nothing) is the machine's default input, and reading it
// gives samples, all silent. A machine where this fails cannot run the recording tests at all.
#include "platform/media/MediaSetup.h"
#include "support/WaitUntil.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

} // namespace

TEST(SilentInput, TheDefaultInputGivesSilentSamples)
{
    media::MediaSetup::prepareProcess();
    // The device list comes from the sound server a moment after the first question.
    QAudioDevice input;
    ASSERT_TRUE(vltest::waitUntil(
        [&] {
            input = QMediaDevices::defaultAudioInput();
            return !input.isNull();
        },
        kWaitMs))
        << "no sound input: is the test running under with-own-pulse.sh?";

    QAudioFormat format;
    format.setSampleRate(22050);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(input, format);
    QIODevice *io = source.start();
    ASSERT_NE(io, nullptr);
    QByteArray samples;
    ASSERT_TRUE(vltest::waitUntil(
        [&] {
            samples += io->readAll();
            return samples.size() >= 4096;
        },
        kWaitMs))
        << "the input gave " << samples.size() << " bytes";
    source.stop();
    const auto *values = reinterpret_cast<const qint16 *>(samples.constData());
    for (qsizetype i = 0; i < samples.size() / 2; ++i)
        ASSERT_EQ(values[i], 0) << "sample " << i;
}
