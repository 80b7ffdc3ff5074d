/*
 * Merges the changes of the own database into the store and then retries the names that failed.
 * Control runs through callbacks instead of a loop: fetchBatch() asks the service, applyBatch()
 * works on the worker and calls fetchBatch() again while more is coming, handing on the same
 * ticket and completion. Merging leaves marks in the merger's state: dirty notebooks are used up
 * before each save, the repetition and tag flags once when the stage ends. The callbacks capture
 * this, so the fetcher must outlive the pass.
 */
#include "sync/CloudFetcher.h"

#include "model/CvActivity.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "sync/CloudMerger.h"
#include "sync/CloudRecordCache.h"
#include "sync/CloudRecordFormat.h"
#include "sync/CloudSettings.h"
#include "sync/SyncErrorLog.h"

#include <QLoggingCategory>

namespace cloud {

namespace {

Q_LOGGING_CATEGORY(lcFetch, "vellorance.sync.fetch")

const char *kFetchingStatus = "Fetching changes from iCloud...";

// The result of a batch on top of the one handed in.
int combine(int lastResult, bool hasChanges)
{
    // Failed and NewData both stick. NoData followed by a batch with changes gives NewData, and an
    // empty batch after that leaves it at NewData.
    if (lastResult == CloudFetcher::Failed)
        return CloudFetcher::Failed;
    if (lastResult != CloudFetcher::NewData && !hasChanges)
        return CloudFetcher::NoData;
    return CloudFetcher::NewData;
}

} // namespace

CloudFetcher::CloudFetcher(Parts parts)
    : m_parts(std::move(parts))
{
}

void CloudFetcher::fetchRecordChanges(std::function<void(int)> done)
{
    // Set before the gate is entered, so the status also shows while the pass waits for its turn.
    m_parts.setFetchStatus(QString::fromLatin1(kFetchingStatus));
    m_parts.fetchGate->enqueue([this, done = std::move(done)](StepGate::TicketPtr ticket) {
        fetchBatch(
            std::move(ticket),
            [this, done](int privateResult) {
                // Looked at once for the whole stage, so many batches cause at most one
                // notification of each kind. This also happens after a failed stage, since earlier
                // batches may already have been saved.
                MergeState &state = m_parts.merger->state();
                if (state.hasRepetitionDirty) {
                    state.hasRepetitionDirty = false;
                    m_parts.post(QStringLiteral("RecalcDueCount"));
                }
                if (state.hasBookTagsDirty) {
                    state.hasBookTagsDirty = false;
                    m_parts.post(QStringLiteral("UpdateTagRootLinks"));
                }
                // The retry runs even when the stage failed. Its error turns NewData into Failed;
                // without an error the stage's own result is handed on.
                refetchFailedRecords([this, done, privateResult](const CloudError &error) {
                    m_parts.setFetchStatus({});
                    done(error.isError() ? Failed : privateResult);
                });
            },
            NoData);
    });
}

void CloudFetcher::fetchBatch(StepGate::TicketPtr ticket, std::function<void(int)> done, int lastResult)
{
    // Asked again for each batch and held for the call, so a service that has gone away in the
    // meantime ends the pass here.
    const std::shared_ptr<CloudRecordService> service = m_parts.service();
    if (!service) {
        done(Failed);
        ticket->release();
        return;
    }
    // Read anew each time: applyBatch() stores the new token before it asks for another batch, so
    // the position needs no parameter.
    const QByteArray token = m_parts.defaults->dataForKey(keys::kPrevServerChangeToken);
    service->fetchChanges(CloudDatabase::Private, token,
        [this, ticket, done, lastResult](const RecordChanges &changes, const CloudError &error) {
            // The answer is copied into the block, because the references need not outlive the
            // service's callback.
            m_parts.performBlock([this, ticket, done, lastResult, changes, error] {
                applyBatch(ticket, done, lastResult, changes, error);
            });
        });
}

void CloudFetcher::applyBatch(StepGate::TicketPtr ticket, std::function<void(int)> done, int lastResult,
    const RecordChanges &changes, const CloudError &error)
{
    store::Context *notes = m_parts.notes();
    if (notes)
        notes->reset(); // objects of earlier batches go, unsaved changes included
    // Captures by reference, so it may only be used within this call and not be handed to a later
    // callback. The ticket is released after the completion has returned, so the gate is still
    // held while the completion runs.
    const auto finish = [&](int result) {
        done(result);
        ticket->release();
    };
    // A partial failure goes on, because the records and deletions that did arrive must still be
    // applied.
    if (error.isError() && error.code != CloudError::PartialFailure) {
        m_parts.errors->report(error, "CKFetchRecordChangesOperation");
        qCWarning(lcFetch) << "fetch failed:" << error.code << error.message;
        if (error.code == CloudError::ChangeTokenExpired) {
            m_parts.defaults->removeObjectForKey(keys::kPrevServerChangeToken);
            m_parts.defaults->synchronize();
        }
        return finish(Failed);
    }
    // Forced to false by a partial failure: three changed records in such a batch are merged, yet
    // a result of NoData stays NoData.
    const bool hasChanges = !error.isError() && (!changes.changed.isEmpty() || !changes.deleted.isEmpty());
    bool moreComing = changes.moreComing;
    // An empty batch with more to come does not end here; it goes on below, which stores its token
    // and fetches the next one.
    if (!error.isError() && !hasChanges && !moreComing) {
        m_parts.defaults->setObject(changes.token, keys::kPrevServerChangeToken);
        m_parts.defaults->synchronize();
        return finish(lastResult);
    }
    if (error.isError()) {
        moreComing = true; // one more batch always follows a partial failure
        // Starts from the stored names, so failures of earlier batches are kept and a repeated
        // name takes the newest code. The list is written before the save, so the names remain
        // even if this batch cannot be saved.
        QVariantMap failed = m_parts.defaults->dictionaryForKey(keys::kFailedFetches);
        for (auto it = error.itemErrors.cbegin(); it != error.itemErrors.cend(); ++it) {
            qCInfo(lcFetch) << "Error recordID:" << it.key() << it->message << it->code;
            if (!it.key().isEmpty())
                failed.insert(it.key(), it->code);
        }
        if (!failed.isEmpty())
            m_parts.defaults->setObject(failed, keys::kFailedFetches);
    }
    // Deletions go first, so the merge has the last word on a name that stands in both lists.
    for (const QString &name : changes.deleted)
        applyDeletion(name, CloudDatabase::Private);
    for (const CloudRecord &record : changes.changed)
        m_parts.merger->mergeRecord(record, CloudDatabase::Private);
    // Must come before the save, so that the dirty marks are stored together with the merged
    // values.
    markFetchDirtyTopics();
    if (!m_parts.merger->saveAndRefresh()) {
        // The old token stays: the next pass fetches this batch again.
        m_parts.errors->report(
            CloudError::of(CloudError::Internal, QStringLiteral("fetched changes not saved")),
            "saveAndRefresh");
        return finish(Failed);
    }
    // Reached only after a successful save; stored any earlier, the token would skip a batch whose
    // changes were lost.
    m_parts.defaults->setObject(changes.token, keys::kPrevServerChangeToken);
    m_parts.defaults->synchronize();
    const int result = combine(lastResult, hasChanges);
    // The ticket is passed on unreleased, so no other stage gets in between two batches.
    if (moreComing) {
        fetchBatch(ticket, done, result);
        return;
    }
    finish(result);
}

// A deletion brings only a name. The cached record supplies the type that tells where to look in
// the store; without an entry the deletion is ignored.
void CloudFetcher::applyDeletion(const QString &name, CloudDatabase db)
{
    CloudRecordCache *cache = m_parts.cache();
    store::Context *notes = m_parts.notes();
    if (!cache)
        return;
    const std::optional<CacheEntry> entry = cache->recordForKey(name, db);
    if (!entry || !entry->record)
        return;
    const CloudRecord &cached = *entry->record;
    const QString &type = cached.recordType;
    std::shared_ptr<CvModelTool> tool = notes ? CvModelTool::boundTo(*notes) : nullptr;
    // Accepts null: an object already gone from the store is no error, and its cache entry is
    // still removed.
    const auto drop = [&](const store::RecordPtr &record) {
        if (record && notes)
            notes->deleteObject(record);
    };
    if (cached.isShare || type == QLatin1String("Media") || type == QLatin1String("TopicBookLink")) {
        // only the cache entry goes; media stay in the store
    } else if (type == QLatin1String("BookNote")) {
        if (tool)
            drop(tool->getNoteFromId(name));
    } else if (type == QLatin1String("Topic")) {
        if (tool)
            drop(tool->getTopicFromId(name));
    } else if (type == QLatin1String("SpacedRepetition")) {
        // Reviews are found by date, so the review time is read back from the record's name.
        if (tool)
            drop(tool->getSpacedRepetitionByDate(CloudRecordFormat::reviewTimeFromKey(name)));
        m_parts.merger->state().hasRepetitionDirty = true;
    } else if (type == QLatin1String("BookConfig")) {
        if (!tool || tool->getBookFromMd5(name))
            return; // settings of a book still in the library stay, and so does their entry
        drop(tool->getBookConfigFromMd5(name, false));
    } else if (type == QLatin1String("BookTag")) {
        if (tool)
            drop(tool->getBookTag(name));
        m_parts.merger->state().hasBookTagsDirty = true;
    } else {
        // An unknown type keeps its cache entry, as nothing was deleted for it.
        return;
    }
    cache->removeRecordForKey(name, db);
}

void CloudFetcher::markFetchDirtyTopics()
{
    MergeState &state = m_parts.merger->state();
    if (store::Context *notes = m_parts.notes()) {
        const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(*notes);
        for (const QString &topicid : std::as_const(state.fetchDirtyTopics)) {
            // A notebook that is not in the store is passed over.
            if (const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(topicid))
                topic->setSyncdirty(true);
        }
    }
    state.fetchDirtyTopics.clear();
}

void CloudFetcher::refetchMissedRecordIDs(
    std::shared_ptr<QStringList> names, CloudDatabase db, std::function<void(const CloudError &)> done)
{
    // Completes through the worker here too, so `done` runs where it does after a real fetch.
    if (names->isEmpty()) {
        m_parts.performBlock([done] { done({}); });
        return;
    }
    refetchBatch(std::move(names), db, std::move(done));
}

void CloudFetcher::refetchBatch(
    std::shared_ptr<QStringList> names, CloudDatabase db, std::function<void(const CloudError &)> done)
{
    const std::shared_ptr<CloudRecordService> service = m_parts.service();
    if (!service) {
        m_parts.performBlock([done] { done(CloudError::of(CloudError::NotAuthenticated)); });
        return;
    }
    const QStringList batch = names->mid(0, kRefetchBatch);
    // The measure of progress. 45 names that all arrive go 45, 25, 5, 0 in three requests. If only
    // 15 of the first 20 arrive, 30 remain and the next batch holds the 5 missing ones and 15 new
    // ones.
    const qsizetype countAtStart = names->size();
    // Queued before the request is made, so it stands ahead of the block that merges the answer.
    m_parts.performBlock([this] {
        if (store::Context *notes = m_parts.notes())
            notes->reset();
    });
    service->fetchRecords(batch, db,
        [this, names, db, done, countAtStart](const QList<CloudRecord> &records, const CloudError &error) {
            m_parts.performBlock([this, names, db, done, countAtStart, records, error] {
                // Merged names are only collected at first. They leave the list after the save, so
                // a failed save keeps them for another try.
                QStringList merged;
                for (const CloudRecord &record : records) {
                    m_parts.merger->mergeRecord(record, db);
                    merged.append(record.recordName);
                }
                for (auto it = error.itemErrors.cbegin(); it != error.itemErrors.cend(); ++it) {
                    qCInfo(lcFetch) << "refetch of" << it.key() << "->" << it->code << it->message;
                    // Asking again cannot help with a name the server does not know, so it leaves
                    // the list whether or not the save succeeds.
                    if (it->code == CloudError::UnknownItem) {
                        if (CloudRecordCache *cache = m_parts.cache())
                            cache->removeRecordForKey(it.key(), db);
                        names->removeAll(it.key());
                    }
                }
                markFetchDirtyTopics();
                CloudError outcome = error;
                if (m_parts.merger->saveAndRefresh()) {
                    for (const QString &name : std::as_const(merged))
                        names->removeAll(name);
                } else {
                    outcome
                        = CloudError::of(CloudError::Internal, QStringLiteral("fetched records not saved"));
                }
                if (outcome.isError())
                    m_parts.errors->report(outcome, "CKFetchRecordsOperation");
                // Goes on despite an error as long as the list shrank. Without the size test, a
                // batch that settles nothing would be requested again without end.
                if (!names->isEmpty() && names->size() < countAtStart) {
                    refetchBatch(names, db, done);
                    return;
                }
                // An empty list counts as success even if the service reported an error, for
                // example when all its failures were unknown items.
                done(names->isEmpty() ? CloudError() : outcome);
            });
        });
}

void CloudFetcher::retryList(
    const QString &key, CloudDatabase db, std::function<void(const CloudError &)> then)
{
    const QVariantMap failed = m_parts.defaults->dictionaryForKey(key);
    auto names = std::make_shared<QStringList>(failed.keys());
    // The list is shared with the refetch, which removes settled names in place; what is left in
    // it on return is what still failed.
    refetchMissedRecordIDs(names, db, [this, key, failed, names, then](const CloudError &error) {
        QVariantMap left;
        // Remaining names keep their earlier codes: from {A: 4, B: 7} with A fetched, {B: 7} is
        // stored.
        for (const QString &name : std::as_const(*names))
            left.insert(name, failed.value(name));
        if (left.isEmpty())
            m_parts.defaults->removeObjectForKey(key);
        else
            m_parts.defaults->setObject(left, key);
        then(error);
    });
}

void CloudFetcher::refetchFailedRecords(std::function<void(const CloudError &)> done)
{
    m_parts.performBlock([this, done = std::move(done)] {
        // The lists run one after the other, and an error in the first does not stop the second.
        // If both fail, the shared error is the one reported.
        retryList(keys::kFailedFetches, CloudDatabase::Private, [this, done](const CloudError &privateError) {
            retryList(keys::kFailedFetchesShare, CloudDatabase::Shared,
                [this, done, privateError](const CloudError &sharedError) {
                    m_parts.defaults->synchronize();
                    done(sharedError.isError() ? sharedError : privateError);
                });
        });
    });
}

} // namespace cloud
