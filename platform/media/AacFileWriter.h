#pragma once
// Writes 16-bit PCM samples as AAC in an MPEG-4 audio file (".m4a") with FFmpeg's own AAC
// encoder: the given sample rate and channel count, at a low bit rate for speech. Samples arrive
// in any amounts; whole encoder frames are encoded as they fill, and finish() encodes the rest,
// drains the encoder and writes the file's index. A writer that failed to open writes nothing
// more; a file that was not finished is not a playable file (the recorder removes it).
// Thread contract: one thread at a time.
#include <QByteArray>
#include <QString>

#include <memory>

namespace media {

class AacFileWriter
{
public:
    AacFileWriter();
    ~AacFileWriter();
    AacFileWriter(const AacFileWriter &) = delete;
    AacFileWriter &operator=(const AacFileWriter &) = delete;

    // Whether FFmpeg here has an AAC encoder.
    static bool encoderAvailable();

    // Creates `path` (replacing it). false with errorString() when it cannot.
    bool open(const QString &path, int sampleRate, int channels, int bitRate);
    // Interleaved signed 16-bit samples.
    bool write(const QByteArray &pcm);
    bool finish();
    // Samples written so far per channel.
    qint64 samplesWritten() const;
    QString errorString() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace media
