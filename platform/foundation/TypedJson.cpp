/*
 * Converts property-list values to JSON and back so that their types survive. Kinds that JSON
 * expresses directly are written plainly, while doubles, data and dates are wrapped by tagged() in
 * a two-key object that fromJson() recognises and unwraps. Both directions recurse through arrays
 * and dictionaries, and one failure at any depth makes the whole conversion answer false.
 * isPropertyList() walks a value in the same way but builds nothing.
 */
#include "platform/foundation/TypedJson.h"

#include "platform/foundation/ArchivedValue.h"
#include "platform/foundation/ValueText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace fnd {

namespace {

const QString kType = QStringLiteral("$type");
const QString kValue = QStringLiteral("value");

QJsonObject tagged(const QString &type, const QJsonValue &value)
{
    QJsonObject o;
    o.insert(kType, type);
    o.insert(kValue, value);
    return o;
}

// JSON has no literal for NaN or the infinities, so they travel as words that parseDouble() maps
// back.
QJsonValue doubleJson(double d)
{
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return d;
}

bool parseDouble(const QJsonValue &v, double *out)
{
    if (v.isDouble()) {
        *out = v.toDouble();
        return true;
    }
    // A value that is not a string gives an empty text here, matches no word and is refused.
    const QString s = v.toString();
    if (s == QLatin1String("nan"))
        *out = std::nan("");
    else if (s == QLatin1String("inf"))
        *out = HUGE_VAL;
    else if (s == QLatin1String("-inf"))
        *out = -HUGE_VAL;
    else
        return false;
    return true;
}

bool isPlistKind(ArchivedValue::Kind kind)
{
    using Kind = ArchivedValue::Kind;
    switch (kind) {
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Double:
    case Kind::String:
    case Kind::Data:
    case Kind::Date:
    case Kind::Array:
    case Kind::Dictionary:
        return true;
    default:
        return false;
    }
}

// Reads the keys as plain data without looking for a tag at this level, which is how an escaped
// dictionary gets its own "$type" key back. Nested values go through fromJson(), where tags count
// again.
bool objectFromJson(const QJsonObject &o, QVariant *out)
{
    QVariantMap map;
    for (auto it = o.begin(); it != o.end(); ++it) {
        QVariant v;
        if (!TypedJson::fromJson(it.value(), &v))
            return false;
        map.insert(it.key(), v);
    }
    *out = map;
    return true;
}

} // namespace

bool TypedJson::toJson(const QVariant &value, QJsonValue *out)
{
    using Kind = ArchivedValue::Kind;
    switch (ArchivedValue::kindOf(value)) {
    case Kind::Bool:
        *out = value.toBool();
        return true;
    case Kind::Integer:
        *out = qint64(value.toLongLong());
        return true;
    // The tag keeps 2.0 apart from the integer 2: it becomes {"$type": "double", "value": 2}, and
    // parseDouble() turns that back into 2.0.
    case Kind::Double:
        *out = tagged(QStringLiteral("double"), doubleJson(value.toDouble()));
        return true;
    case Kind::String:
        *out = value.toString();
        return true;
    case Kind::Data:
        *out = tagged(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return true;
    case Kind::Date:
        *out = tagged(QStringLiteral("date"), ValueText::dateText(value.toDateTime()));
        return true;
    case Kind::Array: {
        QJsonArray array;
        for (const QVariant &item : ArchivedValue::toList(value)) {
            QJsonValue j;
            if (!toJson(item, &j))
                return false;
            array.append(j);
        }
        *out = array;
        return true;
    }
    case Kind::Dictionary: {
        // A map with a "$type" key would be mistaken for a tag, so {"$type": "x"} is written as
        // {"$type": "dict", "value": {"$type": "x"}}.
        const QVariantMap map = ArchivedValue::toMap(value);
        QJsonObject object;
        for (auto it = map.begin(); it != map.end(); ++it) {
            QJsonValue j;
            if (!toJson(it.value(), &j))
                return false;
            object.insert(it.key(), j);
        }
        *out = map.contains(kType) ? QJsonValue(tagged(QStringLiteral("dict"), object)) : QJsonValue(object);
        return true;
    }
    default:
        return false;
    }
}

bool TypedJson::fromJson(const QJsonValue &json, QVariant *out)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        *out = json.toBool();
        return true;
    case QJsonValue::Double: {
        // Untagged numbers are integers; a fraction here means the file was edited by hand.
        const QVariant v = json.toVariant();
        // Qt answers 3 as a 64-bit integer and 2.5 as a double, and the result keeps that
        // difference.
        if (v.metaType().id() == QMetaType::LongLong)
            *out = v;
        else
            *out = json.toDouble();
        return true;
    }
    case QJsonValue::String:
        *out = json.toString();
        return true;
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &item : json.toArray()) {
            QVariant v;
            if (!fromJson(item, &v))
                return false;
            list.append(v);
        }
        *out = list;
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject o = json.toObject();
        const QJsonValue type = o.value(kType);
        if (type.isUndefined())
            return objectFromJson(o, out);
        // A tag object holds exactly the two keys; a lone "$type" or an extra key is refused, not
        // read as a dictionary.
        if (!type.isString() || o.size() != 2 || !o.contains(kValue))
            return false;
        const QString name = type.toString();
        const QJsonValue value = o.value(kValue);
        if (name == QLatin1String("double")) {
            double d = 0;
            if (!parseDouble(value, &d))
                return false;
            *out = d;
            return true;
        }
        if (name == QLatin1String("data")) {
            if (!value.isString())
                return false;
            // Without the abort option Qt skips characters outside the Base64 alphabet, and
            // damaged text would decode to wrong bytes.
            auto decoded = QByteArray::fromBase64Encoding(
                value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return false;
            *out = *decoded;
            return true;
        }
        if (name == QLatin1String("date")) {
            // A value that is not a string parses as an invalid date. An offset is normalised
            // below: 02:00 at +02:00 becomes 00:00 UTC.
            const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
            if (!date.isValid())
                return false;
            *out = date.toUTC();
            return true;
        }
        if (name == QLatin1String("dict"))
            return value.isObject() && objectFromJson(value.toObject(), out);
        return false;
    }
    default: // null and undefined have no place in defaults
        return false;
    }
}

// isPlistKind() judges only the outermost value, so containers are walked here item by item; an
// empty one passes.
bool TypedJson::isPropertyList(const QVariant &value)
{
    const ArchivedValue::Kind kind = ArchivedValue::kindOf(value);
    if (!isPlistKind(kind))
        return false;
    if (kind == ArchivedValue::Kind::Array) {
        for (const QVariant &item : ArchivedValue::toList(value)) {
            if (!isPropertyList(item))
                return false;
        }
    } else if (kind == ArchivedValue::Kind::Dictionary) {
        for (const QVariant &item : ArchivedValue::toMap(value)) {
            if (!isPropertyList(item))
                return false;
        }
    }
    return true;
}

} // namespace fnd
