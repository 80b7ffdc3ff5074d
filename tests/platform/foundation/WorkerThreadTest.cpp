/*
 * Drives a WorkerThread from outside: two threads posting at once, one job whose findings are
 * waited for, a post after the stop, and the mapping of fractional levels onto Qt priorities.
 * Posted closures write to the test's locals by reference, so a test has to know that the worker
 * is done with them before it reads the results. Two tests get this from stop(), and one from a
 * semaphore that the job releases last.
 */
#include "platform/foundation/WorkerThread.h"
#include "platform/foundation/MainThread.h"

#include <QSemaphore>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using fnd::WorkerThread;

namespace {

TEST(WorkerThreadTest, WorkFromSeveralThreadsRunsOneAtATimeInPostOrder)
{
    WorkerThread worker("serial");
    std::atomic<int> running { 0 };
    std::atomic<bool> overlapped { false };
    std::mutex mutex;
    // One list for each poster: the two threads may interleave freely, so only the order within
    // one thread's posts can be checked.
    std::vector<int> order[2];
    auto poster = [&](int who) {
        for (int i = 0; i < 200; ++i) {
            // who and i are copied, because the job may run after the loop has moved on or the
            // poster has returned.
            worker.post([&, who, i] {
                // A job that starts while another is inside raises the count to 2; without overlap
                // it only goes from 0 to 1 and back.
                if (++running > 1)
                    overlapped = true;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    order[who].push_back(i);
                }
                --running;
            });
        }
    };
    std::thread a(poster, 0), b(poster, 1);
    // Both posters must be finished before stop(), since work posted after it is dropped and a
    // list would then fall short of 200.
    a.join();
    b.join();
    worker.stop(); // runs what was posted, then ends
    EXPECT_FALSE(overlapped);
    for (const auto &list : order) {
        ASSERT_EQ(list.size(), 200u);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << "each poster's work keeps its order";
    }
}

TEST(WorkerThreadTest, WorkRunsOnTheWorkerNotTheMainThread)
{
    WorkerThread worker("where");
    QSemaphore done;
    bool onWorker = false, onMain = true;
    worker.post([&] {
        onWorker = worker.isCurrentThread();
        onMain = fnd::MainThread::isMainThread();
        done.release();
    });
    // Blocks until the job has written both plain bools, so reading them below does not race with
    // the worker.
    done.acquire();
    EXPECT_TRUE(onWorker);
    EXPECT_FALSE(onMain);
    EXPECT_FALSE(worker.isCurrentThread());
}

TEST(WorkerThreadTest, WorkPostedAfterStopIsDropped)
{
    WorkerThread worker("stopped");
    worker.stop();
    bool ran = false;
    worker.post([&] { ran = true; });
    worker.stop(); // idempotent
    EXPECT_FALSE(ran);
    EXPECT_FALSE(worker.thread()->isRunning());
}

TEST(WorkerThreadTest, PriorityLevelsMapOntoQtPriorities)
{
    struct Case
    {
        const char *why;
        double level;
        QThread::Priority expected;
    };
    const Case cases[] = {
        { "background work (0.1) is the lowest normal level", 0.1, QThread::LowestPriority },
        { "below the scale clamps", -3, QThread::LowestPriority },
        { "a quarter is low", 0.25, QThread::LowPriority },
        { "the middle is normal", 0.5, QThread::NormalPriority },
        { "0.75 is high", 0.75, QThread::HighPriority },
        { "above the scale clamps", 7, QThread::HighestPriority },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(WorkerThread::priorityForLevel(c.level), c.expected);
    }
}

} // namespace
