/*
 * Each block bound for the worker is wrapped in a closure that first checks the merge observer and
 * then runs the block. The observer state is therefore touched only from closures posted to
 * m_worker and needs no lock. Saves the observer sees leave through m_services, while main-thread
 * work skips the worker and goes to fnd::MainThread.
 */
#include "model/AsyncTaskManager.h"

#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/WorkerThread.h"

AsyncTaskManager::AsyncTaskManager(AppStoreServices *services)
    : m_services(services)
    , m_worker(std::make_unique<fnd::WorkerThread>(
          QStringLiteral("AsyncTaskManager"), fnd::WorkerThread::priorityForLevel(0.1)))
{
    m_worker->post([this] { attachMergeObserver(); });
}

AsyncTaskManager::~AsyncTaskManager()
{
    // Posted, not called directly, because m_observed and m_observerToken belong to the worker; it
    // must come before stop().
    m_worker->post([this] {
        if (auto context = m_observed.lock())
            context->removeDidSaveObserver(m_observerToken);
        m_observed.reset();
    });
    m_worker->stop();
}

void AsyncTaskManager::attachMergeObserver()
{
    const auto context = m_services->managedObjectContextAsync();
    // Skipping the context already observed keeps repeated calls from queueing each save's merge
    // twice.
    if (!context || context == m_observed.lock())
        return;
    m_observerToken
        = context->addDidSaveObserver([this](const store::SaveEvent &event) { mergeChangesToMain(event); });
    m_observed = context;
}

void AsyncTaskManager::performBlock(Block block)
{
    m_worker->post([this, block = std::move(block)] {
        attachMergeObserver();
        block();
    });
}

void AsyncTaskManager::performBlockOnMain(Block block)
{
    fnd::MainThread::runOrPost(std::move(block));
}

void AsyncTaskManager::performBlock(Block block, double delaySeconds)
{
    // Adding 0.5 rounds to the nearest millisecond: 0.0016 s becomes 2.1 and then 2.
    const int delayMs = delaySeconds <= 0 ? 0 : int(delaySeconds * 1000.0 + 0.5);
    fnd::MainThread::after(delayMs, std::move(block));
}

void AsyncTaskManager::mergeChangesToMain(const store::SaveEvent &event)
{
    m_services->queueMergeToMain(event);
}

void AsyncTaskManager::mergeChangesOnMain(const store::SaveEvent &event)
{
    m_services->mergeChangesOnMain(event);
}

QThread *AsyncTaskManager::queueThread() const
{
    return m_worker->thread();
}
