#include "platform/store/Context.h"

#include "platform/store/StoreCoordinator.h"

namespace store {

Context::Context(std::shared_ptr<StoreCoordinator> coordinator, MergePolicy policy)
    : m_coordinator(std::move(coordinator)), m_policy(policy), m_owner(QThread::currentThread())
{
}

Context::~Context() = default;

bool Context::isOwnerThreadAlive() const
{
    QThread *t = m_owner.data();
    return t && !t->isFinished();
}

RecordPtr Context::insertNewObject(const QString &entityName) { return nullptr; }
bool Context::insertObject(const RecordPtr &record) { return false; }
void Context::deleteObject(const RecordPtr &record) {}
RecordPtr Context::existingObject(const ObjectId &id, StoreError *error) { return nullptr; }
RecordPtr Context::registeredObject(const ObjectId &id) const { return m_registered.value(id); }
FetchResult Context::execute(const FetchRequest &request, StoreError *error) { return {}; }
QList<RecordPtr> Context::fetchObjects(const FetchRequest &request, StoreError *error) { return {}; }
QList<ObjectId> Context::fetchObjectIds(const FetchRequest &request, StoreError *error) { return {}; }
QList<QVariantMap> Context::fetchDictionaries(const FetchRequest &request, StoreError *error) { return {}; }
qint64 Context::count(const FetchRequest &request, StoreError *error) { return -1; }
bool Context::hasChanges() const { return false; }
QList<RecordPtr> Context::insertedObjects() const { return m_inserted; }
QList<RecordPtr> Context::updatedObjects() const { return {}; }
QList<RecordPtr> Context::deletedObjects() const { return m_deleted; }
bool Context::save(StoreError *error) { return false; }
void Context::rollback() {}
void Context::reset() {}
void Context::refreshObject(const RecordPtr &record, bool mergeChanges) {}
int Context::addDidSaveObserver(DidSaveObserver observer)
{
    const int token = m_nextObserver++;
    m_observers.insert(token, std::move(observer));
    return token;
}
void Context::removeDidSaveObserver(int token) { m_observers.remove(token); }
void Context::mergeChangesFromContextDidSave(const SaveEvent &event) {}
void Context::recordDidChange(Record &record, int index, const QVariant &oldValue) {}
bool Context::loadFault(Record &record) { return false; }
void Context::registerUndo(UndoChange change) {}

} // namespace store
