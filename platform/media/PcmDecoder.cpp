/*
 * Opens a sound file, decodes its best audio stream and passes the converted PCM to a callback,
 * buffer by buffer. Packets go from the demuxer to the decoder, the decoder's frames go through
 * the resampler into one reused output buffer, and the sink receives that buffer. At the end of
 * the file the decoder is emptied first and the resampler second, because the decoder's last
 * frames still have to pass through the resampler. The overload without a sink appends the buffers
 * to a byte array.
 */
#include "platform/media/PcmDecoder.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace media {

namespace {

struct FormatClose
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFree
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct ResampleFree
{
    void operator()(SwrContext *c) const { swr_free(&c); }
};
struct FrameFree
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool fail(QString *error, const char *why)
{
    if (error)
        *error = QString::fromLatin1(why);
    return false;
}

} // namespace

std::optional<QByteArray> PcmDecoder::decodeFile(const QString &path, QString *error)
{
    QByteArray pcm;
    const bool decoded = decodeFile(
        path,
        [&pcm](const char *data, qsizetype size) {
            pcm.append(data, size);
            return true;
        },
        error);
    if (!decoded)
        return std::nullopt;
    return pcm;
}

bool PcmDecoder::decodeFile(const QString &path, const Sink &sink, QString *error)
{
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return fail(error, "the file cannot be opened as sound");
    // Takes over the raw pointer only after a successful open, as a failed avformat_open_input()
    // leaves nothing to close.
    const std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return fail(error, "the file's streams cannot be read");
    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return fail(error, "no audio stream");
    const std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return fail(error, "the decoder cannot be set up");
    // The resampler needs a definite channel layout to convert from. A decoder that knows only its
    // channel count gets the default layout for it, and one without a count is taken as mono.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoder->ch_layout.nb_channels <= 0)
        av_channel_layout_default(
            &decoder->ch_layout, decoder->ch_layout.nb_channels > 0 ? decoder->ch_layout.nb_channels : 1);

    SwrContext *made = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_S16, kSampleRate, &decoder->ch_layout,
            decoder->sample_fmt, decoder->sample_rate, 0, nullptr)
            < 0
        || !made)
        return fail(error, "the converter cannot be set up");
    const std::unique_ptr<SwrContext, ResampleFree> resampler(made);
    if (swr_init(resampler.get()) < 0)
        return fail(error, "the converter cannot be set up");

    const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!frame || !packet)
        return fail(error, "out of memory");
    QByteArray out(kOutputBufferBytes, Qt::Uninitialized);
    // 32,768 bytes at 4 bytes per frame make room for 8,192 frames.
    const int outFrames = kOutputBufferBytes / kBytesPerFrame;
    bool stopped = false;

    // Converts what the decoder gave (or, with no frame, what the converter still holds).
    const auto convert = [&](const AVFrame *decoded) {
        const uint8_t **in = decoded ? const_cast<const uint8_t **>(decoded->extended_data) : nullptr;
        int inFrames = decoded ? decoded->nb_samples : 0;
        while (!stopped) {
            uint8_t *target = reinterpret_cast<uint8_t *>(out.data());
            const int produced = swr_convert(resampler.get(), &target, outFrames, in, inFrames);
            if (produced <= 0)
                return;
            // The sink gets a pointer into `out`, which the next round overwrites, so it must copy
            // what it wants to keep. 2,048 frames are handed over as 8,192 bytes.
            stopped = !sink(out.constData(), qsizetype(produced) * kBytesPerFrame);
            in = nullptr;
            inFrames = 0;
            // A full buffer may mean that more is waiting, so the loop asks again, with the input
            // cleared so that it is not fed twice. A shorter one ends the loop.
            if (produced < outFrames)
                return;
        }
    };
    const auto drain = [&] {
        // One packet can yield several frames or none, so frames are taken until the decoder has
        // no more; it is then ready for the next packet.
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (!stopped && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    if (!stopped) {
        // A null packet tells the decoder that the input has ended, which makes it release the
        // frames it held back.
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
        convert(nullptr);
    }
    return stopped ? fail(error, "the receiver of the sound stopped") : true;
}

} // namespace media
