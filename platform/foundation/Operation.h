#pragma once
// One unit of work for an OperationQueue: subclass and override main(), or give a function.
//
// States: pending -> executing -> finished, or pending -> finished when cancelled before it
// started (main() is then never called). cancel() only sets a flag; a long main() polls
// isCancelled(). Once finished, the completion function (if any) runs on the main thread, whether
// or not the operation was cancelled.
//
// Thread contract: cancel(), isCancelled(), isFinished() from any thread; setters before the
// operation is queued.
#include <QThread>
#include <atomic>
#include <functional>

namespace fnd {

class Operation
{
public:
    Operation();
    explicit Operation(std::function<void()> body);
    virtual ~Operation();
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;

    // The priority of the thread while main() runs; InheritPriority keeps the queue's.
    void setThreadPriority(QThread::Priority priority);
    QThread::Priority threadPriority() const;

    // Runs on the main thread after the operation has finished.
    void setCompletionOnMain(std::function<void()> completion);

    // Runs the operation on the calling thread: main() unless cancelled, then the completion is
    // queued to the main thread. Queues call this; an operation runs at most once.
    void start();

protected:
    // The work; the default calls the function given to the constructor.
    virtual void main();

private:
    std::function<void()> m_body;
    std::function<void()> m_completion;
    QThread::Priority m_priority = QThread::InheritPriority;
    std::atomic<int> m_state { 0 }; // 0 pending, 1 executing, 2 finished
    std::atomic<bool> m_cancelled { false };
};

} // namespace fnd
