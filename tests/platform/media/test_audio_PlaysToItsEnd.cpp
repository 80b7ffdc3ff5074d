// Short sounds played through the real Qt Multimedia backend from their first sample to their end,
// into the private sound server's sink that plays into nothing: a WAV, and a Core Audio file, the
// format recordings from other devices arrive in.
#include "platform/media/MediaPlayerPlayback.h"
#include "platform/media/MediaSetup.h"
#include "support/CafBytes.h"
#include "support/WaitUntil.h"
#include "support/WavBytes.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

using media::AudioPlayback;
using Event = AudioPlayback::Event;

namespace {

struct Sound
{
    const char *name;
    QByteArray (*make)(int ms);
    int ms;
};

// Names the sound in the test's listing instead of its bytes.
void PrintTo(const Sound &sound, std::ostream *os)
{
    *os << sound.name;
}

class PlaysToItsEnd : public ::testing::TestWithParam<Sound>
{
};

} // namespace

TEST_P(PlaysToItsEnd, FromTheFirstSampleToTheEndWithoutError)
{
    const Sound sound = GetParam();
    media::MediaSetup::prepareProcess();
    ASSERT_TRUE(vltest::waitUntil([] { return !QMediaDevices::defaultAudioOutput().isNull(); }, 20000))
        << "no sound output: is the test running under with-own-pulse.sh?";
    std::vector<Event> events;
    auto saw = [&](Event e) { return std::find(events.begin(), events.end(), e) != events.end(); };
    media::MediaPlayerPlayback playback;
    playback.setListener([&](Event e) { events.push_back(e); });
    ASSERT_TRUE(playback.load(sound.make(sound.ms)));
    playback.play();
    ASSERT_TRUE(vltest::waitUntil([&] { return saw(Event::EndOfItem) || saw(Event::Error); }, 20000))
        << "neither an end nor an error";
    EXPECT_FALSE(saw(Event::Error)) << qPrintable(playback.errorString());
    EXPECT_TRUE(saw(Event::EndOfItem));
    EXPECT_NEAR(playback.durationMs(), sound.ms, 50);
    EXPECT_EQ(playback.state(), AudioPlayback::State::Stopped);
}

INSTANTIATE_TEST_SUITE_P(Sounds, PlaysToItsEnd,
    ::testing::Values(Sound { "Wav", [](int ms) { return vltest::wavBytes(ms); }, 300 },
        Sound { "Caf", [](int ms) { return vltest::cafBytes(ms); }, 400 }),
    [](const ::testing::TestParamInfo<Sound> &info) { return std::string(info.param.name); });
