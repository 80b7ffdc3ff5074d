#pragma once
// Internal to the store: reading whole rows of an entity table.
#include "platform/store/StoreError.h"

#include <QByteArray>
#include <QVariant>

#include <vector>

struct sqlite3_stmt;

namespace store {

class EntityDescription;
class StoreConnection;
class StoreModel;

namespace rowreader {

// "z_pk, z_opt, "a1", "a2" ..." for the entity, in attribute order.
QByteArray columnList(const EntityDescription &entity);
// Reads the attributes from columns starting at firstColumn (attribute order).
void readValues(sqlite3_stmt *stmt, int firstColumn, const EntityDescription &entity, const StoreModel &model,
    std::vector<QVariant> *values);
// Reads one row by key. Answers false when there is none (error filled only for a failure).
// The caller holds the connection mutex.
bool readRow(StoreConnection &connection, const EntityDescription &entity, const StoreModel &model, qint64 pk,
    std::vector<QVariant> *values, qint64 *version, StoreError *error);

} // namespace rowreader
} // namespace store
