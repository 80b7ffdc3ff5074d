/*
 * Routes blocks to the sync worker or the main thread. A block already on the right thread runs
 * inside the call; the others are queued and reach execBlock(), which keeps an exception from
 * leaving the queued call.
 */
#include "sync/SyncThreads.h"

#include "platform/foundation/MainThread.h"

#include <QLoggingCategory>

#include <exception>

namespace cloud {

namespace {
Q_LOGGING_CATEGORY(lcThreads, "vellorance.sync.threads")
}

SyncThreads::SyncThreads()
    : m_worker(QStringLiteral("iCloudSyncManager"), fnd::WorkerThread::priorityForLevel(0.1))
{
}

SyncThreads::~SyncThreads()
{
    stop();
}

void SyncThreads::performBlock(std::function<void()> block)
{
    if (!block)
        return;
    // Running at once lets worker code nest calls and rely on the block being finished on return;
    // it also overtakes blocks still queued.
    if (m_worker.isCurrentThread()) {
        block();
        return;
    }
    m_worker.post([block = std::move(block)] { execBlock(block); });
}

void SyncThreads::performBlockOnMain(std::function<void()> block)
{
    if (!block)
        return;
    if (fnd::MainThread::isMainThread()) {
        block();
        return;
    }
    fnd::MainThread::async([block = std::move(block)] { execBlock(block); });
}

bool SyncThreads::isWorkerThread() const
{
    return m_worker.isCurrentThread();
}

void SyncThreads::stop()
{
    // The destructor calls this too, so queued blocks run before the members go.
    m_worker.stop();
}

void SyncThreads::execBlock(const std::function<void()> &block)
{
    try {
        block();
    } catch (const std::exception &e) {
        qCWarning(lcThreads, "a sync block raised: %s", e.what());
    } catch (...) {
        qCWarning(lcThreads, "a sync block raised an unknown exception");
    }
}

} // namespace cloud
