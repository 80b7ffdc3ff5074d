#pragma once
// The threads tiles are drawn on, and the way their results come back to the main thread. Tasks
// wait in one queue, highest priority first (equal priorities in the order given); a task hands
// its result over as a delivery, which runs on the main thread on a later turn of its event loop.
// Every hand-over (task to worker, delivery to the main thread) passes this object's own mutex, so
// the data a task captured or produced is published by a lock that thread checkers see; the only
// Qt call on a worker is the queued wake-up of the main thread, which carries no data.
// Thread contract: made, waited for and destroyed on the main thread; start from the main thread,
// deliverOnMainThread from any thread; tasks run on the workers, deliveries on the main thread.
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace ui {

class TileWorkers : public QObject
{
    Q_OBJECT
public:
    using Task = std::function<void()>;
    using Delivery = std::function<void()>;

    explicit TileWorkers(int threads);
    // Queued tasks are dropped, running ones finish, their deliveries never run.
    ~TileWorkers() override;

    // The process's workers (one per core, at least two), made on first use from the main thread.
    static TileWorkers &shared();

    int threadCount() const { return int(m_threads.size()); }
    void start(Task task, int priority = 0);
    // Queues a delivery for the main thread (dropped once the workers are being destroyed).
    void deliverOnMainThread(Delivery delivery);
    // Blocks until no task waits or runs, then runs every delivery that is due (main thread).
    void waitForDone();
    // Runs the deliveries that are due now (main thread).
    Q_INVOKABLE void deliverFinished();

private:
    void work();

    std::mutex m_mutex; // guards everything below but m_threads
    std::condition_variable m_wake; // a task was queued, or the workers stop
    std::condition_variable m_idle; // the queue is empty and nothing runs
    // Priority (negated, so the highest comes first) and arrival order.
    std::map<std::pair<int, quint64>, Task> m_queue;
    quint64 m_arrivals = 0;
    int m_running = 0;
    bool m_stopping = false;
    std::deque<Delivery> m_finished;
    bool m_wakeUpPosted = false;
    std::vector<std::thread> m_threads;
};

} // namespace ui
