#pragma once
// 16-bit stereo PCM at 44,100 Hz as MP3 by LAME (constant bit rate, the library's defaults
// otherwise), the way card exports hand voice comments on: the first 4,096 bytes (1,024 frames) are
// left out, the rest is encoded in chunks of at most 32,768 bytes (8,192 frames), a chunk's last
// one to three bytes that make no whole frame are left out, and the encoder is flushed once the
// data is used up. Data of 4,096 bytes or less gives the flushed encoder alone; nothing is read
// outside the data.
// Failure: an encoder that cannot be set up or answers an error gives nullopt.
// Thread contract: pure; any thread.
#include <QByteArray>

#include <optional>

namespace media {

class Mp3Encoder
{
public:
    static constexpr int kSkippedBytes = 4096;
    static constexpr int kChunkBytes = 32768;
    static constexpr int kMp3BufferBytes = 8192;

    static std::optional<QByteArray> encode(const QByteArray &pcm);
    // How encode() goes through `bytes` of PCM: the byte counts of its chunks; 0 stands for the
    // flush that ends it.
    static QList<int> chunks(qsizetype bytes);
};

} // namespace media
