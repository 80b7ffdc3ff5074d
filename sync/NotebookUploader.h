#pragma once
// Sends the local changes of one notebook to the user's own database, one batch at a time: the
// notebook record when it changed, the changed and new notes, the media the server lacks, and the
// deletions of notes and media gone here. A batch closes at its record limit or past about 1 MiB
// of media (UploadBatch); the chain then sends the next batch, and after the last one the
// completion is called once.
//
// Records go whole: the server keeps a document as last written, so an update carries every key
// with the change tag the cache knows (a change tag the server moved past fails that record alone:
// its name is kept for the refetch and merge, and the notebook stays dirty).
//
// Journal: before a batch is sent its name goes into every document and into
// "corvane_modifyrecordsopid" with the cache entries it will write ("corvane_modifyrecordsopcache");
// the completion removes both. A start that finds them (the process ended in between) settles the
// batch: the journalled records are fetched, those that carry the batch's name were saved and get
// their cache entries, the others are left to the next pass (the notebook is still dirty).
//
// Dirty mark: set at the start of a batch; cleared at the end of the chain only when the
// notebook's change counter is what it was when the chain started (an edit during the upload is
// sent by the next pass). A notebook with a `forumid` belongs to another user's database, which the
// account's service does not serve yet: it is left as it is.
//
// Thread contract: syncNotebook and the completion on the engine's worker.
#include "sync/CloudDatabase.h"
#include "sync/CloudError.h"
#include "sync/CloudRecordService.h"

#include <QDateTime>
#include <QHash>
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

class CloudRecordCache;
class SyncErrorLog;
class UploadBatch;

class NotebookUploader
{
public:
    struct Parts
    {
        fnd::UserDefaults *defaults = nullptr;
        std::function<std::shared_ptr<CloudRecordService>()> service;
        std::function<void(std::function<void()>)> performBlock; // onto the worker
        std::function<store::Context *()> notes;
        std::function<CloudRecordCache *()> cache;
        SyncErrorLog *errors = nullptr;
        std::function<QString()> currentUser;
        std::function<void(const QString &text)> setUploadStatus; // empty: idle
        // How many edits the notebook has seen (its change counter), any thread.
        std::function<quint64(const QString &topicid)> changeCount;
    };

    explicit NotebookUploader(Parts parts);

    // Uploads the notebook; `done` gets the error of the batch that failed, or none.
    void syncNotebook(const QString &topicid, std::function<void(const CloudError &)> done);
    // Settles the batch a run that ended mid-batch left in the journal, then removes the journal;
    // `done` on the worker (at once when there is none).
    void settleJournal(std::function<void()> done);

    // When each notebook's last upload failed (the pass sends those last). Worker only.
    QHash<QString, QDateTime> lastErrorTopicMap;
    // Names of the records the last partial failure refused, for the refetch. Worker only.
    QStringList missedRecordIDs;

private:
    struct Chain;
    void sendBatch(std::shared_ptr<Chain> chain);
    bool fillBatch(Chain &chain, UploadBatch &batch);
    void fetchMissingMedia(const QStringList &names);
    void complete(std::shared_ptr<Chain> chain, std::shared_ptr<UploadBatch> batch,
        const QList<CloudRecord> &saved, const CloudError &error);

    Parts m_parts;
};

} // namespace cloud
