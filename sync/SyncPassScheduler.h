#pragma once
// When the cloud engine uploads, and what first. A dirty mark (TopicSetDirty) or a book-metadata
// mark, followed by a save of the main context, starts a pass 0.5 s after the last such save (each
// save replaces the pending start, so a burst gives one pass). A pass uploads one notebook and
// chains to the next; once none is left it does the book-library step (which has nothing to send
// until the book library sync is built).
//
// States of the engine as a pass sees them:
//   held      - the suspension counter is not 0: the pass ends; releasing the last suspension
//               asks for one again;
//   idle      - a pass runs: the dirty notebooks (from the store's marks, not from the trigger
//               list), those that never failed first and the latest failure last, the first one
//               with notes (or notes in the cache) uploaded;
//   uploading - a pass asked for meanwhile is remembered (needsSync) and runs from the upload's
//               completion, so no request is lost.
// A failed upload: the recovery runs (the engine holds one suspension for the flow and acts by the
// error), then a status check 3 s later while an untried notebook remains (or for error 4097),
// else the book-library step.
//
// Each notebook has a change counter, counted on the worker at every dirty mark: the upload takes
// it when it starts and leaves the notebook dirty when it moved meanwhile.
//
// Thread contract: topicSetDirty and asyncMaybeDispatchNextOperation from any thread; saveNotify
// and bookMetaDirty on the main thread; the pass, the counters and the completions on the worker.
#include "sync/CloudError.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <functional>

namespace cloud {

class SuspendCounter;

class SyncPassScheduler
{
public:
    static constexpr int kPassDelayMs = 500;
    static constexpr int kRetryAfterFailureMs = 3000;

    struct Parts
    {
        SuspendCounter *counter = nullptr;
        std::function<void(std::function<void()>)> performBlock; // onto the worker
        // Runs `fn` on the main thread after `ms` (dropped when the engine is gone); any thread.
        std::function<void(int ms, std::function<void()> fn)> after;
        std::function<bool()> enabled; // sync on and an account
        // Worker: the notebooks to upload (changed, then new) and whether one is worth a batch.
        std::function<QStringList()> candidates;
        std::function<bool(const QString &topicid)> uploadable;
        std::function<QDateTime(const QString &topicid)> lastFailure; // invalid: never failed
        std::function<void(const QString &topicid, std::function<void(const CloudError &)> done)> upload;
        // Worker, after a failed upload: hold one suspension for the flow and act by the error.
        std::function<void(const CloudError &)> recover;
        std::function<void()> checkSync; // main thread
    };

    explicit SyncPassScheduler(Parts parts);

    void topicSetDirty(const QString &topicid);
    void bookMetaDirty();
    void saveNotify();
    void asyncMaybeDispatchNextOperation();

    // Worker only.
    quint64 changeCount(const QString &topicid) const { return m_changeCounts.value(topicid); }
    bool inFlight() const { return m_inFlight; }

private:
    void scheduleStart();
    void delaySyncStart();
    void pass();
    void uploaded(QStringList rest, const CloudError &error);
    void checkBookTagsSync();

    Parts m_parts;
    int m_generation = 0; // main thread: the pending delayed start
    // Worker only.
    QStringList m_dirtyTopics;
    QHash<QString, quint64> m_changeCounts;
    bool m_inFlight = false;
    bool m_needsSync = false;
    bool m_needsSyncBookTags = false;
};

} // namespace cloud
