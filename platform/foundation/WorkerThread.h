#pragma once
// A long-lived thread with its own event loop. Work posted to it runs one item at a time, in the
// order posted (from whichever threads); timers and DelayedCalls work on it too.
//
// Thread contract: post() and setPriority() from any thread; stop() and the destructor from any
// thread but the worker itself.
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

namespace fnd {

class WorkerThread
{
public:
    // Starts the thread at once.
    explicit WorkerThread(const QString &name, QThread::Priority priority = QThread::NormalPriority);
    // stop().
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Queues `fn`; returns at once. Work posted after stop() is dropped.
    void post(std::function<void()> fn);
    // Best effort: the platform may ignore thread priorities for ordinary threads.
    void setPriority(QThread::Priority priority);
    QThread::Priority priority() const;

    // Runs the work posted so far, then ends the loop and waits for the thread. Idempotent.
    void stop();

    QThread *thread() const { return m_thread; }
    bool isCurrentThread() const;

    // Maps a priority on the 0.0 (lowest) to 1.0 (highest) scale to Qt's levels; 0.5 is normal.
    static QThread::Priority priorityForLevel(double level);

private:
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; // lives on m_thread; target of posted work
    std::atomic<bool> m_stopped { false };
};

} // namespace fnd
