/*
 * Decides when an upload pass runs and chains one upload to the next. Marks are queued onto the
 * worker; a save then looks at them there and hands the delayed start to the main thread, whose
 * timer brings the pass back to the worker. pass() starts at most one upload and returns, and
 * uploaded() decides what follows: another pass, a later status check or the book step. The
 * in-flight flag and the marks are plain fields, which is why they are touched on the worker.
 */
#include "sync/SyncPassScheduler.h"

#include "sync/SuspendCounter.h"

#include <QLoggingCategory>

#include <algorithm>

namespace cloud {

namespace {

Q_LOGGING_CATEGORY(lcPass, "vellorance.sync.pass")

} // namespace

SyncPassScheduler::SyncPassScheduler(Parts parts)
    : m_parts(std::move(parts))
{
}

void SyncPassScheduler::topicSetDirty(const QString &topicid)
{
    if (topicid.isEmpty())
        return;
    m_parts.performBlock([this, topicid] {
        m_dirtyTopics.append(topicid);
        ++m_changeCounts[topicid];
    });
}

void SyncPassScheduler::bookMetaDirty()
{
    m_parts.performBlock([this] { m_needsSyncBookTags = true; });
    scheduleStart();
}

void SyncPassScheduler::saveNotify()
{
    // The marks belong to the worker, while m_generation belongs to the main thread, so the test
    // runs here and the start goes back through the timer.
    m_parts.performBlock([this] {
        // Through the owner's timer, which drops the start if the engine goes first.
        if (!m_dirtyTopics.isEmpty() || m_needsSyncBookTags)
            m_parts.after(0, [this] { scheduleStart(); });
    });
}

void SyncPassScheduler::scheduleStart()
{
    // Each call replaces the pending start: only the newest generation runs.
    const int generation = ++m_generation;
    m_parts.after(kPassDelayMs, [this, generation] {
        // Older timers still fire but do nothing: after saves at 0 ms and 300 ms, the timer at 500
        // ms finds a newer generation and the one at 800 ms starts the pass.
        if (generation == m_generation)
            delaySyncStart();
    });
}

void SyncPassScheduler::delaySyncStart()
{
    m_parts.performBlock([this] {
        // The list only tells saveNotify() that something changed; pass() asks candidates() for
        // the notebooks, so clearing it first loses none of them.
        m_dirtyTopics.clear();
        pass();
    });
}

void SyncPassScheduler::asyncMaybeDispatchNextOperation()
{
    if (m_parts.enabled && !m_parts.enabled())
        return;
    m_parts.performBlock([this] { pass(); });
}

void SyncPassScheduler::pass()
{
    // Tested again because sync may have been switched off while the block was queued.
    if (m_parts.enabled && !m_parts.enabled())
        return;
    if (m_parts.counter->isSuspended())
        return;
    if (m_inFlight) {
        m_needsSync = true;
        return;
    }
    QStringList candidates = m_parts.candidates();
    const QDateTime never = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // A notebook that never failed sorts as 1970. With A failed at 10:05, B never and C at 10:00,
    // the order is B, C, A; the stable sort keeps the order of candidates() among equals.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const QString &a, const QString &b) {
        const QDateTime da = m_parts.lastFailure(a);
        const QDateTime db = m_parts.lastFailure(b);
        return (da.isValid() ? da : never) < (db.isValid() ? db : never);
    });
    while (!candidates.isEmpty()) {
        const QString topicid = candidates.takeFirst();
        if (!m_parts.uploadable(topicid))
            continue;
        // Set before upload() is called, so the completion finds the flag up even if it comes
        // inside the call.
        m_inFlight = true;
        qCInfo(lcPass) << "uploading" << topicid << "," << candidates.size() << "more to look at";
        m_parts.upload(topicid, [this, candidates](const CloudError &error) { uploaded(candidates, error); });
        return;
    }
    checkBookTagsSync();
}

void SyncPassScheduler::uploaded(QStringList rest, const CloudError &error)
{
    m_inFlight = false;
    if (error.isError()) {
        m_parts.recover(error);
        const bool untried = std::any_of(rest.cbegin(), rest.cend(),
            [this](const QString &id) { return !m_parts.lastFailure(id).isValid(); });
        if (untried || error.code == CloudError::ConnectionInterrupted) {
            m_parts.after(kRetryAfterFailureMs, m_parts.checkSync);
            return;
        }
        checkBookTagsSync();
        return;
    }
    // The rest of the list only shows that work remains; the new pass asks for fresh candidates
    // and sorts them again.
    if (!rest.isEmpty() || m_needsSync) {
        m_needsSync = false;
        asyncMaybeDispatchNextOperation();
        return;
    }
    checkBookTagsSync();
}

void SyncPassScheduler::checkBookTagsSync()
{
    // The book library's metadata has nothing to send until its sync is built.
    m_needsSyncBookTags = false;
    m_needsSync = false;
}

} // namespace cloud
