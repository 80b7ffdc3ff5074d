/*
 * Feeds operations to a private thread pool while keeping its own list of those not yet finished.
 * addOperation() records the operation in m_live and then starts a pool task that settles the
 * thread priority, runs start() and calls finished() to drop the record. That list is what
 * cancelAllOperations() and operationCount() work from, and m_mutex guards it together with the
 * queue's priority.
 */
#include "platform/foundation/OperationQueue.h"

#include "platform/foundation/Operation.h"

#include <QThreadPool>
#include <algorithm>

namespace fnd {

OperationQueue::OperationQueue(const QString &name)
    : m_name(name)
    , m_pool(new QThreadPool)
{
    m_pool->setObjectName(name);
    // Idle threads stay a while so bursts (scrolling) do not pay for thread creation.
    m_pool->setExpiryTimeout(30000);
}

OperationQueue::~OperationQueue()
{
    cancelAllOperations();
    // Cancelled operations still pass through the pool, with main() skipped, and their tasks use
    // this queue, so the members must outlive them.
    m_pool->waitForDone();
    delete m_pool;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    m_pool->setMaxThreadCount(std::max(1, count));
}

int OperationQueue::maxConcurrentOperationCount() const
{
    return m_pool->maxThreadCount();
}

void OperationQueue::setThreadPriority(QThread::Priority priority)
{
    QMutexLocker lock(&m_mutex);
    m_priority = priority;
}

QThread::Priority OperationQueue::threadPriority() const
{
    QMutexLocker lock(&m_mutex);
    return m_priority;
}

void OperationQueue::addOperation(const std::shared_ptr<Operation> &operation)
{
    if (!operation)
        return;
    {
        // Recorded before the pool starts it; otherwise a quick operation could finish first and
        // leave its entry behind for good.
        QMutexLocker lock(&m_mutex);
        m_live.push_back(operation);
    }
    // The pool runs runnables of equal priority in the order started.
    m_pool->start([this, operation] {
        // Read when the operation begins, so a later setThreadPriority() still reaches operations
        // that are waiting.
        QThread::Priority priority = operation->threadPriority();
        if (priority == QThread::InheritPriority)
            priority = threadPriority();
        if (priority != QThread::InheritPriority && QThread::currentThread()->priority() != priority)
            QThread::currentThread()->setPriority(priority);
        operation->start();
        finished(operation.get());
    });
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> body)
{
    auto operation = std::make_shared<Operation>(std::move(body));
    addOperation(operation);
    return operation;
}

void OperationQueue::cancelAllOperations()
{
    QMutexLocker lock(&m_mutex);
    for (const auto &operation : m_live)
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    m_pool->waitForDone();
}

int OperationQueue::operationCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_live.size());
}

void OperationQueue::finished(Operation *operation)
{
    QMutexLocker lock(&m_mutex);
    // An operation added twice has two entries, and each run removes one.
    auto it = std::find_if(
        m_live.begin(), m_live.end(), [operation](const auto &p) { return p.get() == operation; });
    if (it != m_live.end())
        m_live.erase(it);
}

} // namespace fnd
