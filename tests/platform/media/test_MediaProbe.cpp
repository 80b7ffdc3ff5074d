// A medium's duration read at once from its bytes: sounds of known lengths made in the test (a
// WAV, and a Core Audio file as other devices record), and the bytes that are no sound.
#include "platform/media/AudioFormat.h"
#include "platform/media/MediaProbe.h"
#include "support/CafBytes.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaProbe, SoundsAnswerTheirLengthAndEverythingElseZero)
{
    struct Case
    {
        const char *why;
        QByteArray bytes;
        qint64 ms;
    };
    const Case cases[] = {
        { "a WAV of 0.2 s", vltest::wavBytes(200), 200 },
        { "a WAV of 1.5 s", vltest::wavBytes(1500), 1500 },
        { "a Core Audio file of 0.7 s", vltest::cafBytes(700), 700 },
        { "nothing", QByteArray(), 0 },
        { "a picture", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16), 0 },
        { "text", QByteArray("just some words, no sound at all"), 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(media::MediaProbe::durationMs(c.bytes), c.ms, 50);
        if (c.ms == 0) {
            EXPECT_EQ(media::MediaProbe::durationMs(c.bytes), 0);
        }
    }
}

TEST(MediaProbe, ACoreAudioFileIsASoundToPlaybackAndGoesOverIntoAQuickTimeFileWhole)
{
    const QByteArray carried = media::MediaProbe::remuxToQuickTime(vltest::cafBytes(700));
    ASSERT_FALSE(carried.isEmpty());
    EXPECT_EQ(carried.mid(4, 4), "ftyp") << "a QuickTime file";
    EXPECT_NEAR(media::MediaProbe::durationMs(carried), 700, 50) << "every sample carried over";
    EXPECT_TRUE(media::MediaProbe::remuxToQuickTime("no sound").isEmpty());
    EXPECT_EQ(media::AudioFormat::sniff(vltest::cafBytes(100)), media::AudioFormat::Kind::Caf);
    EXPECT_EQ(media::AudioFormat::suffix(media::AudioFormat::Kind::Caf), "caf");
}

} // namespace
