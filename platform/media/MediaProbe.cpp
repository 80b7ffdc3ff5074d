/*
 * Hands an in-memory byte array to libavformat through two callbacks, then uses the opened
 * container either to work out a duration or to copy its audio packets into a MOV container. Both
 * entry points start alike: a MemoryReader over the caller's array, a Probe that owns the library
 * objects, then openAudio(), which fills the Probe and picks the stream. libavformat keeps the
 * reader's address for later reads and seeks, so the reader is declared before the Probe and
 * outlives it.
 */
#include "platform/media/MediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>

namespace media {

namespace {

constexpr int kBufferSize = 4096;

// The reading position over the caller's bytes.
struct MemoryReader
{
    const QByteArray *bytes = nullptr;
    qint64 position = 0;
};

// Copies at most `size` bytes and moves the position on. With 4,196 bytes and the position at
// 4,096, a request for 4,096 gets 100 and the next one gets AVERROR_EOF, the code by which
// libavformat learns of the end.
int readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *reader = static_cast<MemoryReader *>(opaque);
    const qint64 left = reader->bytes->size() - reader->position;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = int(std::min<qint64>(left, size));
    std::memcpy(buffer, reader->bytes->constData() + reader->position, size_t(n));
    reader->position += n;
    return n;
}

int64_t seekTo(void *opaque, int64_t offset, int whence)
{
    auto *reader = static_cast<MemoryReader *>(opaque);
    const qint64 size = reader->bytes->size();
    qint64 target = 0;
    // AVSEEK_FORCE is a flag that may be added to `whence`, so it is masked out before the
    // comparison. AVSEEK_SIZE only asks for the length and leaves the position alone.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = reader->position + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        return -1;
    }
    // A target equal to `size` is allowed: the next read then reports the end. A refused seek
    // keeps the old position.
    if (target < 0 || target > size)
        return -1;
    reader->position = target;
    return target;
}

// Owns what one probe allocates, so every return path frees it.
struct Probe
{
    AVFormatContext *format = nullptr;
    AVIOContext *io = nullptr;
    AVFormatContext *output = nullptr;
    AVPacket *packet = nullptr;
    ~Probe()
    {
        if (packet)
            av_packet_free(&packet);
        if (output) {
            // The dynamic buffer is not freed with the output context. remuxToQuickTime() sets
            // `pb` to null once it has taken the buffer, so it is not closed twice.
            if (output->pb) {
                uint8_t *rest = nullptr;
                avio_close_dyn_buf(output->pb, &rest);
                av_free(rest);
            }
            avformat_free_context(output);
        }
        // avformat_close_input() frees the context and leaves our custom I/O to us.
        if (format)
            avformat_close_input(&format);
        if (io) {
            // libavformat may have replaced the buffer given to avio_alloc_context(), so the
            // current one is taken from the context.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

// Opens `reader`'s bytes in `probe` and answers the index of the best audio stream (-1: none).
int openAudio(Probe &probe, MemoryReader &reader)
{
    if (reader.bytes->isEmpty())
        return -1;
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
    if (!buffer)
        return -1;
    probe.io = avio_alloc_context(buffer, kBufferSize, 0, &reader, readPacket, nullptr, seekTo);
    // Until the I/O context exists nothing else owns the buffer, so this path frees it by hand;
    // afterwards ~Probe() does.
    if (!probe.io) {
        av_free(buffer);
        return -1;
    }
    probe.format = avformat_alloc_context();
    if (!probe.format)
        return -1;
    probe.format->pb = probe.io;
    probe.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&probe.format, nullptr, nullptr, nullptr) < 0) {
        probe.format = nullptr; // freed by the failed open
        return -1;
    }
    if (avformat_find_stream_info(probe.format, nullptr) < 0)
        return -1;
    return av_find_best_stream(probe.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
}

} // namespace

qint64 MediaProbe::durationMs(const QByteArray &bytes)
{
    MemoryReader reader { &bytes, 0 };
    Probe probe;
    const int index = openAudio(probe, reader);
    if (index < 0)
        return 0;
    const AVStream *stream = probe.format->streams[index];
    // The stream's own duration comes first, in its time base: 88,200 units of 1/44,100 s give
    // 2,000 ms. Otherwise the container's duration serves, in units of 1/AV_TIME_BASE s.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AVRational { 1, 1000 });
    if (probe.format->duration != AV_NOPTS_VALUE && probe.format->duration > 0)
        return av_rescale(probe.format->duration, 1000, AV_TIME_BASE);
    return 0;
}

QByteArray MediaProbe::remuxToQuickTime(const QByteArray &bytes)
{
    MemoryReader reader { &bytes, 0 };
    Probe probe;
    const int index = openAudio(probe, reader);
    if (index < 0)
        return {};
    if (avformat_alloc_output_context2(&probe.output, nullptr, "mov", nullptr) < 0 || !probe.output)
        return {};
    AVStream *out = avformat_new_stream(probe.output, nullptr);
    if (!out || avcodec_parameters_copy(out->codecpar, probe.format->streams[index]->codecpar) < 0)
        return {};
    // A codec tag from the source container may not be valid in MOV; 0 lets the muxer choose its
    // own.
    out->codecpar->codec_tag = 0;
    out->time_base = probe.format->streams[index]->time_base;
    if (avio_open_dyn_buf(&probe.output->pb) < 0)
        return {};
    if (avformat_write_header(probe.output, nullptr) < 0)
        return {};
    probe.packet = av_packet_alloc();
    if (!probe.packet)
        return {};
    const AVRational inBase = probe.format->streams[index]->time_base;
    while (av_read_frame(probe.format, probe.packet) >= 0) {
        if (probe.packet->stream_index == index) {
            probe.packet->stream_index = 0;
            // avformat_write_header() may change the output stream's time base, so the timestamps
            // are converted to the value it holds now, not to the one set above.
            av_packet_rescale_ts(probe.packet, inBase, out->time_base);
            probe.packet->pos = -1;
            if (av_interleaved_write_frame(probe.output, probe.packet) < 0) {
                av_packet_unref(probe.packet);
                return {};
            }
        }
        av_packet_unref(probe.packet);
    }
    if (av_write_trailer(probe.output) < 0)
        return {};
    uint8_t *data = nullptr;
    // Only after the trailer is the file complete. Closing hands over the bytes, which are copied
    // into the result and then freed.
    const int size = avio_close_dyn_buf(probe.output->pb, &data);
    probe.output->pb = nullptr;
    QByteArray result(reinterpret_cast<const char *>(data), size);
    av_free(data);
    return result;
}

} // namespace media
