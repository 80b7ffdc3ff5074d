/*
 * Checks how a queue runs operations on worker threads: its concurrency limit, order, cancelling,
 * priorities and destruction. Semaphores and atomics hold operations at known points, so the
 * outcome does not depend on how fast the threads start. Bodies run on workers, whereas
 * completions set with setCompletionOnMain run on the main thread and need its event loop pumped
 * before they can be counted.
 */
#include "platform/foundation/OperationQueue.h"
#include "PumpEvents.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Operation.h"

#include <QSemaphore>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using fnd::Operation;
using fnd::OperationQueue;

namespace {

TEST(OperationQueueTest, NeverRunsMoreThanTheMaximumAtOnce)
{
    OperationQueue queue("two");
    queue.setMaxConcurrentOperationCount(2);
    std::atomic<int> running { 0 }, peak { 0 };
    QSemaphore gate;
    for (int i = 0; i < 6; ++i) {
        queue.addOperation([&] {
            const int now = ++running;
            int seen = peak.load();
            // Raises the peak without a lock. If another thread changes it first, the failed
            // exchange reloads `seen` and the test is repeated: with now = 2 and a peak already
            // raised to 2, the loop ends.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) { }
            gate.acquire();
            --running;
        });
    }
    while (running.load() < 2)
        std::this_thread::yield(); // both slots taken
    // One permit for each of the six bodies. Releasing them before two bodies are inside could let
    // the operations run one by one, and the peak might stay at 1.
    gate.release(6);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(peak.load(), 2);
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(OperationQueueTest, SerialQueueRunsInOrderAdded)
{
    OperationQueue queue("serial");
    queue.setMaxConcurrentOperationCount(1);
    std::vector<int> order;
    for (int i = 0; i < 50; ++i)
        queue.addOperation([&order, i] { order.push_back(i); }); // serial: no lock needed
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 50u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(OperationQueueTest, CancelAllSkipsPendingWorkButStillCompletesOnMain)
{
    OperationQueue queue("cancel");
    queue.setMaxConcurrentOperationCount(1);
    QSemaphore started, gate;
    std::atomic<int> bodies { 0 };
    int completions = 0;
    bool allOnMain = true;
    std::vector<std::shared_ptr<Operation>> ops;
    for (int i = 0; i < 4; ++i) {
        auto op = std::make_shared<Operation>([&, i] {
            ++bodies;
            if (i == 0) {
                started.release();
                gate.acquire();
            }
        });
        // These plain variables need no lock, because the completion changes them on the main
        // thread, which is also the one that reads them.
        op->setCompletionOnMain([&] {
            ++completions;
            allOnMain = allOnMain && fnd::MainThread::isMainThread();
        });
        ops.push_back(op);
        queue.addOperation(op);
    }
    started.acquire(); // the first one runs
    // The first operation is blocked on the gate and holds the only slot, so the other three are
    // still pending. Opening the gate before this call could let them start.
    queue.cancelAllOperations();
    gate.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(bodies.load(), 1) << "cancelled operations never enter their body";
    EXPECT_TRUE(ops[0]->isCancelled()) << "the running one sees the flag";
    for (const auto &op : ops)
        EXPECT_TRUE(op->isFinished());
    // All four completions are expected although only one body ran: a cancelled operation still
    // reports its end.
    fndtest::pumpUntil([&] { return completions == 4; });
    EXPECT_TRUE(allOnMain);
}

TEST(OperationQueueTest, SubclassRunsItsMainOnceWithItsOwnPriority)
{
    class Counting : public Operation
    {
    public:
        std::atomic<int> runs { 0 };
        // No QThread priority has the value -1, so it would show that main() never ran.
        std::atomic<int> priority { -1 };

    protected:
        void main() override
        {
            ++runs;
            priority = int(QThread::currentThread()->priority());
        }
    };
    OperationQueue queue("priority");
    queue.setThreadPriority(QThread::LowPriority);
    auto op = std::make_shared<Counting>();
    // Differs from the queue's own priority, so the result tells which of the two wins.
    op->setThreadPriority(QThread::LowestPriority);
    queue.addOperation(op);
    queue.addOperation(op); // a second add must not run it again
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(op->runs.load(), 1);
    EXPECT_EQ(op->priority.load(), int(QThread::LowestPriority));
}

TEST(OperationQueueTest, DestroyingTheQueueWaitsForRunningWork)
{
    std::atomic<bool> finished { false };
    QSemaphore started;
    {
        OperationQueue queue("dtor");
        queue.addOperation([&] {
            started.release();
            finished = true;
        });
        // Makes sure the body has begun before the queue is destroyed; `finished` may still be
        // false then, and the destructor has to wait for it.
        started.acquire();
    }
    EXPECT_TRUE(finished.load());
}

} // namespace
