/*
 * Writes a context's pending changes in one SQLite transaction, then brings the records into line
 * with what was stored. run() drives the sequence: writeAndCommit() sends inserts, updates and
 * deletes through Transaction and collects an Outcome, applyToContext() consumes it, and
 * notifyObservers() passes on the resulting event. A false from any step ends the chain and leads
 * to a rollback. The connection mutex is taken for the transaction only, so the records are
 * updated and observers called after its release.
 */
#include "platform/store/ContextSave.h"

#include "platform/store/AttributeValues.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/RecordAccess.h"
#include "platform/store/RowReader.h"
#include "platform/store/StoreConnection.h"
#include "platform/store/StoreCoordinator.h"

#include <sqlite3.h>

namespace store {

namespace av = attributevalues;
using RA = RecordAccess;

namespace {

// Embedded quotes are not doubled: this relies on names of letters, digits and underscores, as
// isValidName() demands. The quotes let an attribute called order or group serve as a column.
QByteArray quotedName(const QString &name)
{
    return '"' + name.toUtf8() + '"';
}

} // namespace

struct ContextSave::InsertPlan
{
    RecordPtr record;
    qint64 pk = 0;
};

struct ContextSave::UpdatePlan
{
    RecordPtr record;
    bool vanished = false; // the row was deleted by someone else
    std::vector<QVariant> values; // in-memory and committed values after the save
    qint64 version = 0;
    // Stays empty when the store's values won every conflict; the record is then left out of the
    // event's updates.
    QStringList written;
};

struct ContextSave::Outcome
{
    std::vector<InsertPlan> inserts;
    std::vector<UpdatePlan> updates;
    std::vector<RecordPtr> deletes;
};

class ContextSave::Transaction
{
public:
    Transaction(StoreConnection &c, StoreError *error)
        : m_c(c)
        , m_error(error)
    {
    }

    // Steps a prepared statement to completion; the fault injector may fail it first.
    bool step(sqlite3_stmt *stmt, const QByteArray &sql)
    {
        if (m_c.injectFault(sql)) {
            StoreError::set(
                m_error, StoreError::Code::SaveFailed, QStringLiteral("injected failure"), SQLITE_IOERR);
            // The statement is reset on failure as well, so it does not stay in the middle of an
            // execution when the rollback follows.
            sqlite3_reset(stmt);
            return false;
        }
        const int rc = sqlite3_step(stmt);
        // These statements return no rows, so anything but SQLITE_DONE, a busy database included,
        // fails the save.
        if (rc != SQLITE_DONE) {
            m_c.setError(m_error, StoreError::Code::SaveFailed, QStringLiteral("save failed"));
            sqlite3_reset(stmt);
            return false;
        }
        // A reset makes the statement ready for the next record but keeps its old bindings, so
        // every use has to bind all parameters again.
        sqlite3_reset(stmt);
        return true;
    }

    bool exec(const QByteArray &sql)
    {
        if (m_c.injectFault(sql)) {
            StoreError::set(
                m_error, StoreError::Code::SaveFailed, QStringLiteral("injected failure"), SQLITE_IOERR);
            return false;
        }
        if (!m_c.exec(sql, m_error)) {
            // Only the code is replaced; the other details the connection recorded stay.
            if (m_error)
                m_error->code = StoreError::Code::SaveFailed;
            return false;
        }
        return true;
    }

    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *stmt = m_c.prepare(sql, m_error);
        if (!stmt && m_error)
            m_error->code = StoreError::Code::SaveFailed;
        return stmt;
    }

    void rollback()
    {
        // SQLite ends the transaction by itself after some errors, such as a full disk, and
        // autocommit is then on again; another ROLLBACK would fail. The null error keeps the first
        // failure's details for the caller.
        if (!sqlite3_get_autocommit(m_c.handle()))
            m_c.exec("ROLLBACK", nullptr);
    }

    qint64 lastInsertRowid() const { return sqlite3_last_insert_rowid(m_c.handle()); }
    // Counts the rows of the latest finished write on this connection, so it must be read before
    // another statement runs.
    int changes() const { return sqlite3_changes(m_c.handle()); }

    // Reads a row again inside the transaction; false when it is gone or on a store error
    // (then *error is filled).
    bool readRow(const EntityDescription &e, const StoreModel &model, qint64 pk, std::vector<QVariant> *row,
        qint64 *version, StoreError *error)
    {
        return rowreader::readRow(m_c, e, model, pk, row, version, error);
    }

    void setError(const StoreError &error)
    {
        if (m_error)
            *m_error = error;
    }

private:
    StoreConnection &m_c;
    StoreError *m_error;
};

bool ContextSave::run(StoreError *error)
{
    if (!m_context.hasChanges())
        return true;
    if (!m_context.m_coordinator) {
        StoreError::set(error, StoreError::Code::NoStore, QStringLiteral("the context has no store"));
        return false;
    }
    Outcome outcome;
    outcome.inserts.reserve(size_t(m_context.m_inserted.size()));
    // Deletes need no results from the transaction, so the list is fixed here and both
    // writeDeletes() and applyToContext() walk it.
    outcome.deletes.assign(m_context.m_deleted.begin(), m_context.m_deleted.end());
    if (!writeAndCommit(&outcome, error))
        return false;
    // Committed: now, and only now, the context takes the new state.
    const SaveEvent event = applyToContext(outcome);
    notifyObservers(event);
    return true;
}

bool ContextSave::writeAndCommit(Outcome *outcome, StoreError *error)
{
    StoreConnection &connection = m_context.m_coordinator->connection();
    // Held from before the timeout changes until it is restored, so contexts taking the same mutex
    // neither inherit this timeout nor slip statements into this transaction.
    QMutexLocker lock(&connection.mutex());
    // The connection is shared by the contexts of every thread: the wait for another process's
    // lock is this context's, and the connection's usual wait comes back afterwards.
    sqlite3_busy_timeout(connection.handle(), m_context.m_saveBusyTimeoutMs);
    Transaction tx(connection, error);
    // IMMEDIATE takes the write lock at once: any wait for another process happens before a row is
    // written, and no other connection can write between a conflict's reread and its rewrite.
    bool ok = tx.exec("BEGIN IMMEDIATE");
    if (ok) {
        // The first failure skips everything after it, COMMIT included. A COMMIT that fails may
        // leave the transaction open, so it is rolled back too.
        ok = writeInserts(tx, outcome) && writeUpdates(tx, outcome) && writeDeletes(tx, *outcome)
            && tx.exec("COMMIT");
        if (!ok)
            tx.rollback();
    }
    sqlite3_busy_timeout(connection.handle(), Context::kDefaultSaveBusyTimeoutMs);
    return ok;
}

bool ContextSave::writeInserts(Transaction &tx, Outcome *outcome)
{
    const StoreModel &model = m_context.m_coordinator->model();
    // One statement per entity and key kind, built and looked up once per save.
    struct InsertStatement
    {
        QByteArray sql;
        sqlite3_stmt *stmt = nullptr;
    };
    QHash<QPair<const EntityDescription *, bool>, InsertStatement> insertStatements;
    for (const RecordPtr &r : std::as_const(m_context.m_inserted)) {
        const EntityDescription &e = *r->entity();
        // A record put back by undo keeps its old key; new ones get the next key.
        const bool explicitKey = !r->objectId().isTemporary();
        InsertStatement &is = insertStatements[qMakePair(&e, explicitKey)];
        if (!is.stmt) {
            // With attributes title and rank, an explicit key gives (z_pk, z_opt, "title", "rank")
            // VALUES (?, 1, ?, ?). Without one, z_pk and its mark are left out and SQLite picks
            // the key. The literal 1 is the version applyToContext() gives the record.
            is.sql = "INSERT INTO " + quotedName(e.tableName()) + (explicitKey ? " (z_pk, z_opt" : " (z_opt");
            QByteArray marks = explicitKey ? "?, 1" : "1";
            for (const auto &a : e.attributes()) {
                is.sql += ", " + quotedName(a.name);
                marks += ", ?";
            }
            is.sql += ") VALUES (" + marks + ')';
            is.stmt = tx.prepare(is.sql);
            if (!is.stmt)
                return false;
        }
        sqlite3_stmt *stmt = is.stmt;
        // SQLite numbers parameters from 1; a bound key takes the first place and shifts the
        // attributes by one.
        int p = 1;
        if (explicitKey)
            sqlite3_bind_int64(stmt, p++, r->objectId().primaryKey());
        const std::vector<QVariant> &values = RA::values(*r);
        for (int i = 0; i < e.attributeCount(); ++i)
            av::bind(stmt, p++, values[size_t(i)], e.attribute(i).type, model);
        if (!tx.step(stmt, is.sql))
            return false;
        // The rowid has to be read before the next insert on this connection replaces it.
        outcome->inserts.push_back({ r, tx.lastInsertRowid() });
    }
    return true;
}

bool ContextSave::writeUpdates(Transaction &tx, Outcome *outcome)
{
    for (const RecordPtr &r : std::as_const(m_context.m_changed)) {
        if (!writeUpdate(tx, r, outcome))
            return false;
    }
    return true;
}

bool ContextSave::writeUpdate(Transaction &tx, const RecordPtr &r, Outcome *outcome)
{
    const StoreModel &model = m_context.m_coordinator->model();
    const EntityDescription &e = *r->entity();
    const std::vector<QVariant> &values = RA::values(*r);
    const std::vector<QVariant> &committed = RA::committed(*r);
    if (committed.empty())
        return true; // clean after all
    // Compared by value, so an attribute changed and then set back is not written: values {A, 5}
    // against committed {A, 3} give changed = {1}.
    std::vector<int> changed;
    for (int i = 0; i < e.attributeCount(); ++i) {
        if (!av::equal(values[size_t(i)], committed[size_t(i)], e.attribute(i).type))
            changed.push_back(i);
    }
    if (changed.empty())
        return true;
    const QByteArray table = quotedName(e.tableName());
    // Answers -1 when a statement fails, otherwise the number of rows updated. With the version
    // check, 0 means the row is gone or has another z_opt.
    auto writeColumns = [&](const std::vector<int> &columns, bool checkVersion) -> int {
        QByteArray sql = "UPDATE " + table + " SET z_opt = z_opt + 1";
        for (int i : columns)
            sql += ", " + quotedName(e.attribute(i).name) + " = ?";
        sql += checkVersion ? " WHERE z_pk = ? AND z_opt = ?" : " WHERE z_pk = ?";
        sqlite3_stmt *stmt = tx.prepare(sql);
        if (!stmt)
            return -1;
        int p = 1;
        for (int i : columns)
            av::bind(stmt, p++, values[size_t(i)], e.attribute(i).type, model);
        sqlite3_bind_int64(stmt, p++, r->objectId().primaryKey());
        if (checkVersion)
            sqlite3_bind_int64(stmt, p++, RA::version(*r));
        if (!tx.step(stmt, sql))
            return -1;
        return tx.changes();
    };
    UpdatePlan plan;
    plan.record = r;
    const int n = writeColumns(changed, true);
    if (n < 0)
        return false;
    // The version matched, so the row differed from memory only in the changed attributes. A
    // record read at version 3 leaves the row, and the plan, at 4.
    if (n == 1) {
        plan.values = values;
        plan.version = RA::version(*r) + 1;
        for (int i : changed)
            plan.written.append(e.attribute(i).name);
        outcome->updates.push_back(std::move(plan));
        return true;
    }
    // Written by another context since this one read it.
    std::vector<QVariant> row;
    qint64 version = 0;
    StoreError readError;
    // False has two meanings here, so a separate error tells a failed read, which ends the save,
    // from a deleted row, which does not.
    if (!tx.readRow(e, model, r->objectId().primaryKey(), &row, &version, &readError)) {
        if (readError.isError()) {
            tx.setError(readError);
            return false;
        }
        plan.vanished = true;
        outcome->updates.push_back(std::move(plan));
        return true;
    }
    std::vector<int> write;
    for (int i : changed) {
        // Committed title A, rank 1; in memory B, 2; in the store C, 1. Rank changed only here and
        // is written under either outcome; title changed on both sides and is written only under
        // InMemoryWins, otherwise C stays.
        const bool storeChanged = !av::equal(row[size_t(i)], committed[size_t(i)], e.attribute(i).type);
        if (!storeChanged || m_context.m_policy == Context::MergePolicy::InMemoryWins)
            write.push_back(i);
    }
    // Starting from the store's row takes over attributes that only the other context changed.
    plan.values = row;
    plan.version = version;
    if (!write.empty()) {
        // No version check is needed: the write lock has been held since BEGIN, so the row is
        // still as just read. Reread at version 5, it becomes 6; with nothing to write, the plan
        // keeps 5.
        if (writeColumns(write, false) < 0)
            return false;
        plan.version = version + 1;
        for (int i : write) {
            plan.values[size_t(i)] = values[size_t(i)];
            plan.written.append(e.attribute(i).name);
        }
    }
    outcome->updates.push_back(std::move(plan));
    return true;
}

// Deletes ignore the version, so they also remove a row another context has changed since. A row
// already gone matches nothing and counts as success.
bool ContextSave::writeDeletes(Transaction &tx, const Outcome &outcome)
{
    for (const RecordPtr &r : outcome.deletes) {
        const QByteArray sql = "DELETE FROM " + quotedName(r->entity()->tableName()) + " WHERE z_pk = ?";
        sqlite3_stmt *stmt = tx.prepare(sql);
        if (!stmt)
            return false;
        sqlite3_bind_int64(stmt, 1, r->objectId().primaryKey());
        if (!tx.step(stmt, sql))
            return false;
    }
    return true;
}

SaveEvent ContextSave::applyToContext(Outcome &outcome)
{
    Context &ctx = m_context;
    const QString storeIdentifier = ctx.m_coordinator->storeIdentifier();
    SaveEvent event;
    event.storeIdentifier = storeIdentifier;
    event.inserted.reserve(qsizetype(outcome.inserts.size()));
    event.deleted.reserve(qsizetype(outcome.deletes.size()));
    for (const InsertPlan &plan : outcome.inserts) {
        Record &r = *plan.record;
        // The permanent id comes first, because the event below reads it from the record.
        RA::id(r) = ObjectId(r.entityName(), plan.pk, storeIdentifier);
        RA::committed(r).clear(); // clean: committed equals current
        RA::version(r) = 1;
        RA::inserted(r) = false;
        ctx.registerRecord(plan.record);
        event.inserted.append(r.objectId());
    }
    ctx.m_inserted.clear();
    for (UpdatePlan &plan : outcome.updates) {
        if (plan.vanished) {
            // A vanished record leaves the context without appearing in the event.
            ctx.detach(plan.record);
            continue;
        }
        Record &r = *plan.record;
        RA::committed(r).clear();
        RA::values(r) = std::move(plan.values);
        RA::version(r) = plan.version;
        if (!plan.written.isEmpty()) {
            event.updated.append(r.objectId());
            event.changedKeys.insert(r.objectId(), plan.written);
        }
    }
    ctx.m_changed.clear();
    for (const RecordPtr &r : outcome.deletes) {
        // The id is taken before the record is detached from the context.
        event.deleted.append(r->objectId());
        ctx.detach(r);
    }
    ctx.m_deleted.clear();
    return event;
}

// An event can be empty after a successful save, for instance when the only changed row had
// vanished. Because the list is copied, an observer removed during the round is still called in
// it.
void ContextSave::notifyObservers(const SaveEvent &event)
{
    if (event.isEmpty())
        return;
    const auto observers = m_context.m_observers; // an observer may remove itself
    for (const auto &observer : observers)
        observer(event);
}

} // namespace store
