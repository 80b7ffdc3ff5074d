/*
 * Builds the SELECT for an entity's table and turns a result row into attribute values by
 * position. Everything rests on one column layout: key, row version, then the attributes in entity
 * order, so the column list and the value reader must change together.
 */
#include "platform/store/RowReader.h"

#include "platform/store/AttributeValues.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/StoreConnection.h"
#include "platform/store/StoreModel.h"

#include <sqlite3.h>

namespace store::rowreader {

QByteArray columnList(const EntityDescription &entity)
{
    QByteArray sql = "z_pk, z_opt";
    for (const auto &a : entity.attributes())
        sql += ", \"" + a.name.toUtf8() + '"';
    return sql;
}

void readValues(sqlite3_stmt *stmt, int firstColumn, const EntityDescription &entity, const StoreModel &model,
    std::vector<QVariant> *values)
{
    const int n = entity.attributeCount();
    values->resize(size_t(n));
    // With firstColumn 2, attribute 0 comes from column 2 and attribute 3 from column 5.
    for (int i = 0; i < n; ++i)
        (*values)[size_t(i)] = attributevalues::read(stmt, firstColumn + i, entity.attribute(i).type, model);
}

bool readRow(StoreConnection &connection, const EntityDescription &entity, const StoreModel &model, qint64 pk,
    std::vector<QVariant> *values, qint64 *version, StoreError *error)
{
    const QByteArray sql
        = "SELECT " + columnList(entity) + " FROM \"" + entity.tableName().toUtf8() + "\" WHERE z_pk = ?";
    sqlite3_stmt *stmt = connection.prepare(sql, error);
    if (!stmt)
        return false;
    // Parameters count from 1 but result columns from 0, so column 1 below is z_opt.
    sqlite3_bind_int64(stmt, 1, pk);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        *version = sqlite3_column_int64(stmt, 1);
        readValues(stmt, 2, entity, model, values);
        // The statement stays cached in the connection; without the reset it would keep its read
        // open.
        sqlite3_reset(stmt);
        return true;
    }
    if (rc != SQLITE_DONE)
        connection.setError(error, StoreError::Code::Sqlite, QStringLiteral("cannot read a record"));
    sqlite3_reset(stmt);
    return false;
}

} // namespace store::rowreader
