#pragma once
// One open store file and the model it holds. Owns the single SQLite connection of that file;
// every context made over the coordinator reaches the file through it, one statement or one save
// transaction at a time (an internal mutex), so contexts on different threads may share it.
//
// Opening checks before it writes: a file that is not SQLite, is damaged or truncated, holds no
// store of our format, holds a store of another model or of a newer format is refused with an
// error, and the file is left exactly as it was. A WAL store whose file or folder this process
// may not write (a read-only mount) is refused as such (CannotOpen), never as damaged. An
// accepted store written by an older model gets the missing tables and columns (new attributes
// read nil) and indexes, in one transaction.
//
// Thread contract: open() and the accessors from any thread; the coordinator lives as long as
// any context holds it (shared ownership).
#include "platform/store/StoreError.h"
#include "platform/store/StoreModel.h"
#include "platform/store/StoreOptions.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace store {

class StoreConnection;

class StoreCoordinator
{
public:
    // Opens (or creates) the store at path. Answers null and fills *error on failure; the file is
    // then untouched. The folder must exist.
    static std::shared_ptr<StoreCoordinator> open(std::shared_ptr<const StoreModel> model,
        const QString &path, const StoreOptions &options = {}, StoreError *error = nullptr);
    ~StoreCoordinator();

    const StoreModel &model() const { return *m_model; }
    std::shared_ptr<const StoreModel> sharedModel() const { return m_model; }
    const QString &path() const { return m_path; }
    // The store's own identifier (a UUID written when the file was created); part of every
    // permanent ObjectId of this store.
    const QString &storeIdentifier() const { return m_storeIdentifier; }
    const StoreOptions &options() const { return m_options; }

    // Test seam for fault injection: called with the SQL text before each statement that a save
    // runs (BEGIN and COMMIT included); answering true makes that statement fail as if SQLite
    // had reported an I/O error. Null removes the injector.
    using FaultInjector = std::function<bool(const QByteArray &sql)>;
    void setFaultInjector(FaultInjector injector);

    // The connection, for contexts and the store's own helpers only.
    StoreConnection &connection() const { return *m_connection; }

private:
    StoreCoordinator() = default;
    std::shared_ptr<const StoreModel> m_model;
    QString m_path;
    QString m_storeIdentifier;
    StoreOptions m_options;
    std::unique_ptr<StoreConnection> m_connection;
};

} // namespace store
