/*
 * Builds, sends and books the upload of one notebook as a chain of batches. syncNotebook starts
 * the chain, sendBatch has fillBatch compare the notebook with the cache, writes the journal and
 * hands the records to the service, and complete books the answer and either calls sendBatch again
 * or ends the chain. The cache carries the progress: what one batch has booked no longer differs
 * when the next one is filled. Answers of the service go through performBlock before they touch
 * the stores, and their callbacks hold a plain pointer to the uploader, which must outlive them.
 * The journal has room for one batch, so settleJournal has to run before a new upload overwrites
 * it.
 */
#include "sync/NotebookUploader.h"

#include "base/Localized.h"
#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/CvMedia.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "sync/CloudRecordCache.h"
#include "sync/CloudRecordFormat.h"
#include "sync/CloudSettings.h"
#include "sync/LocalDifferences.h"
#include "sync/SyncErrorLog.h"
#include "sync/UploadBatch.h"

#include <QLoggingCategory>
#include <QUuid>

namespace cloud {

namespace {

Q_LOGGING_CATEGORY(lcUpload, "vellorance.sync.upload")

// The record to send: every key (the server keeps what was last written), under the change tag and
// creator the cache knows, or as a new record of the signed-in user.
CloudRecord whole(CloudRecord record, const std::optional<CacheEntry> &cached, const QString &user)
{
    // An entry without a record has no tag to offer, so it is treated like no entry at all.
    if (cached && cached->record) {
        record.changeTag = cached->record->changeTag;
        record.creatorUserRecordName = cached->record->creatorUserRecordName;
        record.creationDate = cached->record->creationDate;
    } else {
        record.changeTag.clear();
        record.creatorUserRecordName = user;
        record.creationDate = fnd::Clock::now();
    }
    return record;
}

// A deletion of a cached record, under the change tag the cache knows.
CloudRecord deletionOf(const QString &name, CloudRecordCache &cache, CloudDatabase db)
{
    const std::optional<CacheEntry> cached = cache.recordForKey(name, db);
    // Starting from the cached record keeps its change tag; without one, the deletion carries just
    // the name.
    CloudRecord deletion = cached && cached->record ? *cached->record : CloudRecord();
    deletion.recordName = name;
    deletion.fields.clear();
    deletion.deleted = true;
    return deletion;
}

// Turns the entries into plain values that the defaults can store, keyed by record name.
// settleJournal reads the same four keys back, so both places must change together.
QVariantMap journalOf(const QHash<QString, CacheEntry> &entries)
{
    QVariantMap out;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QVariantMap entry { { QStringLiteral("parentId"), it->parentId },
            { QStringLiteral("hash"), it->hash }, { QStringLiteral("jsonData"), it->jsonData } };
        // An invalid date is left out; settleJournal then reads the missing key back as an invalid
        // date.
        if (it->date.isValid())
            entry.insert(QStringLiteral("date"), it->date);
        out.insert(it.key(), entry);
    }
    return out;
}

} // namespace

// What the batches of one syncNotebook call share; the callbacks keep it alive through their
// shared pointers.
struct NotebookUploader::Chain
{
    QString topicid;
    quint64 changeCount = 0;
    std::function<void(const CloudError &)> done;
};

NotebookUploader::NotebookUploader(Parts parts)
    : m_parts(std::move(parts))
{
}

void NotebookUploader::settleJournal(std::function<void()> done)
{
    fnd::UserDefaults &d = *m_parts.defaults;
    const QString op = d.stringForKey(keys::kModifyRecordsOpId);
    const QVariantMap journal = d.dictionaryForKey(keys::kModifyRecordsOpCache);
    const std::shared_ptr<CloudRecordService> service = m_parts.service();
    // The three keys go together and are flushed before done runs, so an upload started from done
    // does not have its own new journal removed.
    const auto forget = [this, done] {
        fnd::UserDefaults &defaults = *m_parts.defaults;
        for (const QString &key :
            { keys::kModifyRecordsOpId, keys::kModifyRecordsOpCache, keys::kModifyRecordsShare })
            defaults.removeObjectForKey(key);
        defaults.synchronize();
        done();
    };
    // Half a journal cannot be matched to a batch, and without a service nobody can be asked, so
    // the keys are simply removed.
    if (op.isEmpty() || journal.isEmpty() || !service) {
        m_parts.performBlock(forget);
        return;
    }
    service->fetchRecords(journal.keys(), CloudDatabase::Private,
        [this, op, journal, forget](const QList<CloudRecord> &records, const CloudError &) {
            m_parts.performBlock([this, op, journal, forget, records] {
                // Looked up inside the block, because the cache may have gone while the fetch was
                // running.
                CloudRecordCache *cache = m_parts.cache();
                int settled = 0;
                for (const CloudRecord &record : records) {
                    if (!cache || record.batch != op)
                        continue; // not written by the batch: the next pass compares it again
                    const QVariantMap fields = journal.value(record.recordName).toMap();
                    CacheEntry entry;
                    entry.parentId = fields.value(QStringLiteral("parentId")).toString();
                    entry.hash = fields.value(QStringLiteral("hash")).toString();
                    entry.jsonData = fields.value(QStringLiteral("jsonData")).toByteArray();
                    entry.date = fields.value(QStringLiteral("date")).toDateTime();
                    // The journalled fields are joined with the record as the server returned it,
                    // so the cache gets the current change tag.
                    cache->setRecord(record, entry, record.recordName, CloudDatabase::Private);
                    ++settled;
                }
                // Entries that could not be saved are rolled back, so that a later save of this
                // context does not write them unexpectedly.
                if (cache && cache->hasChanges() && !cache->save())
                    cache->context().rollback();
                qCInfo(lcUpload) << "an upload cut off by the last run settled:" << settled << "record(s)";
                forget();
            });
        });
}

void NotebookUploader::syncNotebook(const QString &topicid, std::function<void(const CloudError &)> done)
{
    auto chain = std::make_shared<Chain>();
    chain->topicid = topicid;
    // Read once for the whole chain, not for each batch. If it is 7 here and an edit during the
    // second batch makes it 8, complete leaves the notebook dirty.
    chain->changeCount = m_parts.changeCount ? m_parts.changeCount(topicid) : 0;
    chain->done = std::move(done);
    sendBatch(std::move(chain));
}

// Returns false when the notebook must not be sent. True does not promise any content: a batch
// without records still goes through saveRecords and complete, where the dirty mark can be
// cleared.
bool NotebookUploader::fillBatch(Chain &chain, UploadBatch &batch)
{
    store::Context &notes = *m_parts.notes();
    CloudRecordCache &cache = *m_parts.cache();
    const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(notes);
    const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(chain.topicid);
    if (!topic)
        return false;
    if (!topic->string(attr::kForumid).isEmpty()) {
        qCInfo(lcUpload) << "a notebook of another user's database is not sent:" << chain.topicid;
        return false;
    }
    // Saved before anything is sent, so a notebook whose upload is cut off is found dirty again by
    // LocalDifferences::topics.
    if (!topic->syncdirty()) {
        topic->setSyncdirty(true);
        notes.save();
    }
    qCInfo(lcUpload) << "Start uploading:" << topic->title();
    const CloudDatabase db = CloudDatabase::Private;
    const QString user = m_parts.currentUser ? m_parts.currentUser() : QString();
    if (m_parts.setUploadStatus)
        m_parts.setUploadStatus(
            localized("Uploading notebook to iCloud: ") + QLatin1Char(':') + topic->title());

    // Once complete has cached the topic's entry, its hash matches and later batches of the chain
    // leave the topic out.
    const std::optional<CacheEntry> topicEntry = cache.recordForKey(chain.topicid, db);
    if (!topicEntry || topic->hashOfDataCRC() != topicEntry->hash)
        batch.save(whole(CloudRecordFormat::topicRecord(*topic, std::nullopt), topicEntry, user),
            CloudRecordFormat::topicEntry(*topic));

    // Computed anew for each batch. If notes A and B were new and the first batch booked A, this
    // call returns just B.
    const ChangeSets sets = LocalDifferences::notesOf(chain.topicid, db, notes, cache.context());
    for (const QString &name : sets.delSet) {
        // Room is asked for once per note, so a note and its media are never split: a note with
        // three cached media adds four deletions. Notes left over stay in delSet for the next
        // comparison.
        if (!batch.roomForDeletion())
            break;
        QStringList gone = cache.recordsForParentId(name, QStringLiteral("Media"), db);
        gone.append(name);
        for (const QString &each : gone)
            batch.save(deletionOf(each, cache, db), std::nullopt);
    }

    QStringList ids = sets.changeSet.values();
    ids += sets.newSet.values();
    for (const std::shared_ptr<CvBookNote> &note : tool->getNotesFromIds(ids)) {
        const QString noteid = note ? note->noteid() : QString();
        if (noteid.isEmpty())
            continue;
        const std::optional<CacheEntry> entry = cache.recordForKey(noteid, db);
        // A differing date or link checksum only makes a note a candidate; with an equal content
        // hash it is not sent.
        if (entry && note->hashOfDataCRC() == entry->hash)
            continue;
        // Asked before the note is added, so a note that is taken brings all its media changes
        // into the same batch.
        if (!batch.roomForNote())
            break;
        batch.save(whole(CloudRecordFormat::noteRecord(*note, std::nullopt), entry, user),
            CloudRecordFormat::noteEntry(*note));

        // Media are compared by hash. With current {a, b} and cached {b, c}, a is uploaded, c is
        // deleted and b is left alone.
        QSet<QString> cachedMedia;
        for (const QString &name : cache.recordsForParentId(noteid, QStringLiteral("Media"), db)) {
            if (const std::optional<CacheEntry> media = cache.recordForKey(name, db))
                cachedMedia.insert(media->hash);
        }
        const QSet<QString> current = note->mediaSet();
        for (const QString &md5 : current - cachedMedia) {
            const QString name = CloudRecordFormat::mediaRecordName(noteid, md5);
            // The record name combines note and hash, so the same media used by two notes is
            // checked and sent once for each.
            if (md5.isEmpty() || cache.recordForKey(name, db))
                continue;
            const std::shared_ptr<CvMedia> media = tool->getMediaObjectFromHash(md5);
            // The note refers to media whose bytes are not here, so they are asked from the server
            // instead of being uploaded.
            if (!media) {
                batch.fetch(name);
                continue;
            }
            const QByteArray bytes = media->data();
            if (bytes.isEmpty())
                continue;
            // The name was just found to be uncached, so the record goes out as a new one, with no
            // change tag and the current user as creator.
            CloudRecord record
                = whole(CloudRecordFormat::mediaRecord(noteid, md5, chain.topicid, QString(), std::nullopt),
                    std::nullopt, user);
            record.fields.insert(QStringLiteral("data"), bytes);
            // The size is passed along because the batch also closes by its amount of media.
            batch.saveMedia(record, CloudRecordFormat::mediaEntry(noteid, md5), bytes.size());
        }
        for (const QString &md5 : cachedMedia - current) {
            batch.save(deletionOf(CloudRecordFormat::mediaRecordName(noteid, md5), cache, db), std::nullopt);
        }
    }
    return true;
}

void NotebookUploader::sendBatch(std::shared_ptr<Chain> chain)
{
    const std::shared_ptr<CloudRecordService> service = m_parts.service();
    // Checked for each batch, since the account or a store can go away between two batches of a
    // chain.
    if (!service || !m_parts.notes() || !m_parts.cache()) {
        chain->done(CloudError::of(CloudError::NotAuthenticated, QStringLiteral("no account")));
        return;
    }
    auto batch = std::make_shared<UploadBatch>(m_parts.errors && m_parts.errors->lastError().isError());
    if (!fillBatch(*chain, *batch)) {
        chain->done({});
        return;
    }
    // Runs beside the upload: the batch does not wait for it, and its result does not affect the
    // chain.
    if (!batch->fetches().isEmpty())
        fetchMissingMedia(batch->fetches());
    // A fresh name for each batch. It goes into the journal and into saveRecords, and
    // settleJournal later recognises the saved records by comparing the two.
    const QString op = QUuid::createUuid().toString(QUuid::WithoutBraces);
    fnd::UserDefaults &d = *m_parts.defaults;
    d.setObject(op, keys::kModifyRecordsOpId);
    d.setObject(journalOf(batch->entries()), keys::kModifyRecordsOpCache);
    d.removeObjectForKey(keys::kModifyRecordsShare);
    // The journal must be flushed before the records leave. If the process ended after the save
    // but before the flush, the next start would not know which batch to settle.
    d.synchronize();
    service->saveRecords(batch->saves(), CloudDatabase::Private, op,
        [this, chain, batch](const QList<CloudRecord> &saved, const CloudError &error) {
            // The captured batch keeps the entries that complete writes to the cache for the
            // records that were saved.
            m_parts.performBlock(
                [this, chain, batch, saved, error] { complete(chain, batch, saved, error); });
        });
}

void NotebookUploader::fetchMissingMedia(const QStringList &names)
{
    const std::shared_ptr<CloudRecordService> service = m_parts.service();
    if (!service)
        return;
    service->fetchRecords(
        names, CloudDatabase::Private, [this](const QList<CloudRecord> &records, const CloudError &) {
            m_parts.performBlock([this, records] {
                store::Context *notes = m_parts.notes();
                CloudRecordCache *cache = m_parts.cache();
                if (!notes || !cache)
                    return;
                const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(*notes);
                for (const CloudRecord &record : records) {
                    const auto [noteid, md5] = CloudRecordFormat::splitMediaName(record.recordName);
                    const QByteArray bytes = record.fields.value(QStringLiteral("data")).toByteArray();
                    // Bytes are stored when they are missing here, not empty, and their MD5 equals
                    // the one in the record name, so damaged data does not enter the note store.
                    if (!tool->getMediaObjectFromHash(md5) && !bytes.isEmpty() && DataMD5Hex(bytes) == md5)
                        tool->setMedia(bytes, md5);
                    // With this entry fillBatch finds the name in the cache and no longer asks for
                    // it.
                    cache->setRecord(record, CloudRecordFormat::mediaEntry(noteid, md5), record.recordName,
                        CloudDatabase::Private);
                }
                // The notes are saved first, and a failure there skips the cache save, so the
                // cache on disk does not list media that the note store failed to keep.
                if (notes->save() && cache->hasChanges())
                    cache->save();
            });
        });
}

void NotebookUploader::complete(std::shared_ptr<Chain> chain, std::shared_ptr<UploadBatch> batch,
    const QList<CloudRecord> &saved, const CloudError &error)
{
    fnd::UserDefaults &d = *m_parts.defaults;
    for (const QString &key :
        { keys::kModifyRecordsOpId, keys::kModifyRecordsOpCache, keys::kModifyRecordsShare })
        d.removeObjectForKey(key);
    d.synchronize();
    store::Context *notes = m_parts.notes();
    CloudRecordCache *cache = m_parts.cache();
    if (!notes || !cache) {
        chain->done(CloudError::of(CloudError::Internal, QStringLiteral("the store went away")));
        return;
    }
    const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(*notes);
    const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(chain->topicid);
    if (error.isError()) {
        if (m_parts.setUploadStatus)
            m_parts.setUploadStatus({});
        if (m_parts.errors)
            m_parts.errors->report(error, "syncNotebook");
        lastErrorTopicMap.insert(chain->topicid, fnd::Clock::now());
        // A partial failure goes on below, because the records that did get through still need
        // their cache entries and new change tags. Any other error ends the chain here.
        if (error.code != CloudError::PartialFailure) {
            chain->done(error);
            return;
        }
        // Holds the names of one partial failure; those of an earlier one are dropped.
        missedRecordIDs.clear();
        for (auto it = error.itemErrors.cbegin(); it != error.itemErrors.cend(); ++it) {
            qCInfo(lcUpload) << "Error recordID:" << it.key() << it->message << it->code;
            missedRecordIDs.append(it.key());
        }
    } else {
        lastErrorTopicMap.remove(chain->topicid);
        const bool editedMeanwhile
            = m_parts.changeCount && m_parts.changeCount(chain->topicid) != chain->changeCount;
        // While more batches are to come the mark stays, so a chain that breaks off later leaves
        // the notebook dirty. The change takes effect with the save below.
        if (topic && !batch->more() && !editedMeanwhile)
            topic->setSyncdirty(false);
    }
    QHash<QString, QString> authors;
    const QString me = d.stringForKey(keys::kCurrentUser);
    for (const CloudRecord &record : saved) {
        if (record.deleted) {
            cache->removeRecordForKey(record.recordName, CloudDatabase::Private);
            continue;
        }
        // The entry describes the note as it was when the batch was filled, not as it is now, so
        // an edit made during the upload still shows up as a difference.
        if (batch->entries().contains(record.recordName))
            cache->setRecord(
                record, batch->entries().value(record.recordName), record.recordName, CloudDatabase::Private);
        const QString author = CloudRecordFormat::authorOf(record, me);
        // Authors are collected first so that the notes can be loaded in one query after the loop.
        if (record.recordType == QLatin1String("BookNote") && !author.isEmpty())
            authors.insert(record.recordName, author);
        if (record.recordType == QLatin1String("Topic") && topic && topic->string(attr::kAuthor) != author)
            topic->setString(attr::kAuthor, author);
    }
    for (const std::shared_ptr<CvBookNote> &note : tool->getNotesFromIds(authors.keys())) {
        // Setting the author just when it differs avoids changing notes in the store for nothing.
        if (note && note->author() != authors.value(note->noteid()))
            note->setAuthor(authors.value(note->noteid()));
    }
    store::StoreError saveError;
    // The cache is saved after the notes and not at all when they fail, so it does not get ahead
    // of them on disk.
    const bool stored = notes->save(&saveError) && (!cache->hasChanges() || cache->save(&saveError));
    if (!stored) {
        qCWarning(lcUpload) << "upload bookkeeping not saved:" << saveError.message;
        // Both contexts are rolled back, so that half-finished bookkeeping is not carried into the
        // next save.
        notes->rollback();
        cache->context().rollback();
    }
    // Tested before the save result, so the caller gets the upload's own error when both failed.
    // After a partial failure the chain stops here even if more batches were due.
    if (error.isError()) {
        chain->done(error);
        return;
    }
    if (!stored) {
        chain->done(CloudError::of(CloudError::Internal, saveError.message));
        return;
    }
    // Has to come after the save: fillBatch compares against the cache, and records not booked
    // there would be sent again.
    if (batch->more()) {
        sendBatch(chain);
        return;
    }
    if (m_parts.setUploadStatus)
        m_parts.setUploadStatus({});
    chain->done({});
}

} // namespace cloud
