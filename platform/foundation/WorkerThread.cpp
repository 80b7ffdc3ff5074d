/*
 * Runs posted functions on one thread by queueing them to a context object that lives there.
 * Stopping is queued in the same way, so it takes its turn behind earlier work.
 */
#include "platform/foundation/WorkerThread.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>

namespace fnd {

WorkerThread::WorkerThread(const QString &name, QThread::Priority priority)
{
    m_thread = new QThread;
    m_thread->setObjectName(name);
    m_context = new QObject;
    // Moved before the start, so that queued calls to it are delivered by the new thread's event
    // loop.
    m_context->moveToThread(m_thread);
    m_thread->start(priority);
}

WorkerThread::~WorkerThread()
{
    stop();
    delete m_context; // its thread has finished: safe to delete from here
    delete m_thread;
}

void WorkerThread::post(std::function<void()> fn)
{
    if (!fn || m_stopped)
        return;
    QMetaObject::invokeMethod(m_context, std::move(fn), Qt::QueuedConnection);
}

void WorkerThread::setPriority(QThread::Priority priority)
{
    // QThread can change the priority of a running thread only.
    if (m_thread->isRunning())
        m_thread->setPriority(priority);
}

QThread::Priority WorkerThread::priority() const
{
    return m_thread->priority();
}

void WorkerThread::stop()
{
    // The exchange lets only the first caller queue the quit and wait.
    if (m_stopped.exchange(true))
        return;
    // Queued behind the work posted so far, so that work runs before the loop ends.
    QMetaObject::invokeMethod(
        m_context, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
}

bool WorkerThread::isCurrentThread() const
{
    return QThread::currentThread() == m_thread;
}

QThread::Priority WorkerThread::priorityForLevel(double level)
{
    // Out-of-range levels are clamped, so 1.7 counts as 1.0; 0.7 falls in the 0.65 to 0.85 band
    // and gives HighPriority.
    level = std::clamp(level, 0.0, 1.0);
    if (level < 0.15)
        return QThread::LowestPriority;
    if (level < 0.35)
        return QThread::LowPriority;
    if (level < 0.65)
        return QThread::NormalPriority;
    if (level < 0.85)
        return QThread::HighPriority;
    return QThread::HighestPriority;
}

} // namespace fnd
