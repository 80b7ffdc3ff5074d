/*
 * Keeps an entry per record key and database in an SQLite file of its own, holding the last cloud
 * record together with its hash, JSON, parent and date. open() builds the store, on a new file if
 * the old one is damaged, and everything after that goes through one context. Lookups join a key
 * or parent with the text from sideClause(), which has to agree with the flags setRecord() writes.
 * Changes and removals stay pending in the context until save().
 */
#include "sync/CloudRecordCache.h"

#include "model/CorvaneSchema.h"
#include "model/CvCloudObject.h"
#include "platform/store/StoreCoordinator.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

namespace cloud {

namespace {

Q_LOGGING_CATEGORY(lcCache, "vellorance.sync.cache")

const QString kEntity = QStringLiteral("CloudObject");
const QString kShareddb = QStringLiteral("shareddb"); // YES: an entry of the shared database

// SQLite's "damaged" and "not a database": the only failures that move the file aside.
bool isDamaged(const store::StoreError &error)
{
    // SQLite keeps the primary code in the low byte of an extended one: 267 & 0xff gives 11, so
    // the variants of "damaged" are caught as well.
    const int primary = error.sqliteCode & 0xff;
    return error.code == store::StoreError::Code::Corrupt || error.code == store::StoreError::Code::NotAStore
        || primary == 11 || primary == 26;
}

void moveAside(const QString &path)
{
    // The side files must go with the main file, or SQLite could apply an old write-ahead log to
    // the new database of the same name.
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        const QString file = path + suffix;
        if (!QFile::exists(file))
            continue;
        const QString aside = file + QStringLiteral(".bad");
        // QFile::rename() does not overwrite, so an earlier aside copy has to go first. Only the
        // latest damaged file is kept.
        QFile::remove(aside);
        // If the rename fails the file is deleted, because the path must be free for the new
        // store.
        if (!QFile::rename(file, aside))
            QFile::remove(file);
    }
}

} // namespace

const QString CloudRecordCache::kFileName = QStringLiteral("VLCloudCache.sqlite");

// Success is told by `cache`, not by `error`: after a damaged file was replaced, `error` still
// holds the first failure. Failures that are not damage leave the file untouched and give no
// cache.
CloudRecordCache::Opened CloudRecordCache::open(const QString &folder)
{
    Opened opened;
    const QString path = QDir(folder).filePath(kFileName);
    auto coordinator
        = store::StoreCoordinator::open(CorvaneSchema::cloudCacheModel(), path, {}, &opened.error);
    if (!coordinator && isDamaged(opened.error)) {
        qCWarning(lcCache, "Unresolved error %s; the record cache starts empty",
            qPrintable(opened.error.message.left(200)));
        moveAside(path);
        opened.startedEmpty = true;
        store::StoreError again;
        coordinator = store::StoreCoordinator::open(CorvaneSchema::cloudCacheModel(), path, {}, &again);
        if (!coordinator)
            opened.error = again;
    }
    if (coordinator)
        opened.cache.reset(new CloudRecordCache(std::move(coordinator)));
    else
        qCWarning(
            lcCache, "the record cache cannot be opened: %s", qPrintable(opened.error.message.left(200)));
    return opened;
}

CloudRecordCache::CloudRecordCache(std::shared_ptr<store::StoreCoordinator> coordinator)
    : m_context(
        std::make_unique<store::Context>(std::move(coordinator), store::Context::MergePolicy::InMemoryWins))
{
}

CloudRecordCache::~CloudRecordCache() = default;

// Splits the rows into three sides that do not overlap; the public flag outranks the shared one. A
// missing flag counts as NO, since setRecord() stores nil instead of false. The "or" parts need
// their brackets because callers put the clause behind an "and".
QString CloudRecordCache::sideClause(CloudDatabase db)
{
    switch (db) {
    case CloudDatabase::Public:
        return QStringLiteral("publicdb = YES");
    case CloudDatabase::Shared:
        return QStringLiteral("shareddb = YES and (publicdb = NO or publicdb = nil)");
    case CloudDatabase::Private:
        break;
    }
    return QStringLiteral("(publicdb = NO or publicdb = nil) and (shareddb = NO or shareddb = nil)");
}

// A failure is logged and not passed on; callers get just the list.
QList<std::shared_ptr<CvCloudObject>> CloudRecordCache::fetch(
    const QString &format, const QVariantList &arguments)
{
    store::FetchRequest request(kEntity, store::Predicate::fromFormat(format, arguments));
    store::StoreError error;
    QList<std::shared_ptr<CvCloudObject>> out;
    for (const store::RecordPtr &record : m_context->fetchObjects(request, &error)) {
        if (auto entry = std::dynamic_pointer_cast<CvCloudObject>(record))
            out.append(std::move(entry));
    }
    if (error.isError())
        qCWarning(lcCache, "a cache fetch failed: %s", qPrintable(error.message.left(200)));
    return out;
}

// The same key may exist once in each database, so the side is part of the identity.
std::shared_ptr<CvCloudObject> CloudRecordCache::entry(const QString &key, CloudDatabase db)
{
    const auto found = fetch(QStringLiteral("objid = %@ and ") + sideClause(db), { key });
    return found.isEmpty() ? nullptr : found.first();
}

bool CloudRecordCache::setRecord(
    const CloudRecord &record, const CacheEntry &fields, const QString &key, CloudDatabase db)
{
    const bool whole = record.isShare || record.recordType == QLatin1String("TopicBookLink");
    // Tested before the lookup, so a record that cannot be archived leaves an existing entry as it
    // was.
    if (record.archive(whole).isEmpty())
        return false;
    // An existing entry is updated in place, which keeps a single row per key and side.
    std::shared_ptr<CvCloudObject> object = entry(key, db);
    if (!object) {
        object = std::dynamic_pointer_cast<CvCloudObject>(m_context->insertNewObject(kEntity));
        if (!object)
            return false;
    }
    object->setObjid(key);
    // A share is filed under one fixed type whatever its record type, so lookups by type find it
    // as "Share".
    object->setType(record.isShare ? QStringLiteral("Share") : record.recordType);
    object->setString(attr::kSynchash, fields.hash);
    object->setCkrecord(record);
    // Null JSON is stored as no value, while an empty but non-null array is stored as it is.
    object->setValue(attr::kCkjson, fields.jsonData.isNull() ? QVariant() : QVariant(fields.jsonData));
    object->setString(attr::kParentid, fields.parentId);
    object->setValue(attr::kSyncdate, fields.date.isValid() ? QVariant(fields.date) : QVariant());
    object->setValue(attr::kPublicdb, db == CloudDatabase::Public ? QVariant(true) : QVariant());
    object->setValue(kShareddb, db == CloudDatabase::Shared ? QVariant(true) : QVariant());
    return true;
}

// No value means that the key has no entry on this side, which the merge reads as never synced.
// The fields are copied out, so a later setRecord() does not alter what the caller holds.
std::optional<CacheEntry> CloudRecordCache::recordForKey(const QString &key, CloudDatabase db)
{
    const std::shared_ptr<CvCloudObject> object = entry(key, db);
    if (!object)
        return std::nullopt;
    CacheEntry out;
    out.record = object->ckrecord();
    out.jsonData = object->value(attr::kCkjson).toByteArray();
    out.hash = object->string(attr::kSynchash);
    out.parentId = object->string(attr::kParentid);
    out.date = object->value(attr::kSyncdate).toDateTime();
    return out;
}

QStringList CloudRecordCache::recordsForParentId(
    const QString &parentId, const QString &type, CloudDatabase db)
{
    store::FetchRequest request(kEntity,
        store::Predicate::fromFormat(
            QStringLiteral("parentid = %@ and type = %@ and ") + sideClause(db), { parentId, type }));
    request.setResultType(store::FetchRequest::ResultType::Dictionaries);
    // Only the keys are requested, as the caller needs nothing else from the rows.
    request.setPropertiesToFetch({ attr::kObjid });
    QStringList out;
    for (const QVariantMap &row : m_context->fetchDictionaries(request))
        out.append(row.value(attr::kObjid).toString());
    return out;
}

qint64 CloudRecordCache::recordsCountForParentId(
    const QString &parentId, const QString &type, CloudDatabase db)
{
    store::FetchRequest request(kEntity,
        store::Predicate::fromFormat(
            QStringLiteral("parentid = %@ and type = %@ and ") + sideClause(db), { parentId, type }));
    request.setResultType(store::FetchRequest::ResultType::Count);
    // A negative count is reported as 0.
    return std::max<qint64>(0, m_context->count(request));
}

// With entries A, B and C of the type and the keys A and B, this returns C.
QList<std::shared_ptr<CvCloudObject>> CloudRecordCache::recordsNotInKeys(
    const QStringList &keys, const QString &type, CloudDatabase db)
{
    return fetch(QStringLiteral("not (objid in %@) and type = %@ and ") + sideClause(db), { keys, type });
}

// An unknown key is ignored.
void CloudRecordCache::removeRecordForKey(const QString &key, CloudDatabase db)
{
    if (std::shared_ptr<CvCloudObject> object = entry(key, db))
        m_context->deleteObject(object);
}

// Goes exactly two levels down, within one database. The entry of `parentId` itself stays, and so
// does anything below the grandchildren.
void CloudRecordCache::removeRecordsForParentId(const QString &parentId, CloudDatabase db)
{
    const auto children = fetch(QStringLiteral("parentid = %@ and ") + sideClause(db), { parentId });
    if (children.isEmpty())
        return;
    QStringList keys;
    for (const auto &child : children)
        keys.append(child->objid());
    // The second level is found through the keys of the first, so both lists are complete before
    // the first delete.
    const auto grandchildren = fetch(QStringLiteral("parentid in %@ and ") + sideClause(db), { keys });
    for (const auto &child : children)
        m_context->deleteObject(child);
    for (const auto &grandchild : grandchildren)
        m_context->deleteObject(grandchild);
}

// Covers all three databases, as the request has no side clause. If the fetch fails, nothing is
// deleted; otherwise the deletions still need save().
bool CloudRecordCache::removeAll(store::StoreError *error)
{
    store::FetchRequest request(kEntity);
    store::StoreError failed;
    const QList<store::RecordPtr> all = m_context->fetchObjects(request, &failed);
    if (failed.isError()) {
        if (error)
            *error = failed;
        return false;
    }
    for (const store::RecordPtr &record : all)
        m_context->deleteObject(record);
    return true;
}

bool CloudRecordCache::save(store::StoreError *error)
{
    if (!m_context->hasChanges())
        return true;
    return m_context->save(error);
}

} // namespace cloud
