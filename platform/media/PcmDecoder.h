#pragma once
// A voice comment's sound as 16-bit stereo PCM at 44,100 Hz (interleaved, little-endian), decoded
// by libavformat and libavcodec and converted by libswresample, streamed: one packet read and one
// output buffer of at least 32,768 bytes at a time, whatever the sound's length. Reads the
// recorder's AAC in MPEG-4 audio and the Core Audio files of carried-over comments.
// Failure: a file that cannot be opened, holds no audio stream or whose decoder cannot be set up
// answers nullopt with the reason in `error`; a broken packet inside a readable stream is skipped.
// Thread contract: pure; any thread.
#include <QByteArray>
#include <QString>

#include <optional>

namespace media {

class PcmDecoder
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = 4;
    static constexpr int kOutputBufferBytes = 32768;

    static std::optional<QByteArray> decodeFile(const QString &path, QString *error = nullptr);
};

} // namespace media
