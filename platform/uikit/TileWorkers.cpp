#include "platform/uikit/TileWorkers.h"

#include <QMetaObject>
#include <algorithm>

namespace ui {

TileWorkers::TileWorkers(int threads)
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
        m_stopping = true;
        m_queue.clear();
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

void TileWorkers::start(Task task, int priority)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.emplace(std::make_pair(-priority, m_arrivals++), std::move(task));
    }
    m_wake.notify_one();
}

void TileWorkers::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        Task task = std::move(m_queue.begin()->second);
        m_queue.erase(m_queue.begin());
        ++m_running;
        lock.unlock();
        task();
        task = nullptr; // what the task held goes on this thread
        lock.lock();
        --m_running;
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
        due.swap(m_finished);
        m_wakeUpPosted = false;
    }
    for (Delivery &d : due)
        d();
}

} // namespace ui
