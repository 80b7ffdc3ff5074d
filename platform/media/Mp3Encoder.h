#pragma once
// 16-bit stereo PCM at 44,100 Hz as MP3 by LAME (constant bit rate, the library's defaults
// otherwise), the way card exports hand voice comments on: the first 4,096 bytes (1,024 frames) are
// left out, the rest is encoded in chunks of at most 32,768 bytes (8,192 frames), a chunk's last
// one to three bytes that make no whole frame are left out, and the encoder is flushed once the
// data is used up. Data of 4,096 bytes or less gives the flushed encoder alone; nothing is read
// outside the data.
// The data may also come in pieces of any size as it is decoded (add, then finish): the MP3 is
// the same as encode() gives for the pieces joined, and only one chunk is held at a time.
// Failure: an encoder that cannot be set up or answers an error gives nullopt.
// Thread contract: encode() is pure, any thread; one encoder is used by one thread at a time.
#include <QByteArray>

#include <memory>
#include <optional>

namespace media {

class Mp3Encoder
{
public:
    static constexpr int kSkippedBytes = 4096;
    static constexpr int kChunkBytes = 32768;
    static constexpr int kMp3BufferBytes = 8192;

    static std::optional<QByteArray> encode(const QByteArray &pcm);

    Mp3Encoder();
    ~Mp3Encoder();
    Mp3Encoder(const Mp3Encoder &) = delete;
    Mp3Encoder &operator=(const Mp3Encoder &) = delete;
    // The next piece of the data; false once the encoder failed (the rest is then ignored).
    bool add(const char *data, qsizetype size);
    // Encodes what is left, flushes and answers the MP3; the encoder is then used up.
    std::optional<QByteArray> finish();

    // How encode() goes through `bytes` of PCM: the byte counts of its chunks; 0 stands for the
    // flush that ends it.
    static QList<int> chunks(qsizetype bytes);

private:
    bool encodeChunk(int bytes);

    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace media
