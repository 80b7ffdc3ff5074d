#include "sync/CouchDocument.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace cloud {

namespace {

const QString kId = QStringLiteral("_id");
const QString kRev = QStringLiteral("_rev");
const QString kDeleted = QStringLiteral("_deleted");
const QString kType = QStringLiteral("type");
const QString kValues = QStringLiteral("values");
const QString kParent = QStringLiteral("parent");
const QString kShare = QStringLiteral("share");
const QString kCreator = QStringLiteral("creator");
const QString kCreated = QStringLiteral("created");
const QString kOp = QStringLiteral("op");
const QString kDate = QStringLiteral("$date");
const QString kBytes = QStringLiteral("$bytes");
const QString kShareType = QStringLiteral("cloudkit.share");

// Dates before year 1 or after 9999 are refused either way.
constexpr double kMaxMs = 253402300800000.0;

// Returns nullopt for a type that has no form here. Dates and bytes are wrapped in an object with
// one key, because JSON has neither: one second after the start of 1970 becomes {"$date": 1000},
// and the bytes "Hi" become {"$bytes": "SGk="}.
std::optional<QJsonValue> encode(const QVariant &value, int depth)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
        return QJsonValue(value.toDouble());
    case QMetaType::QDateTime:
        // An invalid date has no usable millisecond count, so it is refused instead of being sent
        // as some other time.
        if (!value.toDateTime().isValid())
            return std::nullopt;
        return QJsonObject { { kDate, double(value.toDateTime().toMSecsSinceEpoch()) } };
    case QMetaType::QByteArray:
        return QJsonObject { { kBytes, QString::fromLatin1(value.toByteArray().toBase64()) } };
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // Items are encoded at depth 1, so a list inside a list stops here and the outer list
        // fails with it. Dates and bytes inside a list still pass.
        if (depth > 0)
            return std::nullopt; // lists hold plain values only
        QJsonArray array;
        for (const QVariant &item : value.toList()) {
            std::optional<QJsonValue> encoded = encode(item, depth + 1);
            if (!encoded)
                return std::nullopt;
            array.append(*encoded);
        }
        return array;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QVariant> decode(const QJsonValue &value, int depth)
{
    switch (value.type()) {
    case QJsonValue::Null:
        // An invalid QVariant is a good result, the cleared key; nullopt is what means refusal.
        return QVariant();
    case QJsonValue::Bool:
        return QVariant(value.toBool());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // JSON has a single number type, so whole numbers come back as qint64: 5.0 becomes 5,
        // while 5.5 stays a double. From 2 to the power 53 upwards a double no longer holds every
        // whole number, so those stay doubles; the bound also keeps the cast within qint64.
        if (d == std::floor(d) && std::abs(d) < 9007199254740992.0)
            return QVariant(qint64(d));
        return QVariant(d);
    }
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Array: {
        if (depth > 0)
            return std::nullopt;
        QVariantList list;
        for (const QJsonValue &item : value.toArray()) {
            std::optional<QVariant> decoded = decode(item, depth + 1);
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // The wrappers that encode writes have exactly one key, so {"$date": 1000, "x": 1} is
        // refused before either key is looked at.
        if (object.size() != 1)
            return std::nullopt;
        if (object.contains(kDate)) {
            const QJsonValue ms = object.value(kDate);
            if (!ms.isDouble() || std::abs(ms.toDouble()) > kMaxMs)
                return std::nullopt;
            // The cast drops a fraction of a millisecond: 1000.7 reads as 1000.
            return QVariant(QDateTime::fromMSecsSinceEpoch(qint64(ms.toDouble()), Qt::UTC));
        }
        if (object.contains(kBytes)) {
            const QJsonValue text = object.value(kBytes);
            if (!text.isString())
                return std::nullopt;
            // Without the abort option Qt skips characters outside the base64 alphabet and returns
            // the wrong bytes as if they were good.
            const auto bytes = QByteArray::fromBase64Encoding(
                text.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!bytes)
                return std::nullopt;
            return QVariant(*bytes);
        }
        return std::nullopt;
    }
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

CouchDocument::Read refuse(const QString &why)
{
    CouchDocument::Read read;
    read.error = why;
    return read;
}

} // namespace

QJsonObject CouchDocument::toDocument(const CloudRecord &record, const QString &op, QString *error)
{
    // A deletion leaves before the fields are encoded, so a value that encode would refuse cannot
    // hold it up.
    if (record.deleted) {
        QJsonObject document { { kId, record.recordName }, { kDeleted, true } };
        // CouchDB changes an existing document only when given its current revision. An empty tag
        // leaves the key out, which suits a new document and brings a conflict if the name is
        // already taken.
        if (!record.changeTag.isEmpty())
            document.insert(kRev, record.changeTag);
        return document;
    }
    QJsonObject values;
    for (auto it = record.fields.cbegin(); it != record.fields.cend(); ++it) {
        std::optional<QJsonValue> encoded = encode(it.value(), 0);
        if (!encoded) {
            if (error)
                *error = QStringLiteral("the value of \"%1\" cannot be sent").arg(it.key());
            // The empty object is the sign of failure, since a good document has at least its
            // name. Test the object and not the text: *error is left untouched on success.
            return {};
        }
        values.insert(it.key(), *encoded);
    }
    // A share is written with the share type in place of its own recordType, and fromDocument
    // recognises it by that type alone.
    QJsonObject document { { kId, record.recordName },
        { kType, record.isShare ? kShareType : record.recordType }, { kValues, values } };
    if (!record.changeTag.isEmpty())
        document.insert(kRev, record.changeTag);
    if (!record.parentName.isEmpty())
        document.insert(kParent, record.parentName);
    if (!record.shareName.isEmpty())
        document.insert(kShare, record.shareName);
    if (!record.creatorUserRecordName.isEmpty())
        document.insert(kCreator, record.creatorUserRecordName);
    if (record.creationDate.isValid())
        document.insert(kCreated, double(record.creationDate.toMSecsSinceEpoch()));
    // The batch comes from the argument; record.batch is not written, though fromDocument fills it
    // from this key.
    if (!op.isEmpty())
        document.insert(kOp, op);
    return document;
}

CouchDocument::Read CouchDocument::fromDocument(const QJsonObject &document)
{
    const QJsonValue id = document.value(kId);
    if (!id.isString() || id.toString().isEmpty())
        return refuse(QStringLiteral("a document without a name"));
    CloudRecord record;
    record.recordName = id.toString();
    const QJsonValue rev = document.value(kRev);
    // A missing revision is accepted and leaves the change tag empty.
    if (!rev.isUndefined() && !rev.isString())
        return refuse(QStringLiteral("a revision that is not text"));
    record.changeTag = rev.toString();
    // Has to come before the type check, because a deletion carries no type. toBool() is false for
    // anything but a JSON true.
    if (document.value(kDeleted).toBool()) {
        Read read;
        read.record = record;
        read.deleted = true;
        return read;
    }
    const QJsonValue type = document.value(kType);
    if (!type.isString() || type.toString().isEmpty())
        return refuse(QStringLiteral("a document without a type"));
    record.recordType = type.toString();
    record.isShare = record.recordType == kShareType;

    // Absent and null both read as empty text below. Any other kind is refused here, because
    // toString() would turn it into empty text unnoticed.
    for (const QString &key : { kParent, kShare, kCreator }) {
        const QJsonValue v = document.value(key);
        if (!v.isUndefined() && !v.isNull() && !v.isString())
            return refuse(QStringLiteral("\"%1\" is not text").arg(key));
    }
    record.parentName = document.value(kParent).toString();
    record.shareName = document.value(kShare).toString();
    record.creatorUserRecordName = document.value(kCreator).toString();
    record.batch = document.value(kOp).toString();
    const QJsonValue created = document.value(kCreated);
    if (!created.isUndefined() && !created.isNull()) {
        if (!created.isDouble() || std::abs(created.toDouble()) > kMaxMs)
            return refuse(QStringLiteral("a creation date that is not a time"));
        record.creationDate = QDateTime::fromMSecsSinceEpoch(qint64(created.toDouble()), Qt::UTC);
    }
    const QJsonValue values = document.value(kValues);
    // Missing values give a record without fields, while an explicit null is refused.
    if (!values.isUndefined() && !values.isObject())
        return refuse(QStringLiteral("values that are not an object"));
    const QJsonObject object = values.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        std::optional<QVariant> decoded = decode(it.value(), 0);
        // The key comes from the server and may be very long, so the message takes its first 64
        // characters.
        if (!decoded)
            return refuse(QStringLiteral("the value of \"%1\" has an unknown form").arg(it.key().left(64)));
        record.fields.insert(it.key(), *decoded);
    }
    Read read;
    read.record = std::move(record);
    return read;
}

CouchDocument::Read CouchDocument::fromJson(const QByteArray &json)
{
    // Checked before parsing, so an oversized document costs no parse. Exactly 16 MiB still
    // passes.
    if (json.size() > kMaxDocumentBytes)
        return refuse(QStringLiteral("a document larger than the limit"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("a document that is not a JSON object"));
    return fromDocument(document.object());
}

} // namespace cloud
