/*
 * Tracks records in memory against their stored rows until the changes are saved or dropped.
 * m_registered holds weak references, so a lookup finds the record already in use for an id;
 * pending inserts, changes and deletes sit in three separate collections that must agree with the
 * flags on the records. A non-empty committed vector is the snapshot of the row behind unsaved
 * edits, and rollback, refreshObject and the merge rely on it. Rows are read here under the
 * connection's mutex, while fetching and saving are handed to ContextFetch and ContextSave.
 */
#include "platform/store/Context.h"

#include "platform/store/AttributeValues.h"
#include "platform/store/ContextFetch.h"
#include "platform/store/ContextSave.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/RecordAccess.h"
#include "platform/store/RowReader.h"
#include "platform/store/StoreConnection.h"
#include "platform/store/StoreCoordinator.h"

#include <QDebug>

namespace store {

namespace av = attributevalues;
using RA = RecordAccess;

namespace {

// One token per thread, destroyed when the thread exits. Contexts hold it weakly: the token's
// control block lives as long as any context refers to it, so no later thread's token can ever
// compare equal to an exited owner's (unlike a POSIX thread id or an object address).
const std::shared_ptr<void> &currentThreadToken()
{
    thread_local const std::shared_ptr<void> token = std::make_shared<char>(0);
    return token;
}

} // namespace

Context::Context(std::shared_ptr<StoreCoordinator> coordinator, MergePolicy policy)
    : m_coordinator(std::move(coordinator))
    , m_policy(policy)
    , m_owner(QThread::currentThread())
    , m_ownerToken(currentThreadToken())
{
}

bool Context::isOwnedByCurrentThread() const
{
    const std::shared_ptr<void> &current = currentThreadToken();
    // Neither side ordering before the other means both share one control block. This holds even
    // when the owner's token has expired, where lock() would only give null.
    return !m_ownerToken.owner_before(current) && !current.owner_before(m_ownerToken);
}

Context::~Context()
{
    // Records may outlive the context (shared ownership); they must not point at it.
    for (const RecordPtr &r : liveRegistered())
        RA::context(*r) = nullptr;
    // Pending inserts need their own pass: inserting puts a record in m_inserted without adding it
    // to m_registered.
    for (const RecordPtr &r : std::as_const(m_inserted))
        RA::context(*r) = nullptr;
}

// --- Inserting and deleting -------------------------------------------------------------------

RecordPtr Context::insertNewObject(const QString &entityName)
{
    if (!m_coordinator)
        return nullptr;
    const EntityDescription *entity = m_coordinator->model().entity(entityName);
    if (!entity) {
        qWarning("store: no entity %s", qPrintable(entityName));
        return nullptr;
    }
    RecordPtr r = entity->makeRecord();
    RA::entity(*r) = entity;
    RA::context(*r) = this;
    RA::id(*r) = ObjectId::makeTemporary(entityName);
    // Committed values stay empty until the first save: an inserted record has none, and one
    // allocation less per record counts in bulk inserts.
    RA::values(*r).assign(size_t(entity->attributeCount()), QVariant());
    RA::loaded(*r) = true;
    RA::inserted(*r) = true;
    m_inserted.append(r);
    // The insert is reported before awakeFromInsert runs, so a change the hook reports through
    // recordDidChange comes after it in the undo order.
    registerUndo(UndoChange { UndoChange::Kind::Insert, r, {}, {}, {} });
    RA::awakeFromInsert(*r);
    return r;
}

// Takes back a record that was deleted here, or adopts one that has no context. True means the
// record now belongs to this context and is not deleted, which includes the case where nothing had
// to be done.
bool Context::insertObject(const RecordPtr &record)
{
    if (!record || !record->entity() || !m_coordinator)
        return false;
    Record &r = *record;
    if (r.context() == this) {
        if (!r.isDeleted())
            return true;
        // The flag is cleared before updateChangedSet, which reads it: a record that had unsaved
        // edits when it was deleted goes back into m_changed.
        RA::deleted(r) = false;
        m_deleted.removeOne(record);
        updateChangedSet(record);
        registerUndo(UndoChange { UndoChange::Kind::Insert, record, {}, {}, {} });
        return true;
    }
    // The entities are compared by address, so a record from another model is refused even if its
    // entity has the same name.
    if (r.context() || m_coordinator->model().entity(r.entityName()) != r.entity())
        return false;
    const ObjectId &id = r.objectId();
    if (!id.isTemporary() && id.storeIdentifier() != m_coordinator->storeIdentifier())
        return false;
    // A second record with the same id would break the rule of one record per id that the lookups
    // depend on.
    if (registeredObject(id))
        return false;
    // A record whose deletion was saved keeps its permanent id: the next save writes the row back
    // under the same key (keys are never reused, so it cannot collide with another record).
    RA::context(r) = this;
    RA::inserted(r) = true;
    RA::deleted(r) = false;
    RA::loaded(r) = true;
    // A pending insert has no row to compare with, so it carries no snapshot. The values it
    // already has are kept, and resize only fills missing ones with nil.
    RA::committed(r).clear();
    RA::values(r).resize(size_t(r.entity()->attributeCount()));
    m_inserted.append(record);
    registerUndo(UndoChange { UndoChange::Kind::Insert, record, {}, {}, {} });
    return true;
}

void Context::deleteObject(const RecordPtr &record)
{
    if (!record || record->context() != this || record->isDeleted())
        return;
    // The values stay with the record so that undo can put it back.
    if (record->isFault())
        loadFault(*record);
    // A pending insert leaves the context altogether, as there is no row to delete. Any other
    // record keeps its context and moves from m_changed to m_deleted, so it is not pending in
    // both; insertObject can bring back either kind.
    if (record->isInserted()) {
        m_inserted.removeOne(record);
        RA::inserted(*record) = false;
        RA::context(*record) = nullptr;
    } else {
        RA::deleted(*record) = true;
        m_deleted.append(record);
        m_changed.remove(record->objectId());
    }
    registerUndo(UndoChange { UndoChange::Kind::Delete, record, {}, {}, {} });
}

// --- Looking up ---------------------------------------------------------------------------------

RecordPtr Context::registeredObject(const ObjectId &id) const
{
    if (RecordPtr r = registered(id))
        return r;
    // Pending inserts: a short search, only for ids that can be theirs (temporary, or a deleted
    // record put back by undo).
    for (const RecordPtr &r : m_inserted) {
        if (r->objectId() == id)
            return r;
    }
    return nullptr;
}

// Looks in memory first and reads the row only if no record is held. Null does not imply an error:
// an id that is null, temporary or of another store returns null with *error untouched.
RecordPtr Context::existingObject(const ObjectId &id, StoreError *error)
{
    if (RecordPtr r = registeredObject(id)) {
        if (r->isFault() && !loadFault(*r))
            return nullptr;
        return r;
    }
    if (!m_coordinator || id.isNull() || id.isTemporary()
        || id.storeIdentifier() != m_coordinator->storeIdentifier())
        return nullptr;
    const EntityDescription *entity = m_coordinator->model().entity(id.entityName());
    if (!entity)
        return nullptr;
    std::vector<QVariant> values;
    qint64 version = 0;
    {
        StoreConnection &c = m_coordinator->connection();
        // The lock covers only the read. materialize runs after its release, because it calls
        // awakeFromFetch, which should not run with the connection held.
        QMutexLocker lock(&c.mutex());
        if (!rowreader::readRow(
                c, *entity, m_coordinator->model(), id.primaryKey(), &values, &version, error))
            return nullptr;
    }
    return materialize(*entity, id.primaryKey(), version, values);
}

// Turns a row into the one record for its id, reusing a live one if there is one. The values may
// be moved out, so the caller must not use them afterwards.
RecordPtr Context::materialize(
    const EntityDescription &entity, qint64 pk, qint64 version, std::vector<QVariant> &values)
{
    const ObjectId id(entity.name(), pk, m_coordinator->storeIdentifier());
    if (RecordPtr r = registered(id)) {
        // A record with pending changes keeps them; a clean one takes newer store values.
        if (!r->hasChanges() && (r->isFault() || RA::version(*r) != version)) {
            RA::committed(*r).clear();
            RA::values(*r) = std::move(values);
            RA::version(*r) = version;
            // Read before the flag is set on the next line, or awakeFromFetch would not run for a
            // fault that has just been filled.
            const bool wasFault = !RA::loaded(*r);
            RA::loaded(*r) = true;
            if (wasFault)
                RA::awakeFromFetch(*r);
        }
        return r;
    }
    RecordPtr r = entity.makeRecord();
    RA::entity(*r) = &entity;
    RA::context(*r) = this;
    RA::id(*r) = id;
    RA::values(*r) = std::move(values);
    RA::version(*r) = version;
    RA::loaded(*r) = true;
    // Registered before awakeFromFetch, so that a lookup of this id from inside the hook finds
    // this record instead of making a second one.
    registerRecord(r);
    RA::awakeFromFetch(*r);
    return r;
}

bool Context::loadFault(Record &record)
{
    if (record.m_loaded)
        return true;
    const EntityDescription *entity = record.entity();
    if (!entity || !m_coordinator)
        return false;
    std::vector<QVariant> values;
    qint64 version = 0;
    StoreError error;
    bool found = false;
    {
        StoreConnection &c = m_coordinator->connection();
        QMutexLocker lock(&c.mutex());
        found = rowreader::readRow(
            c, *entity, m_coordinator->model(), record.objectId().primaryKey(), &values, &version, &error);
    }
    if (!found) {
        // The row is gone (deleted by another context) or unreadable: the record reads nil.
        qWarning("store: cannot load %s: %s", qPrintable(record.objectId().toUri()),
            qPrintable(error.isError() ? error.message : QStringLiteral("no such record")));
        record.m_values.assign(size_t(entity->attributeCount()), QVariant());
        record.m_committed.clear();
        // Marked as loaded even on failure, so later reads see nil values and do not query the
        // store again.
        record.m_loaded = true;
        return false;
    }
    record.m_committed.clear();
    record.m_values = std::move(values);
    record.m_version = version;
    // Set before awakeFromFetch, so that reading the record in the hook does not start another
    // load.
    record.m_loaded = true;
    record.awakeFromFetch();
    return true;
}

// --- Fetching -----------------------------------------------------------------------------------

FetchResult Context::execute(const FetchRequest &request, StoreError *error)
{
    return ContextFetch(*this).run(request, error);
}

QList<RecordPtr> Context::fetchObjects(const FetchRequest &request, StoreError *error)
{
    // The caller's request is const, so a copy gets the result type; whatever type the caller had
    // set is overridden. The other typed fetches below do the same.
    FetchRequest r = request;
    r.setResultType(FetchRequest::ResultType::Objects);
    return execute(r, error).objects;
}

QList<ObjectId> Context::fetchObjectIds(const FetchRequest &request, StoreError *error)
{
    FetchRequest r = request;
    r.setResultType(FetchRequest::ResultType::ObjectIds);
    return execute(r, error).objectIds;
}

QList<QVariantMap> Context::fetchDictionaries(const FetchRequest &request, StoreError *error)
{
    FetchRequest r = request;
    r.setResultType(FetchRequest::ResultType::Dictionaries);
    return execute(r, error).dictionaries;
}

ColumnSet Context::fetchColumns(const FetchRequest &request, StoreError *error)
{
    FetchRequest r = request;
    r.setResultType(FetchRequest::ResultType::Columns);
    return execute(r, error).columns;
}

qint64 Context::count(const FetchRequest &request, StoreError *error)
{
    FetchRequest r = request;
    r.setResultType(FetchRequest::ResultType::Count);
    // A local error is needed because the caller may pass null, and the failure must still be seen
    // to answer -1, which no real count can be confused with.
    StoreError local;
    const FetchResult result = execute(r, &local);
    if (local.isError()) {
        if (error)
            *error = local;
        return -1;
    }
    return result.count;
}

// --- Changes --------------------------------------------------------------------------------------

bool Context::hasChanges() const
{
    return !m_inserted.isEmpty() || !m_deleted.isEmpty() || !m_changed.isEmpty();
}

QList<RecordPtr> Context::insertedObjects() const
{
    return m_inserted;
}

QList<RecordPtr> Context::updatedObjects() const
{
    return m_changed.values();
}

QList<RecordPtr> Context::deletedObjects() const
{
    return m_deleted;
}

// Works out membership in m_changed afresh from the record's state, so flags and values must be
// final before the call. Inserted and deleted records are kept out, as they are pending in their
// own lists.
void Context::updateChangedSet(const RecordPtr &record)
{
    if (record->isInserted() || record->isDeleted() || !record->isUpdated())
        m_changed.remove(record->objectId());
    else
        m_changed.insert(record->objectId(), record);
}

// To be called after the new value is stored: the undo entry takes the new value from the record
// and only the old one from the argument.
void Context::recordDidChange(Record &record, int index, const QVariant &oldValue)
{
    if (!record.isInserted())
        updateChangedSet(record.shared_from_this());
    // registerUndo makes the same test, but testing here first avoids building the change and
    // copying both values when nobody listens.
    if (m_undoEnabled && m_undoRegistrar)
        registerUndo(UndoChange { UndoChange::Kind::Update, record.shared_from_this(),
            record.entity()->attribute(index).name, oldValue, record.m_values[size_t(index)] });
}

void Context::registerUndo(UndoChange change)
{
    if (m_undoEnabled && m_undoRegistrar)
        m_undoRegistrar(change);
}

bool Context::save(StoreError *error)
{
    return ContextSave(*this).run(error);
}

// Null means either an unknown id or a record that has been released. The expired entry stays in
// the table until registerRecord sweeps it.
RecordPtr Context::registered(const ObjectId &id) const
{
    const auto it = m_registered.constFind(id);
    return it == m_registered.constEnd() ? nullptr : it->lock();
}

void Context::registerRecord(const RecordPtr &record)
{
    if (m_registered.size() >= m_purgeAt) {
        // Entries of released records are swept out in bulk, so the table stays about the size of
        // what is held at a constant cost per registration.
        using Entry = QHash<ObjectId, std::weak_ptr<Record>>::iterator;
        m_registered.removeIf([](Entry entry) { return entry.value().expired(); });
        // The next sweep is due at twice the survivors, but not below 64: 40 left gives 80, and 10
        // left gives 64.
        m_purgeAt = qMax<qsizetype>(64, 2 * m_registered.size());
    }
    m_registered.insert(record->objectId(), record);
}

// The returned strong pointers keep the records alive while a caller loops over them, and the list
// is unaffected by changes to m_registered.
QList<RecordPtr> Context::liveRegistered() const
{
    QList<RecordPtr> out;
    out.reserve(m_registered.size());
    for (const auto &weak : m_registered) {
        if (RecordPtr r = weak.lock())
            out.append(std::move(r));
    }
    return out;
}

// Removes the record from the table and every pending collection, then clears its flags. Its
// values stay readable for whoever still holds it. The id must still be the one it was filed
// under.
void Context::detach(const RecordPtr &record)
{
    m_registered.remove(record->objectId());
    m_changed.remove(record->objectId());
    m_inserted.removeOne(record);
    m_deleted.removeOne(record);
    RA::inserted(*record) = false;
    RA::deleted(*record) = false;
    RA::context(*record) = nullptr;
}

void Context::rollback()
{
    // Looping over a copy is necessary because detach removes each record from m_inserted.
    const QList<RecordPtr> inserted = m_inserted;
    for (const RecordPtr &r : inserted)
        detach(r);
    for (const RecordPtr &r : std::as_const(m_deleted))
        RA::deleted(*r) = false;
    m_deleted.clear();
    m_changed.clear();
    // Every registered record with a snapshot (changed ones, and deleted ones put back) returns
    // to its store values.
    for (const RecordPtr &r : liveRegistered()) {
        if (RA::loaded(*r) && !RA::committed(*r).empty()) {
            RA::values(*r) = std::move(RA::committed(*r));
            // A moved-from vector has no guaranteed content, and emptiness is what marks a record
            // as clean, so it is cleared explicitly.
            RA::committed(*r).clear();
        }
    }
}

// Lets go of every record, unlike rollback, which keeps the stored ones registered. Values are not
// restored; holders keep whatever the records contained.
void Context::reset()
{
    for (const RecordPtr &r : std::as_const(m_inserted)) {
        RA::context(*r) = nullptr;
        RA::inserted(*r) = false;
    }
    for (const RecordPtr &r : liveRegistered()) {
        RA::context(*r) = nullptr;
        RA::inserted(*r) = false;
        RA::deleted(*r) = false;
    }
    m_registered.clear();
    m_inserted.clear();
    m_deleted.clear();
    m_changed.clear();
}

// Without mergeChanges, unsaved edits are thrown away and no read happens now. With it, the row is
// read at once and edits are laid over it. Pending inserts are ignored, having no row to read.
void Context::refreshObject(const RecordPtr &record, bool mergeChanges)
{
    if (!record || record->context() != this || record->isInserted())
        return;
    if (!mergeChanges) {
        // Back to a fault: values are read again on next use.
        m_changed.remove(record->objectId());
        RA::values(*record).clear();
        RA::committed(*record).clear();
        RA::loaded(*record) = false;
        return;
    }
    if (record->isFault())
        return;
    const EntityDescription &entity = *record->entity();
    std::vector<QVariant> row;
    qint64 version = 0;
    bool found = false;
    {
        StoreConnection &c = m_coordinator->connection();
        QMutexLocker lock(&c.mutex());
        found = rowreader::readRow(
            c, entity, m_coordinator->model(), record->objectId().primaryKey(), &row, &version, nullptr);
    }
    if (!found) {
        // The row no longer exists, so the record leaves the context, along with any unsaved edits
        // it had.
        detach(record);
        return;
    }
    std::vector<QVariant> &values = RA::values(*record);
    std::vector<QVariant> &committed = RA::committed(*record);
    if (committed.empty()) {
        values = std::move(row); // clean: simply the new values
    } else {
        for (int i = 0; i < entity.attributeCount(); ++i) {
            const bool pending
                = !av::equal(values[size_t(i)], committed[size_t(i)], entity.attribute(i).type);
            // With a snapshot of 1 and a row of 3, an untouched value of 1 becomes 3, while an
            // edited value of 5 stays 5.
            if (!pending)
                values[size_t(i)] = row[size_t(i)];
        }
        // Replaced only after the loop, which needs the old snapshot to tell edits apart and still
        // reads from row.
        committed = std::move(row);
    }
    RA::version(*record) = version;
    updateChangedSet(record);
}

// --- Saves of other contexts ----------------------------------------------------------------------

int Context::addDidSaveObserver(DidSaveObserver observer)
{
    const int token = m_nextObserver++;
    m_observers.insert(token, std::move(observer));
    return token;
}

void Context::removeDidSaveObserver(int token)
{
    m_observers.remove(token);
}

void Context::mergeChangesFromContextDidSave(const SaveEvent &event)
{
    if (!m_coordinator || event.storeIdentifier != m_coordinator->storeIdentifier())
        return;
    // A record deleted elsewhere is detached even if it has unsaved edits here; the merge policy
    // plays no part in this.
    for (const ObjectId &id : event.deleted) {
        if (RecordPtr r = registered(id))
            detach(r);
    }
    for (const ObjectId &id : event.updated) {
        RecordPtr r = registered(id);
        if (!r || r->isFault())
            continue; // a fault reads the new values when first used
        const EntityDescription &entity = *r->entity();
        std::vector<QVariant> row;
        qint64 version = 0;
        bool found = false;
        {
            StoreConnection &c = m_coordinator->connection();
            QMutexLocker lock(&c.mutex());
            // The row is read now and not taken from the event, so it may already include a save
            // made after the one reported.
            found = rowreader::readRow(
                c, entity, m_coordinator->model(), id.primaryKey(), &row, &version, nullptr);
        }
        if (!found) {
            detach(r);
            continue;
        }
        const QStringList saved = event.changedKeys.value(id);
        std::vector<QVariant> &values = RA::values(*r);
        std::vector<QVariant> &committed = RA::committed(*r);
        if (committed.empty()) { // clean: take the saved values
            values = std::move(row);
            RA::version(*r) = version;
            continue;
        }
        for (int i = 0; i < entity.attributeCount(); ++i) {
            const AttributeType type = entity.attribute(i).type;
            // A record deleted here counts as having no pending values, so each attribute takes
            // the stored one.
            const bool pending = !r->isDeleted() && !av::equal(values[size_t(i)], committed[size_t(i)], type);
            const bool conflict = pending && saved.contains(entity.attribute(i).name);
            // Property by property: an attribute changed only here keeps its unsaved value; one
            // changed on both sides follows the merge policy; the rest take the saved value.
            if (!pending || (conflict && m_policy == MergePolicy::StoreWins))
                values[size_t(i)] = row[size_t(i)];
        }
        committed = std::move(row);
        RA::version(*r) = version;
        updateChangedSet(r);
    }
}

} // namespace store
