#pragma once
// Internal to the store: the on-disk schema. Checks an existing file before anything is written,
// creates the tables of a new store and adds what an older store lacks. An attribute an older store
// keeps as an integer may be a double in the model: it opens, and its type is recorded anew.
//
// Layout of a store file:
//   PRAGMA application_id = kApplicationId, user_version = kFormatVersion
//   vl_store_meta(key PRIMARY KEY, value)   "format" = kFormatName, "format_version", "model",
//                                           "store_id" (UUID of this store)
//   vl_store_attributes(entity, name, type) every attribute ever written, with its type name
//   "e_<Entity>"(z_pk INTEGER PRIMARY KEY AUTOINCREMENT, z_opt INTEGER NOT NULL, "<attr>" ...)
//        z_opt counts the writes of the row (optimistic locking); AUTOINCREMENT keeps keys of
//        deleted rows from being reused, so an ObjectId never names a different record later.
//   "i_<Entity>_<attr>" indexes of indexed attributes.
#include "platform/store/StoreError.h"

#include <QString>

struct sqlite3;

namespace store {

class StoreModel;

class StoreSchema
{
public:
    static constexpr int kApplicationId = 0x564C4F53; // "VLOS"
    static constexpr int kFormatVersion = 1;
    static const char *const kFormatName;

    // Reads and judges an existing store without writing. On success fills *storeId.
    static bool inspect(
        sqlite3 *db, const StoreModel &model, bool verifyIntegrity, QString *storeId, StoreError *error);
    // Creates the schema of a new store (inside its own transaction). Fills *storeId.
    static bool create(sqlite3 *db, const StoreModel &model, QString *storeId, StoreError *error);
    // Adds missing tables, columns and indexes (inside its own transaction).
    static bool migrate(sqlite3 *db, const StoreModel &model, StoreError *error);
};

} // namespace store
