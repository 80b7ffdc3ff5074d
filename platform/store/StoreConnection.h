#pragma once
// Internal to the store: the one SQLite connection of a store file, its statement cache and the
// mutex that serialises contexts of several threads over it. Not for use outside platform/store.
#include "platform/store/StoreError.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class StoreConnection
{
public:
    explicit StoreConnection(sqlite3 *db);
    ~StoreConnection();

    sqlite3 *handle() const { return m_db; }
    // Held around every statement and around a whole save transaction.
    QMutex &mutex() { return m_mutex; }

    // A prepared statement for sql, reset and with its bindings cleared; cached per text.
    // Null on a prepare failure (*error filled). The caller holds the mutex. The statement stays
    // valid until the next prepare() outside a transaction (inside one, until it ends).
    sqlite3_stmt *prepare(const QByteArray &sql, StoreError *error);
    // Runs sql that answers no rows (schema and transaction control).
    bool exec(const QByteArray &sql, StoreError *error);

    // Fault injection for saves (StoreCoordinator::setFaultInjector).
    std::function<bool(const QByteArray &)> faultInjector;
    // True when the injector wants this statement to fail.
    bool injectFault(const QByteArray &sql) const { return faultInjector && faultInjector(sql); }

    // Fills *error from the connection's last error.
    void setError(StoreError *error, StoreError::Code code, const QString &what) const;

private:
    sqlite3 *m_db;
    QMutex m_mutex;
    QHash<QByteArray, sqlite3_stmt *> m_cache;
};

} // namespace store
