#pragma once
// The sync engine's two places to run work: its worker thread (a low-priority thread with its own
// event loop, where every store and record-cache step runs) and the main thread.
//
// performBlock: on the worker itself the block runs at once, inside the call, without a guard (an
// exception reaches the caller); from any other thread it is queued and runs later on the worker,
// one at a time in the order queued, under a guard that catches and logs an exception and goes on
// with the next block. performBlockOnMain: the same for the main thread.
//
// Thread contract: performBlock*, isWorkerThread from any thread; stop() and the destructor from
// any thread but the worker.
#include "platform/foundation/WorkerThread.h"

#include <functional>

namespace cloud {

class SyncThreads
{
public:
    // Starts the worker at once, at level 0.1 of the 0..1 priority scale.
    SyncThreads();
    ~SyncThreads();
    SyncThreads(const SyncThreads &) = delete;
    SyncThreads &operator=(const SyncThreads &) = delete;

    void performBlock(std::function<void()> block);
    void performBlockOnMain(std::function<void()> block);
    bool isWorkerThread() const;
    // Runs what was queued so far, then ends the worker. Later blocks are dropped. Idempotent.
    void stop();
    QThread *workerThread() const { return m_worker.thread(); }

    // The receiving end of both hand-offs: runs `block`, catching and logging any exception.
    static void execBlock(const std::function<void()> &block);

private:
    fnd::WorkerThread m_worker;
};

} // namespace cloud
