/*
 * Both record functions turn values into text through fnd::ValueText and digest its UTF-8 bytes,
 * one for the whole dictionary, the other for each attribute.
 */
#include "base/RecordHash.h"

#include "base/MD5Additions.h"
#include "platform/foundation/ArchivedValue.h"
#include "platform/foundation/ValueText.h"

#include <zlib.h>

QString recordHashText(const QVariantMap &dictionary)
{
    bool ok = true;
    const QString text = fnd::ValueText::text(dictionary, &ok);
    if (!ok)
        return {};
    return fnd::ValueText::dataText(stringMD5(text));
}

quint32 crc32Of(const QByteArray &bytes)
{
    // Fetches zlib's initial value, 0, which is also the result for empty input.
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto *data = reinterpret_cast<const Bytef *>(bytes.constData());
    qsizetype left = bytes.size();
    while (left > 0) { // zlib takes 32-bit lengths
        // The running crc links the pieces: 2.5 GiB takes three rounds, of 1, 1 and 0.5 GiB.
        const uInt n = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = crc32(crc, data, n);
        data += n;
        left -= n;
    }
    return quint32(crc);
}

QVariantMap recordCrcMap(const QVariantMap &attributes)
{
    QVariantMap out;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (fnd::ArchivedValue::kindOf(it.value()) == fnd::ArchivedValue::Kind::Null) {
            out.insert(it.key(), qint64(0)); // nil counts as 0, not as the CRC of "null"
            continue;
        }
        bool ok = true;
        const QString text = fnd::ValueText::text(it.value(), &ok);
        // One value without a text form discards the whole map, so a partial one is never
        // returned.
        if (!ok)
            return {};
        out.insert(it.key(), qint64(crc32Of(text.toUtf8())));
    }
    return out;
}
