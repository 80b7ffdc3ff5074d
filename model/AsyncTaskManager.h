#pragma once
// The background task thread: one long-lived, low-priority worker with its own event loop, and
// three ways to run work: on the worker (serially, in the order queued, from any thread), on the
// main thread now, or on the main thread after a delay.
//
// The worker's store context is the one CvModelTool answers there; whatever the blocks save is
// merged into the main context without the worker waiting for it. The merge observer is attached
// before each block runs, so a store that opens only after the thread started is covered too.
//
// Blocks on the worker must not touch main-thread objects; they pass keys and look records up.
// Delayed blocks wait while delayed calls are suspended (modal loops) and run when they resume.
//
// Thread contract: every method from any thread. Destruction (main thread) runs the blocks queued
// so far, detaches the merge observer and ends the thread.
#include <QThread>
#include <functional>
#include <memory>

namespace fnd {
class WorkerThread;
}
namespace store {
class Context;
struct SaveEvent;
}
class AppStoreServices;

class AsyncTaskManager
{
public:
    using Block = std::function<void()>;

    explicit AsyncTaskManager(AppStoreServices *services);
    ~AsyncTaskManager();
    AsyncTaskManager(const AsyncTaskManager &) = delete;
    AsyncTaskManager &operator=(const AsyncTaskManager &) = delete;

    void performBlock(Block block);
    // On the main thread runs the block before returning; elsewhere queues it and returns.
    void performBlockOnMain(Block block);
    // Runs the block on the main thread no earlier than `delaySeconds` after the main thread
    // took the request.
    void performBlock(Block block, double delaySeconds);

    // Did-save handler of the worker's context: queues the merge, does not wait.
    void mergeChangesToMain(const store::SaveEvent &event);
    void mergeChangesOnMain(const store::SaveEvent &event);

    QThread *queueThread() const;

private:
    void attachMergeObserver(); // worker thread only

    AppStoreServices *m_services;
    std::unique_ptr<fnd::WorkerThread> m_worker;
    // Worker-thread state: the context the merge observer is attached to.
    std::weak_ptr<store::Context> m_observed;
    int m_observerToken = 0;
};
