// Which bytes count as a sound, by their first bytes alone.
#include "platform/media/AudioFormat.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

using media::AudioFormat;

TEST(AudioFormat, TellsTheSupportedSoundsBySignatureAndRefusesTheRest)
{
    struct Case
    {
        const char *why;
        QByteArray bytes;
        AudioFormat::Kind kind;
    };
    // Binary rows pass their length because the constructor would otherwise stop at the first zero
    // byte: the ID3 row would shrink from 10 bytes to 4. The ftyp and AVI rows split their literal
    // after the last escape, since the f or A that follows would be read as one more hex digit.
    // Each refused row with content stays close to a real signature or is another known format, so
    // a check that looks at too few bytes fails here.
    const Case cases[] = {
        { "a PCM WAV file", vltest::wavBytes(10), AudioFormat::Kind::Wav },
        { "an MP3 with an ID3 tag", QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10),
            AudioFormat::Kind::Mp3 },
        { "an MP3 starting with an MPEG-1 layer III frame", QByteArray("\xFF\xFB\x90\x64", 4),
            AudioFormat::Kind::Mp3 },
        { "AAC in MP4: an ftyp box first",
            QByteArray("\x00\x00\x00\x20"
                       "ftypM4A \x00\x00\x00\x00",
                16),
            AudioFormat::Kind::AacMp4 },
        { "a Core Audio file: caff, version 1", QByteArray("caff\x00\x01\x00\x00desc", 12),
            AudioFormat::Kind::Caf },
        { "caff of another version is not taken", QByteArray("caff\x00\x02\x00\x00desc", 12),
            AudioFormat::Kind::Unknown },
        { "a RIFF file of another form (AVI) is no WAV",
            QByteArray("RIFF\x10\x00\x00\x00"
                       "AVI LIST",
                16),
            AudioFormat::Kind::Unknown },
        { "an ADTS AAC stream (layer bits 0) is not taken", QByteArray("\xFF\xF1\x50\x80", 4),
            AudioFormat::Kind::Unknown },
        { "the reserved MPEG version is no frame", QByteArray("\xFF\xEB\x90\x64", 4),
            AudioFormat::Kind::Unknown },
        { "a PNG picture stored as audio", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16),
            AudioFormat::Kind::Unknown },
        { "a WAV cut before its form tag", QByteArray("RIFF\x10\x00\x00\x00", 8),
            AudioFormat::Kind::Unknown },
        { "nothing", QByteArray(), AudioFormat::Kind::Unknown },
    };
    for (const Case &c : cases) {
        // Adds the row's reason to a failure message. The check below does not end the test, so
        // one wrong row does not hide the others.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(AudioFormat::sniff(c.bytes), c.kind);
    }
}
