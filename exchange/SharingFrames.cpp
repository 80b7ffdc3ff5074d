/*
 * Builds and takes apart the frames that two connected devices exchange. A frame is a three-byte
 * tag, UTF-8 text, and an end mark closed by a zero byte. The reader collects stream chunks of any
 * size in m_pending and hands out the frames completed so far, with the tag removed.
 */
#include "exchange/SharingFrames.h"

#include <QStringDecoder>

namespace {

const QByteArray kHelloTag = QByteArrayLiteral("CV0");
const QByteArray kMessageTag = QByteArrayLiteral("CV1");
const QByteArray kTrailer = QByteArrayLiteral("VELLORANCE");
// Built from kTrailer, so it must stay defined below it.
const QByteArray kEnd = kTrailer + QByteArray(1, '\0');

bool startsWithTag(const QByteArray &bytes)
{
    return bytes.startsWith(kHelloTag) || bytes.startsWith(kMessageTag);
}

std::optional<QString> utf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QByteArray SharingFrames::hello(const QString &address, const QString &name)
{
    // One arg() call fills the three places together, so a "%1" inside a device name is not
    // replaced.
    return kHelloTag + QStringLiteral("IP:%1|%2|%3").arg(address, name, QLatin1String(kVersion)).toUtf8()
        + kEnd;
}

QByteArray SharingFrames::message(const QByteArray &json)
{
    return kMessageTag + json + kEnd;
}

std::optional<SharingFrames::Hello> SharingFrames::parseHello(const QString &body)
{
    if (!body.startsWith(QLatin1String("IP:")))
        return std::nullopt;
    const QStringList fields = body.mid(3).split(QLatin1Char('|'));
    // "IP:a|Desk|2" gives address "a", name "Desk" and version "2"; "IP:a|Desk" has no version,
    // and "IP:a" is refused.
    if (fields.size() < 2)
        return std::nullopt;
    Hello hello { fields[0], fields[1], std::nullopt };
    if (fields.size() > 2 && !fields[2].isEmpty())
        hello.version = fields[2];
    return hello;
}

double SharingFrames::versionNumber(const std::optional<QString> &version)
{
    if (!version)
        return 0;
    bool ok = false;
    const double number = version->trimmed().toDouble(&ok);
    return ok ? number : 0;
}

QList<SharingFrameReader::Frame> SharingFrameReader::feed(const QByteArray &bytes)
{
    QList<Frame> frames;
    if (m_broken || bytes.isEmpty())
        return frames;
    // A chunk that opens with a tag begins a new frame, so an unfinished rest is dropped.
    if (startsWithTag(bytes))
        m_pending.clear();
    m_pending += bytes;
    for (;;) {
        // Zero bytes between frames (a terminator that came late) are nothing.
        qsizetype start = 0;
        while (start < m_pending.size() && m_pending[start] == '\0')
            ++start;
        m_pending.remove(0, start);
        // Searching the joined buffer finds an end mark split over two chunks: "CV1{}VELLOR"
        // yields nothing, then "ANCE" and the zero byte complete the message "{}".
        const qsizetype end = m_pending.indexOf(kEnd);
        if (end < 0)
            break;
        const QByteArray frame = m_pending.left(end);
        m_pending.remove(0, end + kEnd.size());
        const std::optional<QString> text = utf8(frame);
        if (!text)
            continue;
        if (frame.startsWith(kHelloTag))
            frames.append({ Frame::Kind::Hello, text->mid(kHelloTag.size()) });
        else if (frame.startsWith(kMessageTag))
            frames.append({ Frame::Kind::Message, text->mid(kMessageTag.size()) });
    }
    // Checked after the complete frames are taken out, so only an unfinished rest counts towards
    // the limit.
    if (m_pending.size() > kMaxPending) {
        m_pending.clear();
        m_broken = true;
    }
    return frames;
}

void SharingFrameReader::clear()
{
    m_pending.clear();
    m_broken = false;
}
