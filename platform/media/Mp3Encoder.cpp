#include "platform/media/Mp3Encoder.h"

#include <QList>

#include <lame/lame.h>

#include <memory>

namespace media {

namespace {

struct LameClose
{
    void operator()(lame_global_flags *l) const { lame_close(l); }
};

} // namespace

QList<int> Mp3Encoder::chunks(qsizetype bytes)
{
    QList<int> out;
    qsizetype at = kSkippedBytes;
    for (;;) {
        const qsizetype left = bytes > at ? bytes - at : 0;
        const int chunk = int(qMin<qsizetype>(left, kChunkBytes)) / 4 * 4;
        if (chunk < 4) {
            out << 0;
            return out;
        }
        out << chunk;
        // The bytes that make no whole frame are passed over with the chunk they end.
        at += qMin<qsizetype>(left, kChunkBytes);
    }
}

std::optional<QByteArray> Mp3Encoder::encode(const QByteArray &pcm)
{
    const std::unique_ptr<lame_global_flags, LameClose> lame(lame_init());
    if (!lame)
        return std::nullopt;
    lame_set_in_samplerate(lame.get(), 44100);
    lame_set_VBR(lame.get(), vbr_off);
    if (lame_init_params(lame.get()) < 0)
        return std::nullopt;
    QByteArray mp3;
    unsigned char buffer[kMp3BufferBytes];
    short samples[kChunkBytes / 2];
    qsizetype at = kSkippedBytes;
    for (const int chunk : chunks(pcm.size())) {
        int written = 0;
        if (chunk == 0) {
            written = lame_encode_flush(lame.get(), buffer, kMp3BufferBytes);
        } else {
            memcpy(samples, pcm.constData() + at, size_t(chunk));
            at += qMin<qsizetype>(pcm.size() - at, kChunkBytes);
            written = lame_encode_buffer_interleaved(lame.get(), samples, chunk / 4, buffer, kMp3BufferBytes);
        }
        if (written < 0)
            return std::nullopt;
        mp3.append(reinterpret_cast<const char *>(buffer), written);
    }
    return mp3;
}

} // namespace media
