/*
 * Judges, creates and upgrades the tables of a store file over a raw SQLite handle. An existing
 * file is to pass inspect first, which compares its header, metadata and recorded attribute types
 * with the model; migrate repeats none of those checks and just adds what is lacking. A new file
 * goes through create instead. Both writing paths run inside inTransaction, so a failure part way
 * leaves the file as it was. The table of recorded attributes ties the methods together: create
 * and migrate write it, inspect and migrate read it.
 */
#include "platform/store/StoreSchema.h"

#include "platform/store/StoreModel.h"

#include <QSet>
#include <QUuid>

#include <sqlite3.h>

#include <functional>

namespace store {

const char *const StoreSchema::kFormatName = "vellorance-object-store";

namespace {

QByteArray quoted(const QString &name)
{
    // Names are checked by EntityDescription::isValidName (letters, digits, '_'), so quoting
    // can never be escaped; the quotes only keep SQL keywords usable as attribute names.
    return '"' + name.toUtf8() + '"';
}

// The affinity only shapes the column. Several types share INTEGER, so a column cannot tell a
// Boolean from a Date; the exact type name is kept by recordAttributes.
const char *columnAffinity(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return "TEXT";
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
    case AttributeType::Date:
        return "INTEGER";
    case AttributeType::Double:
        return "REAL";
    case AttributeType::Binary:
    case AttributeType::Transformable:
        return "BLOB";
    }
    return "BLOB";
}

// An attribute stored as an integer that the model now declares a double still reads: every
// integer its rows hold is the same number as a double, and its column takes fractions as well.
bool widensTo(const QString &stored, AttributeType type)
{
    // The widening goes one way: stored as Integer32 and declared Double is accepted, stored as
    // Double and declared Integer32 is not. Boolean and Date are left out although their columns
    // are INTEGER too.
    return type == AttributeType::Double
        && (stored == attributeTypeName(AttributeType::Integer16)
            || stored == attributeTypeName(AttributeType::Integer32)
            || stored == attributeTypeName(AttributeType::Integer64));
}

bool exec(
    sqlite3 *db, const QByteArray &sql, StoreError *error, StoreError::Code code = StoreError::Code::Sqlite)
{
    // SQLite allocates the message, so it has to go back through sqlite3_free. It can stay null on
    // failure, in which case the general text for the result code is used.
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // Read before any other call on the connection, which could replace the extended code.
        const int ext = sqlite3_extended_errcode(db);
        StoreError::set(error, code, QString::fromUtf8(message ? message : sqlite3_errstr(rc)), ext);
        sqlite3_free(message);
        return false;
    }
    return true;
}

StoreError::Code codeFor(int rc)
{
    // The low byte is the primary code and the higher bits only refine it. A failed read,
    // SQLITE_IOERR_READ, is 266, and 266 & 0xff is 10, SQLITE_IOERR, so it lands on Corrupt.
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_IOERR:
        return StoreError::Code::Corrupt;
    case SQLITE_NOTADB:
        return StoreError::Code::NotAStore;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return StoreError::Code::CannotOpen;
    default:
        return StoreError::Code::Sqlite;
    }
}

// Runs a query; calls row for each row. Failures map to Corrupt / NotAStore where SQLite says so.
template <class F> bool query(sqlite3 *db, const char *sql, StoreError *error, F row)
{
    // The statement is valid only during the row callback, which must copy what it wants to keep.
    // A failed prepare leaves it null, so that early return has nothing to finalize.
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        StoreError::set(
            error, codeFor(rc), QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
        return false;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    // Anything but SQLITE_DONE means the loop broke off. Rows delivered before that have already
    // reached the callback, so callers must discard what they gathered when this answers false.
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        StoreError::set(
            error, codeFor(rc), QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
    sqlite3_finalize(stmt);
    return ok;
}

QString text(sqlite3_stmt *stmt, int col)
{
    // The text is fetched before its length, because sqlite3_column_text may convert the value and
    // sqlite3_column_bytes then counts the UTF-8 bytes of the result. SQL NULL becomes a null
    // QString.
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(stmt, col)) : QString();
}

bool createTable(sqlite3 *db, const EntityDescription &entity, StoreError *error)
{
    // An entity Person with a String name and an Integer32 age gives "e_Person" with z_pk, z_opt,
    // "name" TEXT and "age" INTEGER. Attribute columns carry no NOT NULL, so nil can be stored.
    // There is no IF NOT EXISTS: a table that is already there is an error, which is why migrate
    // probes first.
    QByteArray sql = "CREATE TABLE " + quoted(entity.tableName())
        + " (z_pk INTEGER PRIMARY KEY AUTOINCREMENT, z_opt INTEGER NOT NULL DEFAULT 1";
    for (const auto &a : entity.attributes())
        sql += ", " + quoted(a.name) + ' ' + columnAffinity(a.type);
    sql += ')';
    return exec(db, sql, error);
}

// Writes the model's present type for each attribute of the entity. (entity, name) is the primary
// key, so OR REPLACE makes repeating this harmless and also turns a widened Integer32 record into
// Double. Records of attributes the model no longer has are left alone.
bool recordAttributes(sqlite3 *db, const EntityDescription &entity, StoreError *error)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db,
            "INSERT OR REPLACE INTO vl_store_attributes(entity, name, type) VALUES (?, ?, ?)", -1, &stmt,
            nullptr)
        != SQLITE_OK) {
        StoreError::set(error, StoreError::Code::Sqlite, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    bool ok = true;
    const QByteArray entityName = entity.name().toUtf8();
    for (const auto &a : entity.attributes()) {
        const QByteArray name = a.name.toUtf8();
        const QByteArray type = attributeTypeName(a.type).toUtf8();
        // A statement that has been stepped must be reset before it takes new bindings; on the
        // first round this does nothing.
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, entityName.constData(), int(entityName.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, type.constData(), int(type.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            StoreError::set(error, StoreError::Code::Sqlite, QString::fromUtf8(sqlite3_errmsg(db)));
            ok = false;
            break;
        }
    }
    sqlite3_finalize(stmt);
    return ok;
}

// Can be repeated at will thanks to IF NOT EXISTS, but the columns must exist by now. An indexed
// age of Person gets the index "i_Person_age", and migrate builds the same name to see whether it
// is missing.
bool createIndexes(sqlite3 *db, const EntityDescription &entity, StoreError *error)
{
    for (const auto &a : entity.attributes()) {
        if (!a.indexed)
            continue;
        const QByteArray sql = "CREATE INDEX IF NOT EXISTS " + quoted("i_" + entity.name() + '_' + a.name)
            + " ON " + quoted(entity.tableName()) + " (" + quoted(a.name) + ')';
        if (!exec(db, sql, error))
            return false;
    }
    return true;
}

// Runs work between BEGIN and COMMIT and undoes everything when it answers false. It cannot be
// nested, since SQLite refuses a BEGIN inside an open transaction.
bool inTransaction(sqlite3 *db, StoreError *error, const std::function<bool()> &work)
{
    // IMMEDIATE takes the write lock at once, so a file held by another writer fails here, before
    // any work is done, and not at the first write.
    if (!exec(db, "BEGIN IMMEDIATE", error))
        return false;
    if (!work()) {
        // No error object is passed, so the report of the step that failed is kept even if the
        // rollback fails too.
        exec(db, "ROLLBACK", nullptr);
        return false;
    }
    if (!exec(db, "COMMIT", error)) {
        // A failed COMMIT, for example on a busy file, can leave the transaction open; without
        // this the connection would stay inside it.
        exec(db, "ROLLBACK", nullptr);
        return false;
    }
    return true;
}

} // namespace

// The checks run from general to specific: damage, file identity, format version, model name,
// store id, attribute types. Each stops at the first failure with its own error code, and storeId
// is written only once all of them have passed.
bool StoreSchema::inspect(
    sqlite3 *db, const StoreModel &model, bool verifyIntegrity, QString *storeId, StoreError *error)
{
    if (verifyIntegrity) {
        // The argument 1 limits the check to one reported problem, so verdict holds either "ok" or
        // the first thing found.
        QString verdict;
        if (!query(db, "PRAGMA quick_check(1)", error, [&](sqlite3_stmt *s) { verdict = text(s, 0); })) {
            // A check that could not start (the file may not be written, or another process holds
            // it) says nothing about the contents: those keep their own codes.
            if (error && error->code == StoreError::Code::Sqlite && !error->isBusy())
                error->code = StoreError::Code::Corrupt;
            return false;
        }
        if (verdict != QLatin1String("ok")) {
            StoreError::set(
                error, StoreError::Code::Corrupt, QStringLiteral("the store file is damaged: ") + verdict);
            return false;
        }
    }
    int applicationId = 0;
    if (!query(db, "PRAGMA application_id", error,
            [&](sqlite3_stmt *s) { applicationId = sqlite3_column_int(s, 0); }))
        return false;
    // The table is looked up before it is read, so that a foreign SQLite database is answered with
    // NotAStore and not with an SQL error about a missing table.
    bool hasMeta = false;
    if (!query(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'vl_store_meta'", error,
            [&](sqlite3_stmt *) { hasMeta = true; }))
        return false;
    if (applicationId != kApplicationId || !hasMeta) {
        StoreError::set(error, StoreError::Code::NotAStore, QStringLiteral("the file holds no object store"));
        return false;
    }
    QHash<QString, QString> meta;
    if (!query(db, "SELECT key, value FROM vl_store_meta", error,
            [&](sqlite3_stmt *s) { meta.insert(text(s, 0), text(s, 1)); }))
        return false;
    if (meta.value(QStringLiteral("format")) != QLatin1String(kFormatName)) {
        StoreError::set(error, StoreError::Code::NotAStore, QStringLiteral("the file holds no object store"));
        return false;
    }
    // A missing or non-numeric version leaves ok false and is refused as well. With kFormatVersion
    // at 1, "1" passes and "2" does not.
    bool ok = false;
    const int version = meta.value(QStringLiteral("format_version")).toInt(&ok);
    if (!ok || version < 1 || version > kFormatVersion) {
        StoreError::set(error, StoreError::Code::WrongModel,
            QStringLiteral("the store was written by a newer version (format %1)")
                .arg(meta.value(QStringLiteral("format_version"))));
        return false;
    }
    if (meta.value(QStringLiteral("model")) != model.name()) {
        StoreError::set(error, StoreError::Code::WrongModel,
            QStringLiteral("the store holds model \"%1\", not \"%2\"")
                .arg(meta.value(QStringLiteral("model")), model.name()));
        return false;
    }
    const QString id = meta.value(QStringLiteral("store_id"));
    // fromString answers a null UUID for absent or malformed text, and accepts the form without
    // braces that create writes.
    if (QUuid::fromString(id).isNull()) {
        StoreError::set(
            error, StoreError::Code::NotAStore, QStringLiteral("the store has no valid identifier"));
        return false;
    }
    // Names consist of letters, digits and '_', so the '.' in a key separates entity and attribute
    // without ambiguity.
    QHash<QString, QString> types; // "Entity.attr" -> type name
    if (!query(db, "SELECT entity, name, type FROM vl_store_attributes", error,
            [&](sqlite3_stmt *s) { types.insert(text(s, 0) + '.' + text(s, 1), text(s, 2)); }))
        return false;
    for (const EntityDescription *e : model.entities()) {
        for (const auto &a : e->attributes()) {
            // An attribute without a record gives an empty string and passes, because migrate will
            // add it. The loop walks the model, so recorded attributes that the model has dropped
            // raise no conflict. String against Integer32 is a conflict, Integer32 against Double
            // is not.
            const QString stored = types.value(e->name() + '.' + a.name);
            if (!stored.isEmpty() && stored != attributeTypeName(a.type) && !widensTo(stored, a.type)) {
                StoreError::set(error, StoreError::Code::SchemaConflict,
                    QStringLiteral("attribute %1.%2 is stored as %3, the model says %4")
                        .arg(e->name(), a.name, stored, attributeTypeName(a.type)));
                return false;
            }
        }
    }
    *storeId = id;
    return true;
}

// Expects a database without these tables, as no CREATE here tolerates an existing one. The id is
// chosen up front but handed out only after the commit, so on failure storeId keeps its old value.
bool StoreSchema::create(sqlite3 *db, const StoreModel &model, QString *storeId, StoreError *error)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const bool ok = inTransaction(db, error, [&] {
        if (!exec(db, "PRAGMA application_id = " + QByteArray::number(kApplicationId), error)
            || !exec(db, "PRAGMA user_version = " + QByteArray::number(kFormatVersion), error)
            || !exec(db, "CREATE TABLE vl_store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)", error)
            || !exec(db,
                "CREATE TABLE vl_store_attributes (entity TEXT NOT NULL, name TEXT NOT NULL, "
                "type TEXT NOT NULL, PRIMARY KEY (entity, name))",
                error))
            return false;
        // The values are our own constants and a UUID: no outside text reaches this statement.
        const QByteArray meta = QByteArray("INSERT INTO vl_store_meta (key, value) VALUES ('format', '")
            + kFormatName + "'), ('format_version', '" + QByteArray::number(kFormatVersion)
            + "'), ('store_id', '" + id.toLatin1() + "')";
        if (!exec(db, meta, error))
            return false;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(
                db, "INSERT INTO vl_store_meta (key, value) VALUES ('model', ?)", -1, &stmt, nullptr)
            != SQLITE_OK)
            return false;
        // The model's name comes from the caller, so it is bound as a parameter and not joined
        // into the SQL as the constants above are.
        const QByteArray name = model.name().toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const bool inserted = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
        if (!inserted) {
            StoreError::set(error, StoreError::Code::Sqlite, QString::fromUtf8(sqlite3_errmsg(db)));
            return false;
        }
        // The order within an entity matters: an index needs its table. An entity that fails takes
        // the whole schema back with it.
        for (const EntityDescription *e : model.entities()) {
            if (!createTable(db, *e, error) || !recordAttributes(db, *e, error)
                || !createIndexes(db, *e, error))
                return false;
        }
        return true;
    });
    if (ok)
        *storeId = id;
    return ok;
}

// Works in two passes: the first compares the file with the model and collects work, the second
// carries it out in one transaction. If Person gains an indexed Integer32 age, the first pass
// queues an ALTER TABLE adding "age" INTEGER and lists Person as unrecorded; the second adds the
// column, records the type and creates i_Person_age. Columns and tables the model no longer
// mentions stay.
bool StoreSchema::migrate(sqlite3 *db, const StoreModel &model, StoreError *error)
{
    // First a read-only pass that lists what is missing, so that opening an up-to-date store
    // writes nothing at all.
    QHash<QString, QString> recorded; // "Entity.attr" -> type name
    if (!query(db, "SELECT entity, name, type FROM vl_store_attributes", error,
            [&](sqlite3_stmt *s) { recorded.insert(text(s, 0) + '.' + text(s, 1), text(s, 2)); }))
        return false;
    QSet<QString> indexes;
    if (!query(db, "SELECT name FROM sqlite_schema WHERE type = 'index'", error,
            [&](sqlite3_stmt *s) { indexes.insert(text(s, 0)); }))
        return false;
    // statements holds the columns to add; unrecorded holds the entities whose table, records or
    // indexes need work. An entity can have a part in both.
    QList<QByteArray> statements;
    QList<const EntityDescription *> unrecorded;
    for (const EntityDescription *e : model.entities()) {
        QSet<QString> columns;
        bool exists = false;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &stmt, nullptr)
            != SQLITE_OK) {
            StoreError::set(error, StoreError::Code::Sqlite, QString::fromUtf8(sqlite3_errmsg(db)));
            return false;
        }
        const QByteArray table = e->tableName().toUtf8();
        sqlite3_bind_text(stmt, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            exists = true;
            columns.insert(text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        bool needsRecord = false;
        // A new entity needs no comparison by column: createTable makes all of them in the second
        // pass, where the empty statement is skipped.
        if (!exists) {
            statements.append(QByteArray()); // placeholder: create the whole table
            unrecorded.append(e);
            continue;
        }
        for (const auto &a : e->attributes()) {
            // The new column has no default and accepts NULL, so rows written earlier read as nil
            // for this attribute.
            if (!columns.contains(a.name))
                statements.append("ALTER TABLE " + quoted(e->tableName()) + " ADD COLUMN " + quoted(a.name)
                    + ' ' + columnAffinity(a.type));
            // A missing record, or a widened type (recorded again as the model's).
            if (recorded.value(e->name() + '.' + a.name) != attributeTypeName(a.type))
                needsRecord = true;
            if (a.indexed && !indexes.contains("i_" + e->name() + '_' + a.name))
                needsRecord = true; // createIndexes below adds it
        }
        // Added once per entity however many attributes need it, as the second pass handles an
        // entity's records and indexes together.
        if (needsRecord)
            unrecorded.append(e);
    }
    if (statements.isEmpty() && unrecorded.isEmpty())
        return true;
    return inTransaction(db, error, [&] {
        // Columns come first, because createIndexes below may refer to one that was only just
        // added.
        for (const QByteArray &sql : statements) {
            if (!sql.isEmpty() && !exec(db, sql, error))
                return false;
        }
        for (const EntityDescription *e : unrecorded) {
            // The list mixes entities without a table and entities that lack only a record or an
            // index. The probe tells them apart, and it runs under the write lock, so it sees the
            // tables as they are now.
            bool exists = false;
            const QByteArray probe = "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '"
                + e->tableName().toUtf8() + "'"; // a checked name: letters, digits, '_'
            if (!query(db, probe.constData(), error, [&](sqlite3_stmt *) { exists = true; }))
                return false;
            if (!exists && !createTable(db, *e, error))
                return false;
            if (!recordAttributes(db, *e, error) || !createIndexes(db, *e, error))
                return false;
        }
        return true;
    });
}

} // namespace store
