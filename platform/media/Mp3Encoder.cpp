/*
 * Gathers PCM pieces into fixed-size chunks, feeds each full chunk to LAME and appends what comes
 * back to one growing byte array. add() drops the leading bytes and fills the chunk buffer,
 * finish() encodes the remainder and flushes, and encode() runs both over a single array. They
 * share `Parts`, whose `ok` becomes true only when LAME was set up and, once false, stops further
 * encoding.
 */
#include "platform/media/Mp3Encoder.h"

#include <QList>

#include <cstring>

#include <lame/lame.h>

#include <memory>

namespace media {

namespace {

struct LameClose
{
    void operator()(lame_global_flags *l) const { lame_close(l); }
};

} // namespace

// 40,000 bytes give 32,768, 3,136 and 0; 4,099 bytes leave 3 after the skipped part, less than a
// frame, and give 0 alone.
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

struct Mp3Encoder::Parts
{
    std::unique_ptr<lame_global_flags, LameClose> lame;
    bool ok = false;
    qsizetype skip = kSkippedBytes; // bytes still to pass over
    int pending = 0; // bytes of the next chunk in `samples`
    short samples[kChunkBytes / 2];
    unsigned char buffer[kMp3BufferBytes];
    QByteArray mp3;
};

Mp3Encoder::Mp3Encoder()
    : d(std::make_unique<Parts>())
{
    d->lame.reset(lame_init());
    if (!d->lame)
        return;
    lame_set_in_samplerate(d->lame.get(), 44100);
    lame_set_VBR(d->lame.get(), vbr_off);
    d->ok = lame_init_params(d->lame.get()) >= 0;
}

Mp3Encoder::~Mp3Encoder() = default;

bool Mp3Encoder::encodeChunk(int bytes)
{
    // LAME counts samples per channel, so 32,768 bytes are passed as 8,192.
    const int written = bytes == 0
        ? lame_encode_flush(d->lame.get(), d->buffer, kMp3BufferBytes)
        : lame_encode_buffer_interleaved(d->lame.get(), d->samples, bytes / 4, d->buffer, kMp3BufferBytes);
    if (written < 0)
        return d->ok = false;
    d->mp3.append(reinterpret_cast<const char *>(d->buffer), written);
    return true;
}

bool Mp3Encoder::add(const char *data, qsizetype size)
{
    // The skipped part may span several pieces: two of 3,000 bytes lose 3,000 and 1,096.
    const qsizetype skipped = qMin(size, d->skip);
    d->skip -= skipped;
    data += skipped;
    size -= skipped;
    while (d->ok && size > 0) {
        const int take = int(qMin<qsizetype>(size, kChunkBytes - d->pending));
        memcpy(reinterpret_cast<char *>(d->samples) + d->pending, data, size_t(take));
        d->pending += take;
        data += take;
        size -= take;
        if (d->pending == kChunkBytes) {
            d->pending = 0;
            encodeChunk(kChunkBytes);
        }
    }
    return d->ok;
}

std::optional<QByteArray> Mp3Encoder::finish()
{
    // The last chunk without the bytes that make no whole frame, then the flush.
    const int last = d->pending / 4 * 4;
    d->pending = 0;
    if (d->ok && last >= 4)
        encodeChunk(last);
    if (!d->ok || !encodeChunk(0))
        return std::nullopt;
    // Makes a later add() or finish() fail instead of reaching the flushed encoder.
    d->ok = false;
    return std::move(d->mp3);
}

std::optional<QByteArray> Mp3Encoder::encode(const QByteArray &pcm)
{
    Mp3Encoder encoder;
    encoder.add(pcm.constData(), pcm.size());
    return encoder.finish();
}

} // namespace media
