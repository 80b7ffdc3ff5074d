#pragma once
// The fetch pass: brings what other computers changed in the own database into the store, batch
// by batch, then asks again for the records earlier batches failed to deliver.
//
// A pass: status "Fetching changes from iCloud...", then the own-database stage through the fetch
// gate (stages never overlap), then the retry of failed records; its result (FetchResult) starts
// at NoData, becomes NewData once a batch brought changes, and Failed when a stage or the retry
// failed. Notebooks shared by other users are not served by the account's service yet, so the
// pass goes from the own database straight to the retry.
//
// One batch of the own-database stage, from the stored token (none: from the start):
//   - an error (not a partial failure): reported, nothing applied, the token stays; an expired
//     token (ChangeTokenExpired) is removed so the next pass fetches everything. Result Failed.
//   - nothing changed and nothing more: the new token is stored, the result handed on.
//   - otherwise the deletions (by the type the cache knows) and changes are applied, notebooks in
//     which a local value won are marked dirty, the batch is saved, and only then is the token
//     stored: a failed save keeps the old token, the user is told and the pass ends Failed, so the
//     next pass fetches the batch again. A partial failure keeps its failed names for the retry
//     ("corvane_failedfetches") and always runs one more batch; it never counts as new data.
//
// The retry asks for every stored failed name, also one the cache already knows (the merge skips
// an unchanged change tag), in batches of 20 while each batch makes progress; a name the server
// no longer knows leaves the list and the cache, never the store.
//
// Thread contract: calls from any thread; all store, cache and defaults work on the worker;
// completions are called on the worker.
#include "sync/CloudDatabase.h"
#include "sync/CloudError.h"
#include "sync/CloudRecordService.h"
#include "sync/StepGate.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace fnd {
class UserDefaults;
}
namespace store {
class Context;
}

namespace cloud {

class CloudMerger;
class CloudRecordCache;
class SyncErrorLog;

class CloudFetcher
{
public:
    enum FetchResult : int { NewData = 0, NoData = 1, Failed = 2 };
    static constexpr int kRefetchBatch = 20;

    struct Parts
    {
        fnd::UserDefaults *defaults = nullptr;
        std::function<std::shared_ptr<CloudRecordService>()> service;
        std::shared_ptr<StepGate> fetchGate;
        std::function<void(std::function<void()>)> performBlock; // onto the worker
        CloudMerger *merger = nullptr;
        std::function<store::Context *()> notes; // the worker's note context (null: no store)
        std::function<CloudRecordCache *()> cache; // null while the cache is not open
        SyncErrorLog *errors = nullptr;
        std::function<void(const QString &key)> setFetchStatus; // empty: idle
        // Posts a notification of the engine on the main thread ("RecalcDueCount",
        // "UpdateTagRootLinks").
        std::function<void(const QString &name)> post;
    };

    explicit CloudFetcher(Parts parts);

    // A whole pass; `done` gets its FetchResult.
    void fetchRecordChanges(std::function<void(int result)> done);
    // Fetches the named records of `db` and merges them; removes from `names`, in place, every
    // name fetched or unknown to the server. `done` gets the error of the last batch when names
    // remain, else none.
    void refetchMissedRecordIDs(
        std::shared_ptr<QStringList> names, CloudDatabase db, std::function<void(const CloudError &)> done);
    // The retry of the stored failed names of both lists.
    void refetchFailedRecords(std::function<void(const CloudError &)> done);

private:
    void fetchBatch(StepGate::TicketPtr ticket, std::function<void(int)> done, int lastResult);
    void applyBatch(StepGate::TicketPtr ticket, std::function<void(int)> done, int lastResult,
        const RecordChanges &changes, const CloudError &error);
    void applyDeletion(const QString &name, CloudDatabase db);
    void markFetchDirtyTopics();
    void refetchBatch(
        std::shared_ptr<QStringList> names, CloudDatabase db, std::function<void(const CloudError &)> done);
    void retryList(const QString &key, CloudDatabase db, std::function<void(const CloudError &)> then);

    Parts m_parts;
};

} // namespace cloud
