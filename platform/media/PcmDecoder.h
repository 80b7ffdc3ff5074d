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

#include <functional>
#include <optional>

namespace media {

class PcmDecoder
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = 4;
    static constexpr int kOutputBufferBytes = 32768;

    // Receives the PCM one converted output buffer (at most kOutputBufferBytes) at a time; answers
    // false to stop the decoding.
    using Sink = std::function<bool(const char *data, qsizetype size)>;

    // The whole sound in memory.
    static std::optional<QByteArray> decodeFile(const QString &path, QString *error = nullptr);
    // The sound handed to `sink` as it is decoded, so that a long one is never held whole; false
    // as decodeFile fails, and when the sink stopped it.
    static bool decodeFile(const QString &path, const Sink &sink, QString *error = nullptr);
};

} // namespace media
