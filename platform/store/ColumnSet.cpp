/*
 * Stores fetched attribute values column by column and reads them back as plain types or as a
 * QVariant. storageOf maps an attribute's type to the one value vector its column uses; the other
 * three stay empty. A row arrives from an SQLite statement or from a record's values, and both
 * paths push one entry to that vector and one to the nil flags, so one row index fits both. The id
 * goes in last, and its list is what rowCount counts.
 */
#include "platform/store/ColumnSet.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/StoreModel.h"

#include <QDateTime>

#include <sqlite3.h>

namespace store {

// Boolean and Date share the integer vector, so the storage alone does not tell how to read a
// number back; value() switches on the attribute type for that.
ColumnSet::Storage ColumnSet::storageOf(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return Storage::Text;
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
    case AttributeType::Date:
        return Storage::Integer;
    case AttributeType::Double:
        return Storage::Real;
    case AttributeType::Binary:
    case AttributeType::Transformable:
        return Storage::Other;
    }
    return Storage::Other;
}

// The given order becomes the column order, and appendStoreRow relies on the statement listing the
// attributes in that same order.
ColumnSet::ColumnSet(const EntityDescription &entity, const std::vector<int> &attributes)
{
    m_columns.reserve(attributes.size());
    for (const int a : attributes) {
        Column &c = m_columns.emplace_back();
        c.key = entity.attribute(a).name;
        c.type = entity.attribute(a).type;
        c.attribute = a;
    }
}

int ColumnSet::columnOf(QStringView key) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].key == key)
            return int(i);
    }
    return -1;
}

void ColumnSet::reserve(qsizetype rows)
{
    m_ids.reserve(rows);
    for (Column &c : m_columns) {
        c.nil.reserve(size_t(rows));
        switch (storageOf(c.type)) {
        case Storage::Text:
            c.texts.reserve(size_t(rows));
            break;
        case Storage::Integer:
            c.integers.reserve(size_t(rows));
            break;
        case Storage::Real:
            c.reals.reserve(size_t(rows));
            break;
        case Storage::Other:
            c.others.reserve(size_t(rows));
            break;
        }
    }
}

bool ColumnSet::isNil(int column, qsizetype row) const
{
    // at() checks both indexes: a negative one turns into a huge size_t and throws
    // std::out_of_range, like one past the end.
    return m_columns.at(size_t(column)).nil.at(size_t(row));
}

const QString &ColumnSet::text(int column, qsizetype row) const
{
    const Column &c = m_columns.at(size_t(column));
    // With assertions compiled out, a call on a column of another type still finds this vector
    // empty, and at() throws.
    Q_ASSERT(storageOf(c.type) == Storage::Text);
    return c.texts.at(size_t(row));
}

qint64 ColumnSet::integer(int column, qsizetype row) const
{
    const Column &c = m_columns.at(size_t(column));
    Q_ASSERT(storageOf(c.type) == Storage::Integer);
    return c.integers.at(size_t(row));
}

double ColumnSet::real(int column, qsizetype row) const
{
    const Column &c = m_columns.at(size_t(column));
    Q_ASSERT(storageOf(c.type) == Storage::Real);
    return c.reals.at(size_t(row));
}

QVariant ColumnSet::value(int column, qsizetype row) const
{
    const Column &c = m_columns.at(size_t(column));
    // The nil flag comes first, since the placeholder under it would read as a real value: a nil
    // Date as 1970-01-01, a nil Boolean as false. Its at() also checks the row for the unchecked
    // reads below.
    if (c.nil.at(size_t(row)))
        return QVariant();
    switch (c.type) {
    case AttributeType::String:
        return QVariant(c.texts[size_t(row)]);
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        return QVariant(qlonglong(c.integers[size_t(row)]));
    case AttributeType::Boolean:
        return QVariant(c.integers[size_t(row)] != 0);
    case AttributeType::Date:
        return QVariant(QDateTime::fromMSecsSinceEpoch(c.integers[size_t(row)], Qt::UTC));
    case AttributeType::Double:
        return QVariant(c.reals[size_t(row)]);
    case AttributeType::Binary:
    case AttributeType::Transformable:
        return c.others[size_t(row)];
    }
    return QVariant();
}

void ColumnSet::appendNil(Column &c)
{
    // A placeholder is pushed so that later rows keep their index: nil and then 7 give integers
    // {0, 7} and nil {true, false}, and row 1 still reads 7.
    c.nil.push_back(true);
    switch (storageOf(c.type)) {
    case Storage::Text:
        c.texts.emplace_back();
        break;
    case Storage::Integer:
        c.integers.push_back(0);
        break;
    case Storage::Real:
        c.reals.push_back(0);
        break;
    case Storage::Other:
        c.others.emplace_back();
        break;
    }
}

void ColumnSet::appendStoreRow(
    sqlite3_stmt *stmt, int firstColumn, const ObjectId &id, const StoreModel &model)
{
    // Read as attributevalues::read reads a value, without the QVariant in between.
    int col = firstColumn;
    for (Column &c : m_columns) {
        // The position moves on for a nil value too; with firstColumn 2, three columns read
        // positions 2, 3 and 4.
        const int at = col++;
        // The type is asked before any value is read, because SQLite leaves it undefined after a
        // conversion, and a NULL read as an integer would look like 0.
        if (sqlite3_column_type(stmt, at) == SQLITE_NULL) {
            appendNil(c);
            continue;
        }
        c.nil.push_back(false);
        switch (c.type) {
        case AttributeType::String: {
            const void *text = sqlite3_column_text16(stmt, at);
            const int bytes = sqlite3_column_bytes16(stmt, at);
            // The length is in bytes and a QChar takes two, so 10 bytes make 5 QChars. The QString
            // copies them, as SQLite's buffer does not outlive the next step.
            c.texts.emplace_back(reinterpret_cast<const QChar *>(text), bytes / 2);
            break;
        }
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
        case AttributeType::Date:
            c.integers.push_back(sqlite3_column_int64(stmt, at));
            break;
        case AttributeType::Boolean:
            c.integers.push_back(sqlite3_column_int64(stmt, at) != 0 ? 1 : 0);
            break;
        case AttributeType::Double:
            c.reals.push_back(sqlite3_column_double(stmt, at));
            break;
        case AttributeType::Binary: {
            const void *blob = sqlite3_column_blob(stmt, at);
            const int bytes = sqlite3_column_bytes(stmt, at);
            c.others.emplace_back(QByteArray(static_cast<const char *>(blob), bytes));
            break;
        }
        case AttributeType::Transformable: {
            const void *blob = sqlite3_column_blob(stmt, at);
            const int bytes = sqlite3_column_bytes(stmt, at);
            c.others.push_back(model.decodeTransformable(QByteArray(static_cast<const char *>(blob), bytes)));
            break;
        }
        }
    }
    m_ids.append(id);
}

void ColumnSet::appendValues(const std::vector<QVariant> &values, const ObjectId &id)
{
    for (Column &c : m_columns) {
        // The index is the attribute's place in the entity, not the column's: columns made for
        // attributes 4 and 1 read values[4] and values[1].
        const QVariant &v = values.at(size_t(c.attribute));
        if (!v.isValid()) {
            appendNil(c);
            continue;
        }
        c.nil.push_back(false);
        switch (c.type) {
        case AttributeType::String:
            c.texts.push_back(v.toString());
            break;
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
            c.integers.push_back(v.toLongLong());
            break;
        case AttributeType::Boolean:
            c.integers.push_back(v.toBool() ? 1 : 0);
            break;
        case AttributeType::Date:
            c.integers.push_back(v.toDateTime().toMSecsSinceEpoch());
            break;
        case AttributeType::Double:
            c.reals.push_back(v.toDouble());
            break;
        case AttributeType::Binary:
        case AttributeType::Transformable:
            c.others.push_back(v);
            break;
        }
    }
    m_ids.append(id);
}

} // namespace store
