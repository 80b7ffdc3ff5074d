#pragma once
// The threads tiles are drawn on, and the way their results come back to the main thread. Tasks
// wait in one queue: tasks for what is on screen before background tasks, then highest priority
// first (equal priorities in the order given). Background tasks (what is drawn ahead of need, off
// screen) wait for the main thread's event loop to turn (or for a wait that needs them) before they
// are queued, so the paint that asked for them ends first; then they take at most half the threads
// at once, so they never take every core from the main thread or from a task for the screen that
// comes next. A task hands its result over as a delivery, which runs on the main thread on a later
// turn of its event loop.
// Every hand-over (task to worker, delivery to the main thread) passes this object's own mutex, so
// the data a task captured or produced is published by a lock that thread checkers see; the only
// Qt call on a worker is the queued wake-up of the main thread, which carries no data.
// Thread contract: made, waited for and destroyed on the main thread; start from the main thread,
// deliverOnMainThread from any thread; tasks run on the workers, deliveries on the main thread.
#include <QObject>
#include <compare>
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
    enum class Lane { Screen, Background };

    explicit TileWorkers(int threads);
    // Queued tasks are dropped, running ones finish, their deliveries never run.
    ~TileWorkers() override;

    // The process's workers (one per core, at least two), made on first use from the main thread.
    static TileWorkers &shared();

    int threadCount() const { return int(m_threads.size()); }
    // Background tasks that may run at once: half the threads, at least one.
    int backgroundLimit() const { return m_backgroundLimit; }
    void start(Task task, int priority = 0, Lane lane = Lane::Screen);
    // Queues a delivery for the main thread (dropped once the workers are being destroyed).
    void deliverOnMainThread(Delivery delivery);
    // Queues the background tasks held so far (main thread; on the turn of the event loop after
    // they were started, or before a wait that needs them).
    Q_INVOKABLE void releaseBackground();
    // Blocks until no task waits or runs (held ones released), then runs every delivery that is
    // due (main thread).
    void waitForDone();
    // Runs the deliveries that are due now (main thread).
    Q_INVOKABLE void deliverFinished();

private:
    void work();

    std::mutex m_mutex; // guards everything below but m_threads
    std::condition_variable m_wake; // a task was queued, or the workers stop
    std::condition_variable m_idle; // the queue is empty and nothing runs
    struct Order
    {
        Lane lane;
        int negatedPriority; // the highest priority first
        quint64 arrival;
        auto operator<=>(const Order &) const = default;
    };
    // Whether the first queued task may start now (a background one waits for a background slot).
    bool firstRunnable() const;

    std::map<Order, Task> m_queue;
    std::vector<std::pair<Order, Task>> m_held; // background tasks until releaseBackground
    bool m_releasePosted = false;
    quint64 m_arrivals = 0;
    int m_running = 0;
    int m_runningBackground = 0;
    bool m_stopping = false;
    std::deque<Delivery> m_finished;
    bool m_wakeUpPosted = false;
    const int m_backgroundLimit; // set before the threads start; read by them
    std::vector<std::thread> m_threads;
};

} // namespace ui
