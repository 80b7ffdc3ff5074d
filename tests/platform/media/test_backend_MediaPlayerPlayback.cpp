// The Qt Multimedia backend over real bytes: a WAV made here loads and reports its duration, and
// so does an MP3 made with LAME; bytes that only look like a sound fail with an error instead of a
// crash, and a text file is refused at once. Playing to the end needs a sound output and runs
// against the private sound server (test_audio_PlaysToItsEnd.cpp).
#include "platform/media/MediaPlayerPlayback.h"
#include "platform/media/MediaSetup.h"
#include "support/CafBytes.h"
#include "support/Mp3Bytes.h"
#include "support/WaitUntil.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

using media::AudioPlayback;
using Event = AudioPlayback::Event;

namespace {

constexpr int kWaitMs = 20000;

class MediaPlayerPlaybackTest : public ::testing::Test
{
protected:
    // The backend is read when Qt Multimedia makes its first player: set it as main() does.
    static void SetUpTestSuite() { media::MediaSetup::prepareProcess(); }

    void SetUp() override
    {
        playback = std::make_unique<media::MediaPlayerPlayback>();
        playback->setListener([this](Event e) { events.push_back(e); });
    }
    bool saw(Event e) const { return std::find(events.begin(), events.end(), e) != events.end(); }

    std::unique_ptr<media::MediaPlayerPlayback> playback;
    std::vector<Event> events;
};

} // namespace

TEST_F(MediaPlayerPlaybackTest, AWavMadeHereLoadsAndReportsItsDuration)
{
    ASSERT_TRUE(playback->load(vltest::wavBytes(1500)));
    ASSERT_TRUE(vltest::waitUntil([&] { return saw(Event::DurationKnown) || saw(Event::Error); }, kWaitMs))
        << "no answer from the backend";
    ASSERT_FALSE(saw(Event::Error)) << qPrintable(playback->errorString());
    EXPECT_NEAR(playback->durationMs(), 1500, 20);
    EXPECT_EQ(playback->state(), AudioPlayback::State::Stopped) << "loading does not start playing";
}

TEST_F(MediaPlayerPlaybackTest, ACoreAudioFileMadeHereLoadsAndReportsItsDuration)
{
    ASSERT_TRUE(playback->load(vltest::cafBytes(700)));
    ASSERT_TRUE(vltest::waitUntil([&] { return saw(Event::DurationKnown) || saw(Event::Error); }, kWaitMs))
        << "no answer from the backend";
    ASSERT_FALSE(saw(Event::Error)) << qPrintable(playback->errorString());
    EXPECT_NEAR(playback->durationMs(), 700, 50);
}

TEST_F(MediaPlayerPlaybackTest, BytesThatOnlyLookLikeASoundFailWithAnError)
{
    QByteArray fake = vltest::wavBytes(10).left(12);
    fake.append(QByteArray(4000, '\x7f'));
    ASSERT_TRUE(playback->load(fake)) << "the signature passes";
    playback->play();
    ASSERT_TRUE(vltest::waitUntil([&] { return saw(Event::Error); }, kWaitMs));
    EXPECT_EQ(playback->error(), AudioPlayback::Error::Unplayable);
    EXPECT_EQ(playback->state(), AudioPlayback::State::Stopped);
    EXPECT_FALSE(saw(Event::EndOfItem));

    events.clear();
    ASSERT_TRUE(playback->load(vltest::wavBytes(500))) << "the same playback takes a good medium after";
    ASSERT_TRUE(vltest::waitUntil([&] { return saw(Event::DurationKnown) || saw(Event::Error); }, kWaitMs));
    EXPECT_FALSE(saw(Event::Error)) << qPrintable(playback->errorString());
}

TEST_F(MediaPlayerPlaybackTest, AnMp3MadeWithLameLoadsAndReportsItsDuration)
{
    ASSERT_TRUE(playback->load(vltest::mp3Bytes(1500)));
    EXPECT_EQ(playback->format(), media::AudioFormat::Kind::Mp3);
    ASSERT_TRUE(vltest::waitUntil([&] { return saw(Event::DurationKnown) || saw(Event::Error); }, kWaitMs))
        << "no answer from the backend";
    ASSERT_FALSE(saw(Event::Error)) << qPrintable(playback->errorString());
    // The encoder pads the last frame and adds its own start delay: a few frames at most.
    EXPECT_NEAR(playback->durationMs(), 1500, 100);
}

TEST_F(MediaPlayerPlaybackTest, ATextFileIsRefusedWithAMessageBeforeItReachesTheBackend)
{
    EXPECT_FALSE(playback->load("attached bytes\n"));
    EXPECT_EQ(playback->error(), AudioPlayback::Error::NotAudio);
    EXPECT_FALSE(playback->errorString().isEmpty());
    EXPECT_FALSE(playback->hasMedium());
    playback->play();
    EXPECT_EQ(playback->state(), AudioPlayback::State::Stopped);
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty()) << "the backend never saw it";
}
