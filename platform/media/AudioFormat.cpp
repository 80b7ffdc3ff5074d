#include "platform/media/AudioFormat.h"

namespace media {

namespace {
bool startsWithAt(const QByteArray &bytes, qsizetype at, const char *tag, qsizetype length)
{
    return bytes.size() >= at + length && bytes.mid(at, length) == QByteArray(tag, length);
}

// An MPEG audio frame header: eleven sync bits, a version other than the reserved one and a
// layer other than 0. Layer bits 0 with the sync word are an ADTS AAC stream, which is not taken.
bool isMpegAudioFrame(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return false;
    const auto b0 = quint8(bytes[0]), b1 = quint8(bytes[1]);
    const int version = (b1 >> 3) & 0x3, layer = (b1 >> 1) & 0x3;
    return b0 == 0xFF && (b1 & 0xE0) == 0xE0 && version != 1 && layer != 0;
}
} // namespace

AudioFormat::Kind AudioFormat::sniff(const QByteArray &bytes)
{
    if (startsWithAt(bytes, 0, "RIFF", 4) && startsWithAt(bytes, 8, "WAVE", 4))
        return Kind::Wav;
    if (startsWithAt(bytes, 0, "ID3", 3) || isMpegAudioFrame(bytes))
        return Kind::Mp3;
    if (startsWithAt(bytes, 4, "ftyp", 4))
        return Kind::AacMp4;
    // "caff", then file version 1.
    if (startsWithAt(bytes, 0, "caff\x00\x01", 6))
        return Kind::Caf;
    return Kind::Unknown;
}

QString AudioFormat::suffix(Kind kind)
{
    switch (kind) {
    case Kind::Wav:
        return QStringLiteral("wav");
    case Kind::Mp3:
        return QStringLiteral("mp3");
    case Kind::AacMp4:
        return QStringLiteral("m4a");
    case Kind::Caf:
        return QStringLiteral("caf");
    case Kind::Unknown:
        break;
    }
    return {};
}

} // namespace media
