/*
 * Sorts a QVariant into one of the archive's value kinds by its exact metatype, and walks nested
 * containers to tell whether a whole tree fits the model. The kind steers the rest: isArchivable()
 * asks kindOf() at each node it visits and steps into containers through toList() or toMap(),
 * which bring the two accepted container types of a kind to one form. No state is kept between
 * calls.
 */
#include "platform/foundation/ArchivedValue.h"

#include "platform/foundation/PngImage.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <limits>

namespace fnd {

ArchivedValue::Kind ArchivedValue::kindOf(const QVariant &value)
{
    // isValid() and not isNull(): a null QString still has a type and stays a String.
    if (!value.isValid())
        return Kind::Null;
    const int type = value.metaType().id();
    switch (type) {
    case QMetaType::Nullptr:
        return Kind::Null;
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Integer;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // The value decides here, not the type: 9223372036854775807 is still an Integer, while
        // 9223372036854775808 does not fit a qint64.
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? Kind::Integer
                                                                                  : Kind::Unsupported;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QByteArray:
        return Kind::Data;
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? Kind::Date : Kind::Unsupported;
    case QMetaType::QPointF:
    case QMetaType::QPoint:
        return Kind::Point;
    case QMetaType::QSizeF:
    case QMetaType::QSize:
        return Kind::Size;
    case QMetaType::QRectF:
    case QMetaType::QRect:
        return Kind::Rect;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return Kind::Array;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return Kind::Dictionary;
    default:
        break;
    }
    // The type id of PngImage is assigned at run time, so it cannot be a case label above.
    if (value.metaType() == QMetaType::fromType<PngImage>())
        return Kind::Image;
    return Kind::Unsupported;
}

QVariant ArchivedValue::null()
{
    return QVariant::fromValue(nullptr);
}

bool ArchivedValue::isArchivable(const QVariant &value, int maxDepth)
{
    switch (kindOf(value)) {
    case Kind::Unsupported:
        return false;
    case Kind::Array:
        // Depth counts containers, even empty ones: with maxDepth 1, [7] passes, but in [[7]] the
        // inner list is reached with 0 left and fails. This also bounds the recursion.
        if (maxDepth <= 0)
            return false;
        for (const QVariant &v : toList(value)) {
            if (!isArchivable(v, maxDepth - 1))
                return false;
        }
        return true;
    case Kind::Dictionary:
        if (maxDepth <= 0)
            return false;
        for (const QVariant &v : toMap(value)) {
            if (!isArchivable(v, maxDepth - 1))
                return false;
        }
        return true;
    default:
        return true;
    }
}

QVariantList ArchivedValue::toList(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return list;
    }
    return value.toList();
}

QVariantMap ArchivedValue::toMap(const QVariant &value)
{
    // Going through a QVariantMap puts the unordered entries of the hash in ascending key order.
    if (value.metaType().id() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return value.toMap();
}

} // namespace fnd
