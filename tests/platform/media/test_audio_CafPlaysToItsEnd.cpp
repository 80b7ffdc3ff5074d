// A Core Audio file, the format recordings from other devices arrive in, played through the real
// Qt Multimedia backend from its first sample to its end, into the private sound server's sink
// that plays into nothing.
#include "platform/media/MediaPlayerPlayback.h"
#include "platform/media/MediaSetup.h"
#include "support/CafBytes.h"
#include "support/WaitUntil.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using media::AudioPlayback;
using Event = AudioPlayback::Event;

TEST(CafPlayback, AShortCoreAudioFilePlaysToItsEnd)
{
    media::MediaSetup::prepareProcess();
    ASSERT_TRUE(vltest::waitUntil([] { return !QMediaDevices::defaultAudioOutput().isNull(); }, 20000))
        << "no sound output: is the test running under with-own-pulse.sh?";
    std::vector<Event> events;
    auto saw = [&](Event e) { return std::find(events.begin(), events.end(), e) != events.end(); };
    media::MediaPlayerPlayback playback;
    playback.setListener([&](Event e) { events.push_back(e); });
    ASSERT_TRUE(playback.load(vltest::cafBytes(400)));
    playback.play();
    ASSERT_TRUE(vltest::waitUntil([&] { return saw(Event::EndOfItem) || saw(Event::Error); }, 20000))
        << "neither an end nor an error";
    EXPECT_FALSE(saw(Event::Error)) << qPrintable(playback.errorString());
    EXPECT_TRUE(saw(Event::EndOfItem));
    EXPECT_NEAR(playback.durationMs(), 400, 50);
    EXPECT_EQ(playback.state(), AudioPlayback::State::Stopped);
}
