#pragma once
// The record cache: one entry per cloud record the engine has uploaded or fetched, kept in a store
// file of its own ("VLCloudCache.sqlite", model CloudCache, entity CloudObject). An entry holds the
// record's system fields (whole for shares and book links), its type and parent key, and the
// CRC-map hash, JSON and date that were current when it last synced. Entries are keyed by record
// name and database: the same name may have an entry in each of the three.
//
// Opening: a file SQLite calls damaged (11) or not a database (26) is moved aside ("<file>.bad")
// and an empty cache starts in its place (startedEmpty tells the engine to forget its tokens);
// any other failure answers no cache and the error.
//
// No operation saves; the caller saves once after a batch (save()).
//
// Thread contract: made, used and destroyed on one thread (the engine's worker); the context is
// confined to it.
#include "model/CloudRecord.h"
#include "platform/store/Context.h"
#include "sync/CloudDatabase.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CvCloudObject;

namespace cloud {

// The entry dictionary: what a writer hands in and a reader gets back. A null value is absent.
struct CacheEntry
{
    std::optional<CloudRecord> record; // "CKRecord": only when read from the cache
    QString parentId;
    QString hash;
    QByteArray jsonData;
    QDateTime date;
};

class CloudRecordCache
{
public:
    static const QString kFileName; // "VLCloudCache.sqlite"

    struct Opened
    {
        std::unique_ptr<CloudRecordCache> cache; // null when the store could not be opened
        bool startedEmpty = false; // a damaged file was moved aside
        store::StoreError error; // why it could not open (cache null), or what was moved aside
    };
    // Opens or creates the cache in `folder` (which must exist).
    static Opened open(const QString &folder);
    ~CloudRecordCache();

    // Writes the entry of `key` in `db`, creating it when missing. The record's type becomes the
    // entry's type ("Share" for a share); `fields.record` is ignored. False when the record could
    // not be archived (nothing changes).
    bool setRecord(const CloudRecord &record, const CacheEntry &fields, const QString &key, CloudDatabase db);
    std::optional<CacheEntry> recordForKey(const QString &key, CloudDatabase db);
    // Record names of the entries with that parent and type; empty when none.
    QStringList recordsForParentId(const QString &parentId, const QString &type, CloudDatabase db);
    qint64 recordsCountForParentId(const QString &parentId, const QString &type, CloudDatabase db);
    // The live entries of that type whose name is not in `keys` (the caller may delete them).
    QList<std::shared_ptr<CvCloudObject>> recordsNotInKeys(
        const QStringList &keys, const QString &type, CloudDatabase db);
    void removeRecordForKey(const QString &key, CloudDatabase db);
    // Removes the children of `parentId` and then their children, both steps in `db`; the parent's
    // own entry stays.
    void removeRecordsForParentId(const QString &parentId, CloudDatabase db);
    // Deletes every entry (a changed user); false with *error when the fetch failed.
    bool removeAll(store::StoreError *error = nullptr);

    bool hasChanges() const { return m_context->hasChanges(); }
    bool save(store::StoreError *error = nullptr);
    store::Context &context() { return *m_context; }
    // The predicate text choosing `db` (for the engine's own fetches of the cache).
    static QString sideClause(CloudDatabase db);

private:
    explicit CloudRecordCache(std::shared_ptr<store::StoreCoordinator> coordinator);
    std::shared_ptr<CvCloudObject> entry(const QString &key, CloudDatabase db);
    QList<std::shared_ptr<CvCloudObject>> fetch(const QString &format, const QVariantList &arguments);

    std::unique_ptr<store::Context> m_context;
};

} // namespace cloud
