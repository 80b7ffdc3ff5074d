/*
 * Converts value trees to and from a form that JSON can carry, by mutual recursion. The container
 * functions walk one level and hand each value to encodeValue() or restoreValue(), which call the
 * container functions again for nested maps and lists. jsonData() encodes before it serializes,
 * and the two FromJSONData functions parse before they restore. A round trip can change a type:
 * integer geometry returns as floating point, a hash as a map and a string list as a variant list.
 */
#include "base/JSONExtended.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>

namespace {

// Reserved key: a map that carries it with one of the four known names is read as a tagged value,
// not as an ordinary map.
const QString kTypeKey = QStringLiteral("_jsonvalueType");

// Encodes one value into `out`; false when the value is dropped.
bool encodeValue(const QVariant &value, QVariant &out)
{
    // Qt's built-in type ids have no constant for the margin types, so they cannot be case labels
    // below and are compared by meta type first.
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QMargins>() || type == QMetaType::fromType<QMarginsF>())
        return false; // a geometry structure JSON has no tag for
    switch (type.id()) {
    case QMetaType::QRectF:
    case QMetaType::QRect: {
        const QRectF r = value.toRectF();
        out = QVariantMap { { kTypeKey, QStringLiteral("CGRect") }, { QStringLiteral("x"), r.x() },
            { QStringLiteral("y"), r.y() }, { QStringLiteral("w"), r.width() },
            { QStringLiteral("h"), r.height() } };
        return true;
    }
    case QMetaType::QSizeF:
    case QMetaType::QSize: {
        const QSizeF s = value.toSizeF();
        out = QVariantMap { { kTypeKey, QStringLiteral("CGSize") }, { QStringLiteral("w"), s.width() },
            { QStringLiteral("h"), s.height() } };
        return true;
    }
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF p = value.toPointF();
        out = QVariantMap { { kTypeKey, QStringLiteral("CGPoint") }, { QStringLiteral("x"), p.x() },
            { QStringLiteral("y"), p.y() } };
        return true;
    }
    case QMetaType::QLine:
    case QMetaType::QLineF:
        return false; // a geometry structure JSON has no tag for
    case QMetaType::QByteArray:
        // A null and an empty buffer both give "" here; the two bytes of "Hi" give "SGk=", padding
        // included.
        out = QVariantMap { { kTypeKey, QStringLiteral("NSData") },
            { QStringLiteral("base64"), QString::fromLatin1(value.toByteArray().toBase64()) } };
        return true;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        out = JSONExtended::transDictionaryToJSONCompatible(value.toMap());
        return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        out = JSONExtended::transArrayToJSONCompatible(value.toList());
        return true;
    default:
        out = value;
        return true;
    }
}

double number(const QVariantMap &m, const char *key)
{
    return m.value(QLatin1String(key)).toDouble(); // missing reads as 0
}

QVariant restoreValue(const QVariant &value)
{
    // Only these two container types are looked into, the ones that QJson's toVariantMap() and
    // toVariantList() produce; a QVariantHash would pass through unrestored.
    const int type = value.metaType().id();
    if (type == QMetaType::QVariantList)
        return JSONExtended::untransArrayFromJSONCompatible(value.toList());
    if (type != QMetaType::QVariantMap)
        return value;
    const QVariantMap m = value.toMap();
    const QVariant tag = m.value(kTypeKey);
    // With a tag that is not a string, or a name that matches nothing below, control reaches the
    // last line, so the map is kept and its members are still restored.
    if (tag.metaType().id() == QMetaType::QString) {
        const QString name = tag.toString();
        if (name == QLatin1String("CGRect"))
            return QRectF(number(m, "x"), number(m, "y"), number(m, "w"), number(m, "h"));
        if (name == QLatin1String("CGSize"))
            return QSizeF(number(m, "w"), number(m, "h"));
        if (name == QLatin1String("CGPoint"))
            return QPointF(number(m, "x"), number(m, "y"));
        if (name == QLatin1String("NSData")) {
            const QVariant text = m.value(QStringLiteral("base64"));
            if (text.metaType().id() == QMetaType::QString) {
                // Strict decoding, since the default mode skips invalid characters and would
                // return wrong bytes instead of failing.
                auto decoded = QByteArray::fromBase64Encoding(
                    text.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (decoded) {
                    QByteArray bytes = *decoded;
                    // Empty text may decode to a null buffer; a non-null empty one keeps "no
                    // bytes" apart from "no data".
                    if (bytes.isNull())
                        bytes = QByteArray("");
                    return bytes;
                }
            }
            return m; // unreadable data entry: keep it as it came rather than lose it
        }
    }
    return JSONExtended::untransDictionaryFromJSONCompatible(m);
}

} // namespace

QVariantMap JSONExtended::transDictionaryToJSONCompatible(const QVariantMap &dictionary)
{
    QVariantMap out;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        QVariant encoded;
        if (encodeValue(it.value(), encoded))
            out.insert(it.key(), encoded);
    }
    return out;
}

QVariantList JSONExtended::transArrayToJSONCompatible(const QVariantList &array)
{
    QVariantList out;
    out.reserve(array.size());
    for (const QVariant &v : array) {
        QVariant encoded;
        // Dropping shifts later elements: [1, a QLine, 2] becomes [1, 2], so indexes need not
        // match the input.
        if (encodeValue(v, encoded))
            out.append(encoded);
    }
    return out;
}

QVariantMap JSONExtended::untransDictionaryFromJSONCompatible(const QVariantMap &dictionary)
{
    QVariantMap out;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        out.insert(it.key(), restoreValue(it.value()));
    return out;
}

QVariantList JSONExtended::untransArrayFromJSONCompatible(const QVariantList &array)
{
    QVariantList out;
    out.reserve(array.size());
    for (const QVariant &v : array)
        out.append(restoreValue(v));
    return out;
}

QByteArray JSONExtended::jsonData(const QVariantMap &dictionary)
{
    return QJsonDocument(QJsonObject::fromVariantMap(transDictionaryToJSONCompatible(dictionary)))
        .toJson(QJsonDocument::Compact);
}

QByteArray JSONExtended::jsonData(const QVariantList &array)
{
    return QJsonDocument(QJsonArray::fromVariantList(transArrayToJSONCompatible(array)))
        .toJson(QJsonDocument::Compact);
}

std::optional<QVariantMap> JSONExtended::dictionaryFromJSONData(const QByteArray &data)
{
    // Null only: QByteArray("") goes on to the parser, fails there and gives an empty map.
    if (data.isNull())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // A failed parse leaves a null document, for which isObject() is false, so it takes the same
    // path as valid JSON of the other kind: "[1]" gives an empty map.
    return untransDictionaryFromJSONCompatible(doc.isObject() ? doc.object().toVariantMap() : QVariantMap());
}

std::optional<QVariantList> JSONExtended::arrayFromJSONData(const QByteArray &data)
{
    if (data.isNull())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // A top-level object is not wrapped as a single element; it gives an empty list.
    return untransArrayFromJSONCompatible(doc.isArray() ? doc.array().toVariantList() : QVariantList());
}
