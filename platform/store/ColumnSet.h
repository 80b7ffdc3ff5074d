#pragma once
// The values of a few attributes of every record one fetch matched, column by column, each in its
// attribute's plain type. For callers that read the same few attributes of thousands of records
// (the mind map's tree build reads six of every note): no record is made or registered, no row is
// read beyond the columns asked for, and a value is read without a QVariant.
//
// Row i is the i-th match in the fetch's order; its values are those a fetch of records would show
// at that moment: the context's pending inserts, changes and deletes included, unless the request
// leaves them out (FetchRequest::setIncludesPendingChanges).
//
// Storage by attribute type:
//   String                      QString           text()
//   Integer16/32/64, Boolean    qint64            integer() (booleans 0 or 1)
//   Date                        qint64            integer(): milliseconds since 1970-01-01 UTC
//   Double                      double            real()
//   Binary, Transformable       QVariant          value()
// Nil is kept beside the values (isNil); a nil value reads as the empty text, 0 or 0.0. value()
// answers any column as the QVariant a record would (nil invalid, dates as QDateTime in UTC).
// A column or row out of range is a caller's fault: the typed reads assert.
//
// Thread contract: a plain value, made on the context's thread; once made it may be read and
// copied on any thread.
#include "platform/store/AttributeDescription.h"
#include "platform/store/ObjectId.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

struct sqlite3_stmt;

namespace store {

class EntityDescription;
class StoreModel;

class ColumnSet
{
public:
    ColumnSet() = default;

    qsizetype rowCount() const { return m_ids.size(); }
    int columnCount() const { return int(m_columns.size()); }
    // The column of an attribute, or -1 when it was not fetched.
    int columnOf(QStringView key) const;
    const QString &key(int column) const { return m_columns.at(size_t(column)).key; }
    AttributeType type(int column) const { return m_columns.at(size_t(column)).type; }

    // The matched record's id (temporary for a pending insert).
    const ObjectId &objectId(qsizetype row) const { return m_ids.at(row); }
    const QList<ObjectId> &objectIds() const { return m_ids; }

    bool isNil(int column, qsizetype row) const;
    const QString &text(int column, qsizetype row) const;
    qint64 integer(int column, qsizetype row) const;
    double real(int column, qsizetype row) const;
    QVariant value(int column, qsizetype row) const;

private:
    friend class ContextFetch;
    struct Column
    {
        QString key;
        AttributeType type = AttributeType::String;
        int attribute = -1; // index in the entity
        std::vector<QString> texts;
        std::vector<qint64> integers;
        std::vector<double> reals;
        std::vector<QVariant> others;
        std::vector<bool> nil;
    };
    enum class Storage { Text, Integer, Real, Other };
    static Storage storageOf(AttributeType type);

    // For the fetch: the columns of these attributes of `entity`, no rows yet.
    ColumnSet(const EntityDescription &entity, const std::vector<int> &attributes);
    void reserve(qsizetype rows);
    // A store row whose fetched columns start at `firstColumn`, in the order of the attributes.
    void appendStoreRow(sqlite3_stmt *stmt, int firstColumn, const ObjectId &id, const StoreModel &model);
    // A row from a record's values (attribute order, normalised as records hold them).
    void appendValues(const std::vector<QVariant> &values, const ObjectId &id);
    void appendNil(Column &column);

    std::vector<Column> m_columns;
    QList<ObjectId> m_ids;
};

} // namespace store
