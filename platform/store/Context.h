#pragma once
// A scratch pad of records over one store (the managed object context): records are fetched
// into it, changed, inserted and deleted in memory, and written by save() in one transaction.
//
// Merge policy (property by property, only attributes that both sides changed are in conflict):
//   InMemoryWins - the main context: when saved changes of another context are merged in, or
//                  when this context saves over a row changed since it was read, this context's
//                  unsaved values are kept.
//   StoreWins    - per-thread contexts: the values in the store (or in the merged save) win,
//                  and this context's conflicting unsaved values are dropped.
//
// Undo: while undo registration is on, every insert, delete and attribute change is reported to
// the undo registrar with what is needed to revert it (see UndoChange). It is off by default.
//
// Thread contract: a context belongs to the thread that made it (ownerThread()); all calls, and
// all use of its records, happen there. The context remembers the QThread object, not a POSIX
// thread id, so a later thread that reuses a finished thread's id is never taken for the owner.
#include "platform/store/ColumnSet.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectId.h"
#include "platform/store/Record.h"
#include "platform/store/SaveEvent.h"
#include "platform/store/StoreError.h"
#include "platform/store/UndoChange.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace store {

class StoreCoordinator;

// Everything a fetch can answer; only the member of the request's result type is filled.
struct FetchResult
{
    QList<RecordPtr> objects;
    QList<ObjectId> objectIds;
    QList<QVariantMap> dictionaries;
    ColumnSet columns;
    qint64 count = 0;
};

class Context
{
public:
    enum class MergePolicy { InMemoryWins, StoreWins };

    Context(std::shared_ptr<StoreCoordinator> coordinator, MergePolicy policy);
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    const std::shared_ptr<StoreCoordinator> &coordinator() const { return m_coordinator; }
    MergePolicy mergePolicy() const { return m_policy; }
    void setMergePolicy(MergePolicy policy) { m_policy = policy; }

    // The thread that made the context; null once that thread's QThread object is gone. For
    // logs and the owning thread itself; other threads use the two calls below.
    QThread *ownerThread() const { return m_owner.data(); }
    // True until the owning thread has exited. Safe from any thread.
    bool isOwnerThreadAlive() const { return !m_ownerToken.expired(); }
    // True on the owning thread only; never on a later thread, even one that reuses the exited
    // owner's POSIX thread id or QThread address. Safe from any thread.
    bool isOwnedByCurrentThread() const;

    // --- Inserting and deleting ---------------------------------------------------------------
    // A new record of the entity (made by its record class), inserted with a temporary id and
    // all attributes nil. Null for an unknown entity.
    RecordPtr insertNewObject(const QString &entityName);
    // Inserts a record again: a record deleted in this context (pending) is restored; a record
    // whose deletion was saved is written back under its old id at the next save. Used by undo.
    bool insertObject(const RecordPtr &record);
    // Marks a record deleted; a pending insert is simply dropped. Records of other contexts are
    // refused.
    void deleteObject(const RecordPtr &record);

    // --- Looking up -----------------------------------------------------------------------
    // The record with that id, registered in this context, read from the store when needed;
    // null when the id is temporary and unknown here, or no such row exists (error filled only
    // for store failures).
    RecordPtr existingObject(const ObjectId &id, StoreError *error = nullptr);
    // The registered record with that id, or null; never reads the store.
    RecordPtr registeredObject(const ObjectId &id) const;

    // --- Fetching ---------------------------------------------------------------------------
    // Runs the request. On failure (unknown entity or key, invalid predicate, store error)
    // answers an empty result and fills *error.
    FetchResult execute(const FetchRequest &request, StoreError *error = nullptr);
    QList<RecordPtr> fetchObjects(const FetchRequest &request, StoreError *error = nullptr);
    QList<ObjectId> fetchObjectIds(const FetchRequest &request, StoreError *error = nullptr);
    QList<QVariantMap> fetchDictionaries(const FetchRequest &request, StoreError *error = nullptr);
    // The request's properties to fetch (all attributes when it names none) of every match, one
    // column each; an empty set on failure.
    ColumnSet fetchColumns(const FetchRequest &request, StoreError *error = nullptr);
    // -1 on failure.
    qint64 count(const FetchRequest &request, StoreError *error = nullptr);

    // --- Changes ------------------------------------------------------------------------------
    bool hasChanges() const;
    QList<RecordPtr> insertedObjects() const;
    QList<RecordPtr> updatedObjects() const;
    QList<RecordPtr> deletedObjects() const;

    // Writes every pending change in one transaction. On success the records are clean,
    // inserted records carry permanent ids, deleted ones have left the context, and the did-save
    // observers run (on this thread) with the SaveEvent. On failure nothing is written, the
    // context keeps all its pending changes exactly as before, and *error tells why. Saving with
    // no changes succeeds and tells no observer.
    bool save(StoreError *error = nullptr);
    // How long a save waits for another process's write lock before it fails as busy (the
    // context keeps its changes then). Background contexts can wait; the main thread's context
    // takes a short wait so that the window never freezes for long.
    int saveBusyTimeout() const { return m_saveBusyTimeoutMs; }
    void setSaveBusyTimeout(int milliseconds) { m_saveBusyTimeoutMs = milliseconds; }
    static constexpr int kDefaultSaveBusyTimeoutMs = 10000;
    // Drops every pending change: inserted records leave, deleted ones come back, changed ones
    // read their committed values again.
    void rollback();
    // Forgets every record (they leave the context, pending changes are lost).
    void reset();
    // Reads the record's values from the store again. mergeChanges true keeps this context's
    // pending attribute changes on top; false drops them and turns the record into a fault.
    void refreshObject(const RecordPtr &record, bool mergeChanges);

    // --- Saves of other contexts ------------------------------------------------------------
    using DidSaveObserver = std::function<void(const SaveEvent &)>;
    int addDidSaveObserver(DidSaveObserver observer);
    void removeDidSaveObserver(int token);
    // Brings the records registered here up to date with a save of another context on the same
    // store file: deleted records leave, updated ones take the saved values under this
    // context's merge policy; inserted ones are found by the next fetch.
    void mergeChangesFromContextDidSave(const SaveEvent &event);

    // --- Undo ---------------------------------------------------------------------------------
    using UndoRegistrar = std::function<void(const UndoChange &)>;
    void setUndoRegistrar(UndoRegistrar registrar) { m_undoRegistrar = std::move(registrar); }
    bool isUndoRegistrationEnabled() const { return m_undoEnabled; }
    void setUndoRegistrationEnabled(bool enabled) { m_undoEnabled = enabled; }

private:
    friend class Record;
    friend class ContextFetch;
    friend class ContextSave;
    void recordDidChange(Record &record, int index, const QVariant &oldValue);
    bool loadFault(Record &record);
    void registerUndo(UndoChange change);
    // The registered record for a row read by a fetch (made and registered when new; an unchanged
    // registered record takes the row's values when the row is newer).
    RecordPtr materialize(
        const EntityDescription &entity, qint64 pk, qint64 version, std::vector<QVariant> &values);
    // Takes a record out of the context (it keeps its last values).
    void detach(const RecordPtr &record);
    void updateChangedSet(const RecordPtr &record);
    // The registered record with that id if it is still held somewhere; never reads the store.
    RecordPtr registered(const ObjectId &id) const;
    void registerRecord(const RecordPtr &record);
    // The registered records still held, for walks over all of them.
    QList<RecordPtr> liveRegistered() const;

    std::shared_ptr<StoreCoordinator> m_coordinator;
    MergePolicy m_policy;
    QPointer<QThread> m_owner;
    std::weak_ptr<void> m_ownerToken; // expires when the owning thread exits
    // Every saved record of this context that someone still holds, by id. Held weakly: a record
    // nobody holds and that has no pending change (those are held by m_changed and m_deleted) is
    // released, so a context that lives for the whole run does not keep every record it ever
    // read. While a record is held, every lookup of its id answers that same record.
    QHash<ObjectId, std::weak_ptr<Record>> m_registered;
    qsizetype m_purgeAt = 64; // m_registered size at which released entries are swept out
    QList<RecordPtr> m_inserted; // pending inserts, in insertion order (not in m_registered)
    QList<RecordPtr> m_deleted; // pending deletes, in deletion order
    QHash<ObjectId, RecordPtr> m_changed; // registered records with changed attributes
    QHash<int, DidSaveObserver> m_observers;
    int m_nextObserver = 1;
    UndoRegistrar m_undoRegistrar;
    bool m_undoEnabled = false;
    int m_saveBusyTimeoutMs = kDefaultSaveBusyTimeoutMs;
};

} // namespace store
