/*
 * Runs tasks on a fixed set of threads and carries their results back to the main thread. start
 * queues a screen task at once but holds a background one until releaseBackground; work takes the
 * first task in order, and deliverFinished runs what tasks handed over. The mutex is let go while
 * a task or delivery runs, so either may call back into this object.
 */
#include "platform/uikit/TileWorkers.h"

#include <QMetaObject>
#include <algorithm>

namespace ui {

TileWorkers::TileWorkers(int threads)
    : m_backgroundLimit(std::max(1, std::max(1, threads) / 2))
{
    const int n = std::max(1, threads);
    m_threads.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m_threads.emplace_back([this] { work(); });
}

TileWorkers::~TileWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a worker about to sleep cannot miss it. The joins come after the
        // lock is let go, as a worker needs it to leave its loop.
        m_stopping = true;
        m_queue.clear();
        m_held.clear();
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
    // A wake-up still queued for this object goes with it (QObject removes its posted events).
}

TileWorkers &TileWorkers::shared()
{
    // Never destroyed: workers may still be drawing when static objects go at exit.
    static TileWorkers *const workers
        = new TileWorkers(std::max(2, int(std::thread::hardware_concurrency())));
    return *workers;
}

void TileWorkers::start(Task task, int priority, Lane lane)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        // The map sorts upwards, so priorities 0 and -2 become 0 and 2 and the 0 goes first. The
        // arrival number keeps keys unique; without it emplace would drop a task of equal
        // priority.
        const Order order { lane, -priority, m_arrivals++ };
        if (lane == Lane::Background) {
            m_held.emplace_back(order, std::move(task));
            if (!m_releasePosted) {
                m_releasePosted = true;
                QMetaObject::invokeMethod(this, "releaseBackground", Qt::QueuedConnection);
            }
            return;
        }
        m_queue.emplace(order, std::move(task));
    }
    m_wake.notify_one();
}

void TileWorkers::releaseBackground()
{
    {
        std::lock_guard lock(m_mutex);
        m_releasePosted = false;
        if (m_stopping || m_held.empty())
            return;
        for (auto &[order, task] : m_held)
            m_queue.emplace(order, std::move(task));
        m_held.clear();
    }
    m_wake.notify_all();
}

// Needs the mutex held. The first entry is enough to look at, since screen tasks sort ahead: with
// 8 threads and 4 background tasks running, a fifth waits but a screen task still starts.
bool TileWorkers::firstRunnable() const
{
    return !m_queue.empty()
        && (m_queue.begin()->first.lane == Lane::Screen || m_runningBackground < backgroundLimit());
}

void TileWorkers::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || firstRunnable(); });
        if (m_stopping)
            return;
        const bool background = m_queue.begin()->first.lane == Lane::Background;
        Task task = std::move(m_queue.begin()->second);
        m_queue.erase(m_queue.begin());
        ++m_running;
        m_runningBackground += background ? 1 : 0;
        lock.unlock();
        task();
        task = nullptr; // what the task held goes on this thread
        lock.lock();
        --m_running;
        if (background) {
            --m_runningBackground;
            // The slot it leaves may be what a queued background task waits for.
            if (firstRunnable())
                m_wake.notify_one();
        }
        // Held tasks do not count here, which is why waitForDone releases them before it waits.
        if (m_queue.empty() && m_running == 0)
            m_idle.notify_all();
    }
}

void TileWorkers::deliverOnMainThread(Delivery delivery)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping || !delivery)
        return;
    m_finished.push_back(std::move(delivery));
    if (!m_wakeUpPosted) {
        m_wakeUpPosted = true;
        // By name, so the queued call is made inside Qt and carries nothing of ours.
        QMetaObject::invokeMethod(this, "deliverFinished", Qt::QueuedConnection);
    }
}

void TileWorkers::waitForDone()
{
    releaseBackground();
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
    }
    deliverFinished();
}

void TileWorkers::deliverFinished()
{
    std::deque<Delivery> due;
    {
        std::lock_guard lock(m_mutex);
        // Emptied and the flag cleared under one lock, so a delivery that arrives from now on
        // posts a new wake-up.
        due.swap(m_finished);
        m_wakeUpPosted = false;
    }
    for (Delivery &d : due)
        d();
}

} // namespace ui
