/*
 * Turns command-line words into items and carries lists of them between processes as bytes.
 * encode() writes a big-endian count, then a kind byte, a length and UTF-8 text per item; feed()
 * takes the message in pieces of any size and returns the verdict of parse(). Items are ready to
 * use only in the Complete state, since parse() fills the list as it goes.
 */
#include "platform/services/InstanceMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace services {

namespace {

constexpr char kFileKind = 'f';
constexpr char kUrlKind = 'u';

void appendU32(QByteArray &out, quint32 value)
{
    // The highest byte goes first: 258 is sent as 0, 0, 1, 2.
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

quint32 readU32(const char *p)
{
    // Read as unsigned: a signed char of 0x80 or more would widen to a negative number and spoil
    // the higher bytes.
    const auto *u = reinterpret_cast<const uchar *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

bool looksLikeUrl(const QString &word)
{
    // The scheme needs two characters or more, so "C:/a.pdf" is a file while "mailto:x" is a URL.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(word).hasMatch();
}

} // namespace

QList<InstanceItem> InstanceMessage::itemsFromArguments(
    const QStringList &words, const QString &workingFolder)
{
    QList<InstanceItem> items;
    const QDir base(workingFolder);
    for (const QString &word : words) {
        if (word.isEmpty())
            continue;
        // Paths are made absolute here because the receiving process may have another working
        // folder: "../a.pdf" in "/home/x" becomes "/home/a.pdf".
        if (looksLikeUrl(word))
            items.append({ InstanceItem::Kind::Url, word });
        else
            items.append({ InstanceItem::Kind::File, QDir::cleanPath(base.absoluteFilePath(word)) });
    }
    return items;
}

QByteArray InstanceMessage::encode(const QList<InstanceItem> &items)
{
    QByteArray out;
    appendU32(out, quint32(items.size()));
    for (const InstanceItem &item : items) {
        const QByteArray text = item.text.toUtf8();
        out.append(item.kind == InstanceItem::Kind::File ? kFileKind : kUrlKind);
        appendU32(out, quint32(text.size()));
        out.append(text);
    }
    return out;
}

InstanceMessage::State InstanceMessage::feed(const QByteArray &bytes)
{
    if (m_state != State::Incomplete)
        return m_state = bytes.isEmpty() ? m_state : State::Invalid;
    // Checked before appending, so the buffer never grows past kMaxBytes.
    m_received += bytes.size();
    if (m_received > kMaxBytes)
        return m_state = State::Invalid;
    m_buffer.append(bytes);
    return m_state = parse();
}

// Parses the whole buffer again on each piece: messages are small and bounded by kMaxBytes, and a
// restartable parse keeps no half-read state to get wrong.
InstanceMessage::State InstanceMessage::parse()
{
    m_items.clear();
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    if (size < 4)
        return State::Incomplete;
    const quint32 count = readU32(data);
    if (count > quint32(kMaxItems))
        return State::Invalid;
    qsizetype at = 4;
    for (quint32 i = 0; i < count; ++i) {
        // Five bytes are the kind and the length that precede each text.
        if (size - at < 5)
            return State::Incomplete;
        const char kind = data[at];
        if (kind != kFileKind && kind != kUrlKind)
            return State::Invalid;
        const quint32 length = readU32(data + at + 1);
        // A length that no message could hold fails at once instead of waiting for more bytes.
        if (length > quint32(kMaxBytes))
            return State::Invalid;
        at += 5;
        if (size - at < qsizetype(length))
            return State::Incomplete;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(QByteArrayView(data + at, length));
        if (utf8.hasError())
            return State::Invalid;
        at += length;
        m_items.append(
            { kind == kFileKind ? InstanceItem::Kind::File : InstanceItem::Kind::Url, std::move(text) });
    }
    // Bytes left after the last item make the message invalid. An empty list is four zero bytes
    // and is complete.
    if (at != size)
        return State::Invalid;
    return State::Complete;
}

} // namespace services
