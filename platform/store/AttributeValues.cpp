/*
 * Carries attribute values between what a caller hands in, the normal form held in memory, and
 * SQLite's columns. coerce() comes first and refuses what does not fit its type; the other
 * functions rely on that normal form and do not check it again. bind() and read() move normal
 * values to and from a statement by attribute type, while toSqlValue() and bindPlain() serve
 * comparison values, which are bound by the type they carry themselves. compare() and equal() work
 * on values already in memory. An invalid QVariant is nil throughout, and SQL NULL is its stored
 * form.
 */
#include "platform/store/AttributeValues.h"

#include "platform/store/StoreModel.h"

#include <QDateTime>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace store::attributevalues {

namespace {

// Answers false for a type or value that has no qint64 form; the caller must then ignore *out,
// which the text branch may have overwritten with 0.
bool toInteger(const QVariant &value, qint64 *out)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        *out = value.toBool() ? 1 : 0;
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        *out = value.toLongLong();
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Without this check a value from 2^63 upwards would turn negative in the cast below.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        *out = qint64(u);
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Casting a NaN, an infinity or an out-of-range double to qint64 is undefined behaviour.
        // The limit stays a little inside 2^63 (about 9.223e18) because the largest qint64 is
        // itself not exact as a double. Values that pass are cut towards zero: 2.9 gives 2 and
        // -2.9 gives -2.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
            return false;
        *out = qint64(d);
        return true;
    }
    case QMetaType::QString: {
        // The whole trimmed text must be a decimal integer: " 42 " gives 42, while "2.5" and ""
        // are refused.
        bool ok = false;
        *out = value.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// Bool counts as a number here, so coerce() turns true into 1.0 for a Double attribute and into
// the text "true" for a String one.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool toReal(const QVariant &value, double *out)
{
    if (isNumeric(value)) {
        *out = value.toDouble();
        return true;
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        *out = value.toString().trimmed().toDouble(&ok);
        return ok;
    }
    return false;
}

} // namespace

// A refusal leaves *out untouched. An answer of true can still leave *out invalid, because some
// non-nil inputs normalise to nil, so callers that need a real value must test both.
bool coerce(const QVariant &value, AttributeType type, QVariant *out)
{
    if (!value.isValid() || value.isNull()) {
        *out = QVariant();
        return true;
    }
    switch (type) {
    case AttributeType::String:
        if (value.typeId() == QMetaType::QString) {
            // QVariant::isNull() does not look inside a held QString, so a null string gets past
            // the test at the top and is made nil here. An empty but non-null string stays a
            // value.
            const QString s = value.toString();
            *out = s.isNull() ? QVariant() : QVariant(s);
            return true;
        }
        if (isNumeric(value)) {
            *out = value.toString();
            return true;
        }
        return false;
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64: {
        qint64 i = 0;
        if (!toInteger(value, &i))
            return false;
        // Out-of-range numbers are refused, not wrapped: 32767 fits Integer16, 32768 does not.
        if (type == AttributeType::Integer16 && (i < -32768 || i > 32767))
            return false;
        if (type == AttributeType::Integer32
            && (i < std::numeric_limits<qint32>::min() || i > std::numeric_limits<qint32>::max()))
            return false;
        *out = QVariant(qlonglong(i));
        return true;
    }
    case AttributeType::Double: {
        double d = 0;
        if (!toReal(value, &d))
            return false;
        *out = QVariant(d);
        return true;
    }
    case AttributeType::Boolean: {
        if (value.typeId() == QMetaType::Bool) {
            *out = value;
            return true;
        }
        // Integers and integer text go first, so 2 and "1" both give true; only text that is no
        // integer reaches the word test below, where case and outer blanks do not matter.
        qint64 i = 0;
        if (toInteger(value, &i)) {
            *out = QVariant(i != 0);
            return true;
        }
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("yes")) {
                *out = QVariant(true);
                return true;
            }
            if (s == QLatin1String("false") || s == QLatin1String("no")) {
                *out = QVariant(false);
                return true;
            }
        }
        return false;
    }
    case AttributeType::Date: {
        if (value.typeId() != QMetaType::QDateTime)
            return false;
        // Only the instant is kept: 12:00 at UTC+2 becomes 10:00 UTC. Dates given in different
        // zones thus compare and store alike.
        const QDateTime dt = value.toDateTime();
        // An invalid date has no instant to store, so it is accepted as nil instead of being
        // refused.
        if (!dt.isValid()) {
            *out = QVariant();
            return true;
        }
        *out = QVariant(QDateTime::fromMSecsSinceEpoch(dt.toMSecsSinceEpoch(), Qt::UTC));
        return true;
    }
    case AttributeType::Binary:
        // Text is not converted to bytes. A null array becomes nil, while an empty non-null one
        // remains a value and is stored as a zero-length blob.
        if (value.typeId() != QMetaType::QByteArray)
            return false;
        *out = value.toByteArray().isNull() ? QVariant() : value;
        return true;
    case AttributeType::Transformable:
        *out = value;
        return true;
    }
    return false;
}

// Only dates and booleans change form; text, numbers and bytes already look as SQLite compares
// them. Transformable values pass through unencoded, since no model is at hand to archive them.
QVariant toSqlValue(const QVariant &value, AttributeType type)
{
    if (!value.isValid())
        return QVariant();
    switch (type) {
    case AttributeType::Date:
        return QVariant(qlonglong(value.toDateTime().toMSecsSinceEpoch()));
    case AttributeType::Boolean:
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    default:
        return value;
    }
}

// Picks the SQLite type from the variant's own type, as no attribute type is given. The answer is
// SQLite's result code.
int bindPlain(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (!value.isValid())
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::QString: {
        // The UTF-8 copy dies when this function returns, so SQLITE_TRANSIENT is needed to make
        // SQLite take its own copy before that.
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text64(
            stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(
            stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QDateTime:
        return sqlite3_bind_int64(stmt, index, value.toDateTime().toMSecsSinceEpoch());
    // Integers and booleans land here. A type with no integer form would be bound as 0, so callers
    // must pass only the plain types.
    default:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    }
}

// The attribute type decides the column form, and the value must have been through coerce() for
// that same type. The model is needed for Transformable values alone.
int bind(sqlite3_stmt *stmt, int index, const QVariant &value, AttributeType type, const StoreModel &model)
{
    if (!value.isValid())
        return sqlite3_bind_null(stmt, index);
    switch (type) {
    case AttributeType::String: {
        const QString s = value.toString();
        // The length is in bytes, two for each UTF-16 unit, so "abc" passes 6. An explicit length
        // also keeps text with embedded zero characters whole.
        return sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case AttributeType::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case AttributeType::Boolean:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case AttributeType::Date:
        return sqlite3_bind_int64(stmt, index, value.toDateTime().toMSecsSinceEpoch());
    case AttributeType::Binary: {
        const QByteArray b = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    case AttributeType::Transformable: {
        const QByteArray b = model.encodeTransformable(value);
        return sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    }
    return sqlite3_bind_null(stmt, index);
}

QVariant read(sqlite3_stmt *stmt, int col, AttributeType type, const StoreModel &model)
{
    // The kind is asked for before any column is fetched, because SQLite leaves it undefined after
    // a conversion. NULL must be caught here: the numeric getters would answer 0 for it, and nil
    // would come back as a real value.
    const int kind = sqlite3_column_type(stmt, col);
    if (kind == SQLITE_NULL)
        return QVariant();
    switch (type) {
    case AttributeType::String: {
        // The text is fetched before its length: this call converts the column to UTF-16, and the
        // byte count below then refers to the converted text. Half the bytes is the number of
        // QChars.
        const void *text = sqlite3_column_text16(stmt, col);
        const int bytes = sqlite3_column_bytes16(stmt, col);
        return QVariant(QString(reinterpret_cast<const QChar *>(text), bytes / 2));
    }
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
    case AttributeType::Double:
        return QVariant(sqlite3_column_double(stmt, col));
    case AttributeType::Boolean:
        return QVariant(sqlite3_column_int64(stmt, col) != 0);
    case AttributeType::Date:
        return QVariant(QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(stmt, col), Qt::UTC));
    case AttributeType::Binary: {
        // SQLite answers a null pointer for a zero-length blob. The variant built from it is still
        // valid, so empty bytes do not come back as nil.
        const void *blob = sqlite3_column_blob(stmt, col);
        const int bytes = sqlite3_column_bytes(stmt, col);
        return QVariant(QByteArray(static_cast<const char *>(blob), bytes));
    }
    case AttributeType::Transformable: {
        const void *blob = sqlite3_column_blob(stmt, col);
        const int bytes = sqlite3_column_bytes(stmt, col);
        return model.decodeTransformable(QByteArray(static_cast<const char *>(blob), bytes));
    }
    }
    return QVariant();
}

// Finds the first differing UTF-16 unit and lets it decide. The adjustment is needed only when
// both units are at or above U+D800; below that, unit order and code point order are already the
// same.
int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates (U+D800..DFFF) stand for code points above U+FFFF; move them above
        // U+E000..FFFF so that UTF-16 order equals code point order.
        if (x >= 0xD800 && y >= 0xD800) {
            // Example: U+1F600 starts with D83D and must sort after U+FF01. As raw units D83D is
            // less than FF01; moved, they are F83D and F701, which puts them in the right order.
            x = (x >= 0xE000) ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = (y >= 0xE000) ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    // One text is a prefix of the other, so the shorter sorts first: "note" before "notes".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Neither value may be nil: the conversions below would read nil as 0 or as empty text and hide
// the difference.
int compare(const QVariant &a, const QVariant &b, AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return compareCodePoints(a.toString(), b.toString());
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean: {
        // Compared rather than subtracted, since a difference of two qint64 values can overflow.
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case AttributeType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case AttributeType::Date: {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case AttributeType::Binary: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        // The common prefix decides first, as unsigned bytes; when it matches, the shorter array
        // is the smaller.
        const int c = std::memcmp(x.constData(), y.constData(), size_t(qMin(x.size(), y.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    case AttributeType::Transformable:
        // Archived values have no order. The 1 means only "different" and is the same both ways
        // round, so it must not be used for sorting.
        return a == b ? 0 : 1;
    }
    return 0;
}

bool equal(const QVariant &a, const QVariant &b, AttributeType type)
{
    // Settles nil before compare() sees it: two nils are equal, and nil is never equal to 0 or to
    // empty text.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (type == AttributeType::Transformable)
        return a == b;
    return compare(a, b, type) == 0;
}

} // namespace store::attributevalues
