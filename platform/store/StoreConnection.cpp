/*
 * Owns one SQLite handle and the statements prepared on it, keyed by their exact SQL text. Callers
 * borrow statements from the cache and do not finalize them; the destructor or a cache flush does
 * that.
 */
#include "platform/store/StoreConnection.h"

#include <sqlite3.h>

namespace store {

StoreConnection::StoreConnection(sqlite3 *db)
    : m_db(db)
{
}

StoreConnection::~StoreConnection()
{
    // Statements go first, since sqlite3_close_v2 keeps the connection alive until its last
    // statement is finalized.
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
}

sqlite3_stmt *StoreConnection::prepare(const QByteArray &sql, StoreError *error)
{
    auto it = m_cache.constFind(sql);
    if (it != m_cache.constEnd()) {
        sqlite3_reset(*it);
        // A reset alone keeps the old bindings, so the previous caller's values would carry over.
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(
        m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, StoreError::Code::Sqlite, QStringLiteral("cannot prepare a statement"));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // Keep the cache from growing without bound (predicates make many one-off texts). Only
    // outside a transaction: a save holds statements across prepare() calls, and those must
    // stay valid until it ends.
    if (m_cache.size() > 256 && sqlite3_get_autocommit(m_db)) {
        // At 257 cached texts, the next new one empties the cache and becomes its only entry; it
        // is not inserted yet, so it survives the flush.
        for (sqlite3_stmt *old : std::as_const(m_cache))
            sqlite3_finalize(old);
        m_cache.clear();
    }
    m_cache.insert(sql, stmt);
    return stmt;
}

bool StoreConnection::exec(const QByteArray &sql, StoreError *error)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // SQLite may leave the message null, and the code's generic text then stands in.
        StoreError::set(
            error, StoreError::Code::Sqlite, QString::fromUtf8(message ? message : sqlite3_errstr(rc)), rc);
        sqlite3_free(message);
        return false;
    }
    return true;
}

void StoreConnection::setError(StoreError *error, StoreError::Code code, const QString &what) const
{
    if (!error)
        return;
    // Reads the connection's latest error, so call this before another SQLite call replaces it.
    const int rc = sqlite3_extended_errcode(m_db);
    StoreError::set(error, code, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)), rc);
}

} // namespace store
