/*
 * Reduces a note id of any form to 16 bytes and renders them as Base64 text in two lengths, so
 * equal ids give equal identifiers in repeated exports.
 */
#include "exchange/ExportIds.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"

#include <QRegularExpression>
#include <QUuid>

QByteArray ExportIds::idBytes(const QString &id)
{
    // QUuid::fromString also accepts an id in braces; this pattern sends such an id to the digest
    // instead.
    static const QRegularExpression uuidForm(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (uuidForm.match(id).hasMatch())
        return QUuid::fromString(id).toRfc4122();
    return stringMD5(id);
}

QString ExportIds::longIdOfBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QString ExportIds::shortId(const QString &id)
{
    // Only a null id gives null; an empty one is digested.
    if (id.isNull())
        return {};
    // 11 characters hold 66 bits: the first 8 bytes and two bits of the ninth.
    QString text = longIdOfBytes(idBytes(id)).left(11);
    text.replace(QLatin1Char('+'), QLatin1Char('-'));
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    return text;
}

QString ExportIds::longId(const QString &id)
{
    return id.isNull() ? QString() : longIdOfBytes(idBytes(id));
}

RgbaColor ExportIds::exportColor(const CvBookNote &note)
{
    return RgbaColor::mix(note.highlightColorForExport(RgbaColor::clear()), RgbaColor::white(), 0.5);
}
