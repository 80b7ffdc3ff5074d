/*
 * Encodes interleaved 16-bit PCM to AAC and writes it into an MPEG-4 audio file with FFmpeg. The
 * calls go open(), then write() as often as needed, then finish(), which flushes the encoder and
 * completes the file. write() collects bytes in `pending` and encodes each time a whole frame is
 * there; the remainder waits for the next call or for finish(). An error is stored for
 * errorString() and clears the open flag, after which write() and finish() return false until a
 * new open() succeeds.
 */
#include "platform/media/AacFileWriter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace media {

struct AacFileWriter::Parts
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    QByteArray pending; // samples not yet a whole frame
    qint64 pts = 0;
    qint64 written = 0;
    int channels = 1;
    bool open = false;
    QString error;

    // Returns false so callers can write `return fail(...)`. A negative code adds FFmpeg's own
    // text to the message; the default 0 leaves the message alone. The FFmpeg objects stay
    // allocated until release().
    bool fail(const QString &what, int code = 0)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        if (code < 0)
            av_strerror(code, text, sizeof text);
        error = code < 0 ? QStringLiteral("%1: %2").arg(what, QString::fromUtf8(text)) : what;
        open = false;
        return false;
    }

    // Sends one frame (null: drain) and writes what the encoder gives back.
    bool encode(AVFrame *input)
    {
        int rc = avcodec_send_frame(codec, input);
        if (rc < 0)
            return fail(QStringLiteral("AAC encoding failed"), rc);
        // One frame sent may yield no packet or several, so packets are read until the encoder has
        // none left. The muxer takes over the data of each packet written, which leaves `packet`
        // free for reuse.
        while ((rc = avcodec_receive_packet(codec, packet)) >= 0) {
            // The encoder counts time in samples, but the muxer may have picked another time base
            // for the stream when it wrote the header.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0)
                return fail(QStringLiteral("writing the recording failed"), rc);
        }
        // EAGAIN means that the encoder wants more input and EOF that it is fully drained; both
        // are normal ends of the loop.
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? true
                                                          : fail(QStringLiteral("AAC encoding failed"), rc);
    }

    // Encodes `count` samples per channel from the front of `pending` (zero-padded when short).
    bool encodeFrame(int count)
    {
        // The encoder may still hold a reference to the buffer of the previous frame, so this
        // makes sure the samples are not overwritten under it.
        if (av_frame_make_writable(frame) < 0)
            return fail(QStringLiteral("no memory for a frame"));
        frame->nb_samples = count;
        const auto *samples = reinterpret_cast<const qint16 *>(pending.constData());
        for (int c = 0; c < channels; ++c) {
            auto *out = reinterpret_cast<float *>(frame->data[c]);
            // Splits the interleaved samples into one float plane per channel. In stereo, sample i
            // of channel 1 is at i * 2 + 1. Dividing by 32768 maps -32768 to -1.0 and 16384 to
            // 0.5.
            for (int i = 0; i < count; ++i)
                out[i] = float(samples[i * channels + c]) / 32768.0f;
        }
        frame->pts = pts;
        pts += count;
        // Must follow the loop, because `samples` points into this buffer. Each sample takes two
        // bytes per channel.
        pending.remove(0, qsizetype(count) * channels * 2);
        return encode(frame);
    }

    // Can be called repeatedly: the FFmpeg calls accept null, and the pointers to what was freed
    // are reset. The file is closed first, while `format` still holds its handle; the stream
    // belongs to `format` and is freed with it.
    void release()
    {
        if (format && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

AacFileWriter::AacFileWriter()
    : d(std::make_unique<Parts>())
{
}

AacFileWriter::~AacFileWriter()
{
    d->release();
}

bool AacFileWriter::encoderAvailable()
{
    return avcodec_find_encoder(AV_CODEC_ID_AAC) != nullptr;
}

bool AacFileWriter::open(const QString &path, int sampleRate, int channels, int bitRate)
{
    // Drops whatever an earlier recording left, so one writer can be opened again.
    d->release();
    d->pending.clear();
    d->pts = 0;
    d->written = 0;
    d->channels = channels;
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder)
        return d->fail(QStringLiteral("no AAC encoder"));
    const QByteArray file = QFile::encodeName(path);
    int rc = avformat_alloc_output_context2(&d->format, nullptr, "ipod", file.constData());
    if (rc < 0 || !d->format)
        return d->fail(QStringLiteral("no MPEG-4 audio writer"), rc);
    d->stream = avformat_new_stream(d->format, nullptr);
    d->codec = avcodec_alloc_context3(encoder);
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (!d->stream || !d->codec || !d->frame || !d->packet)
        return d->fail(QStringLiteral("no memory for the encoder"));
    d->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    d->codec->sample_rate = sampleRate;
    d->codec->bit_rate = bitRate;
    av_channel_layout_default(&d->codec->ch_layout, channels);
    d->codec->time_base = AVRational { 1, sampleRate };
    // Such formats keep the codec setup in the file header, and the encoder must know this before
    // it is opened.
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        d->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(d->codec, encoder, nullptr)) < 0)
        return d->fail(QStringLiteral("the AAC encoder did not open"), rc);
    if ((rc = avcodec_parameters_from_context(d->stream->codecpar, d->codec)) < 0)
        return d->fail(QStringLiteral("the AAC encoder did not open"), rc);
    d->stream->time_base = d->codec->time_base;
    d->frame->format = d->codec->sample_fmt;
    // The encoder sets frame_size when it is opened, so the frame can be sized and its buffer
    // allocated only after that.
    d->frame->nb_samples = d->codec->frame_size;
    av_channel_layout_copy(&d->frame->ch_layout, &d->codec->ch_layout);
    if ((rc = av_frame_get_buffer(d->frame, 0)) < 0)
        return d->fail(QStringLiteral("no memory for a frame"), rc);
    if ((rc = avio_open(&d->format->pb, file.constData(), AVIO_FLAG_WRITE)) < 0)
        return d->fail(QStringLiteral("the recording file could not be created"), rc);
    if ((rc = avformat_write_header(d->format, nullptr)) < 0)
        return d->fail(QStringLiteral("writing the recording failed"), rc);
    d->open = true;
    d->error.clear();
    return true;
}

bool AacFileWriter::write(const QByteArray &pcm)
{
    if (!d->open)
        return false;
    d->pending += pcm;
    // Counts samples per channel as they are accepted, including those still waiting in `pending`.
    d->written += pcm.size() / (2 * d->channels);
    // With a frame_size of 1024 and two channels this is 4096 bytes: 10000 bytes from an empty
    // buffer give two frames and leave 1808 bytes pending.
    const qsizetype frameBytes = qsizetype(d->codec->frame_size) * d->channels * 2;
    while (d->pending.size() >= frameBytes) {
        if (!d->encodeFrame(d->codec->frame_size))
            return false;
    }
    return true;
}

bool AacFileWriter::finish()
{
    if (!d->open)
        return false;
    // Less than one frame, since write() has taken the whole ones. The 1808 bytes left in that
    // stereo example are 452 samples per channel.
    const int rest = int(d->pending.size() / (2 * d->channels));
    if (rest > 0 && !d->encodeFrame(rest))
        return false;
    // Draining must come before the trailer, since the encoder can still hold packets that belong
    // in the file.
    if (!d->encode(nullptr))
        return false;
    const int rc = av_write_trailer(d->format);
    d->open = false;
    if (rc < 0)
        return d->fail(QStringLiteral("writing the recording failed"), rc);
    avio_closep(&d->format->pb);
    return true;
}

qint64 AacFileWriter::samplesWritten() const
{
    return d->written;
}

QString AacFileWriter::errorString() const
{
    return d->error;
}

} // namespace media
