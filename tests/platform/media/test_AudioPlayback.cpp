// The playback states, as every backend shares them, on the fake backend and the manual clock:
// loading refuses what is not a sound, pause holds the position, the end and decoder errors stop,
// and a listener may start the next medium from its end event.
#include "platform/foundation/Clock.h"
#include "platform/media/FakeAudioPlayback.h"
#include "support/WavBytes.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using media::AudioPlayback;
using media::FakeAudioPlayback;
using State = AudioPlayback::State;
using Event = AudioPlayback::Event;

namespace {

// Time stands still here except when a test calls advance(), so positions can be compared exactly
// instead of within a tolerance.
class AudioPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()));
        playback.setListener([this](Event e) { events.push_back(e); });
    }
    // The clock is set through static calls and shared by the whole process, so a manual clock
    // left behind would freeze time for later tests.
    void TearDown() override { fnd::Clock::setSystem(); }

    // The fake asks this function for a medium's length, so wavBytes(1000) plays for 1000 ms of
    // manual time.
    FakeAudioPlayback playback { [](const QByteArray &bytes) { return vltest::wavDurationMs(bytes); } };
    std::vector<Event> events;
};

} // namespace

TEST_F(AudioPlaybackTest, AMediumThatIsNotASoundIsRefusedAndNothingPlays)
{
    // A good medium is loaded first so that the refused one can be seen to remove it. This load is
    // also the single one that backendLoads() counts.
    ASSERT_TRUE(playback.load(vltest::wavBytes(500)));
    EXPECT_FALSE(playback.load(QByteArray("<html>not a sound</html>")));
    EXPECT_EQ(playback.error(), AudioPlayback::Error::NotAudio);
    EXPECT_FALSE(playback.errorString().isEmpty());
    EXPECT_FALSE(playback.hasMedium()) << "the earlier medium is gone too";
    EXPECT_EQ(playback.backendLoads(), 1) << "refused before any decoder saw it";
    playback.play();
    // Gives a wrongly started playback or a queued event the chance to show itself before the
    // checks.
    fnd::Clock::advance(100);
    EXPECT_EQ(playback.state(), State::Stopped);
    EXPECT_TRUE(events.empty());
}

TEST_F(AudioPlaybackTest, PlaysPausesResumesAndEndsOnTheClock)
{
    ASSERT_TRUE(playback.load(vltest::wavBytes(1000)));
    playback.play();
    EXPECT_TRUE(events.empty()) << "no event from inside a call";
    fnd::Clock::advance(250);
    EXPECT_EQ(playback.durationMs(), 1000);
    EXPECT_EQ(playback.positionMs(), 250);

    playback.pause();
    // Five times the medium's length: if paused time counted, the end would have been reached.
    fnd::Clock::advance(5000);
    EXPECT_EQ(playback.state(), State::Paused);
    EXPECT_EQ(playback.positionMs(), 250) << "a pause holds the position";

    playback.resume();
    fnd::Clock::advance(500);
    EXPECT_EQ(playback.positionMs(), 750);
    // 250 before the pause, 500 after it and these 250 add up to the full 1000 ms.
    fnd::Clock::advance(250);
    EXPECT_EQ(playback.state(), State::Stopped);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), Event::EndOfItem);
    EXPECT_EQ(std::count(events.begin(), events.end(), Event::DurationKnown), 1);

    events.clear();
    playback.play();
    fnd::Clock::advance(100);
    EXPECT_EQ(playback.positionMs(), 100) << "after the end, play starts again from the beginning";
    playback.stop();
    EXPECT_EQ(playback.positionMs(), 0);
    // Twice the medium's length, so an end still scheduled from before stop() would arrive now.
    fnd::Clock::advance(2000);
    EXPECT_EQ(std::count(events.begin(), events.end(), Event::EndOfItem), 0) << "a stopped medium never ends";
}

TEST_F(AudioPlaybackTest, AListenerStartsTheNextMediumFromTheEndEvent)
{
    const QByteArray first = vltest::wavBytes(200), second = vltest::wavBytes(300);
    int ends = 0;
    playback.setListener([&](Event e) {
        // Only the first end loads another medium; without the count, the second sound would start
        // itself again at each end. Other events leave the count alone because the left side is
        // tested first.
        if (e == Event::EndOfItem && ++ends == 1) {
            ASSERT_TRUE(playback.load(second));
            playback.play();
        }
    });
    ASSERT_TRUE(playback.load(first));
    playback.play();
    // The first end arrives during this call and the listener starts the second medium inside it,
    // so the state is already Playing on return.
    fnd::Clock::advance(200);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(playback.state(), State::Playing);
    fnd::Clock::advance(100);
    EXPECT_EQ(playback.durationMs(), 300) << "the second medium's own duration";
    // With the 100 ms before, this makes 400 ms and so passes the second medium's end at 300.
    fnd::Clock::advance(300);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(playback.state(), State::Stopped);
}

TEST_F(AudioPlaybackTest, AnUndecodableMediumIsReportedOnceAndStops)
{
    // A length of -1 plays the part of a decoder that fails. The bytes still carry a WAV
    // signature, so load() accepts them and the failure shows only after play().
    FakeAudioPlayback broken([](const QByteArray &) { return qint64(-1); });
    std::vector<Event> seen;
    broken.setListener([&](Event e) { seen.push_back(e); });
    ASSERT_TRUE(broken.load(vltest::wavBytes(100)));
    broken.play();
    fnd::Clock::advance(50);
    // A second step, to catch an error that is reported again as time goes on.
    fnd::Clock::advance(50);
    EXPECT_EQ(seen, std::vector<Event> { Event::Error });
    EXPECT_EQ(broken.error(), AudioPlayback::Error::Unplayable);
    EXPECT_EQ(broken.state(), State::Stopped);
    broken.play();
    EXPECT_EQ(broken.state(), State::Stopped) << "refused until a new load";
}
