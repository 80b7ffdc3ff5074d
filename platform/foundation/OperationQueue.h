#pragma once
// A queue of Operations run on threads of its own, at most maxConcurrentOperationCount() at once,
// started in the order added. A count of 1 makes a serial queue.
//
// Thread contract: every method from any thread. waitUntilAllOperationsAreFinished() must not be
// called from an operation of the same queue. The destructor cancels what is pending and waits.
#include <QMutex>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

class QThreadPool;

namespace fnd {

class Operation;

class OperationQueue
{
public:
    explicit OperationQueue(const QString &name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    // Default: the number of processor cores. Values below 1 count as 1.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    // Priority of the queue's threads while they run an operation that sets none of its own.
    void setThreadPriority(QThread::Priority priority);
    QThread::Priority threadPriority() const;

    void addOperation(const std::shared_ptr<Operation> &operation);
    // Wraps `body` in an Operation, queues it and answers it.
    std::shared_ptr<Operation> addOperation(std::function<void()> body);

    // Cancels every operation not yet finished (running ones see isCancelled()).
    void cancelAllOperations();
    // Blocks until every operation added so far has finished. Completions queued to the main
    // thread may not have run yet.
    void waitUntilAllOperationsAreFinished();
    // Operations added and not yet finished.
    int operationCount() const;

    QString name() const { return m_name; }

private:
    void finished(Operation *operation);

    QString m_name;
    QThreadPool *m_pool = nullptr;
    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<Operation>> m_live;
    QThread::Priority m_priority = QThread::InheritPriority;
};

} // namespace fnd
