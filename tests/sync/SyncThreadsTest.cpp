// The engine's hand-off of work: inline on the worker, in order from elsewhere, and an exception
// in one queued block never stops the next; the suspension counter; the step gates.
#include "sync/SyncThreads.h"
#include "sync/StepGate.h"
#include "sync/SuspendCounter.h"

#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

// What ran, in order, from whichever thread.
struct Log
{
    QMutex lock;
    QStringList items;
    void add(const QString &item)
    {
        QMutexLocker locker(&lock);
        items.append(item);
    }
    QStringList get()
    {
        QMutexLocker locker(&lock);
        return items;
    }
};

TEST(SyncThreads, HandOffTable)
{
    cloud::SyncThreads threads;
    Log log;

    // From the main thread: queued, in order; a throwing block is skipped and the next still runs.
    threads.performBlock([&] { log.add("a"); });
    threads.performBlock([&] {
        log.add("b");
        throw std::runtime_error("boom");
    });
    threads.performBlock([&] {
        // On the worker: runs inside the call, before the rest of this block.
        threads.performBlock([&] { log.add("inline"); });
        log.add("c");
    });
    ASSERT_TRUE(vltest::waitUntil([&] { return log.get().size() == 4; }, 5000));
    EXPECT_EQ(log.get(), (QStringList { "a", "b", "inline", "c" }));

    // Main-thread hand-off: inline on main, queued from the worker.
    log.items.clear();
    threads.performBlockOnMain([&] { log.add("main-inline"); });
    EXPECT_EQ(log.get(), QStringList { "main-inline" });
    threads.performBlock([&] {
        threads.performBlockOnMain([&] {
            log.add(
                QThread::currentThread() == QCoreApplication::instance()->thread() ? "on-main" : "elsewhere");
        });
    });
    ASSERT_TRUE(vltest::waitUntil([&] { return log.get().size() == 2; }, 5000));
    EXPECT_EQ(log.get(), (QStringList { "main-inline", "on-main" }));
}

TEST(SyncThreads, InlineExceptionReachesTheCaller)
{
    cloud::SyncThreads threads;
    std::atomic<bool> caught = false;
    threads.performBlock([&] {
        try {
            threads.performBlock([] { throw std::runtime_error("inline"); });
        } catch (const std::runtime_error &) {
            caught = true;
        }
    });
    threads.stop();
    EXPECT_TRUE(caught);
}

TEST(SuspendCounter, CounterTable)
{
    struct Step
    {
        const char *op; // "s" suspend n, "r" resume, "e" ensure held, "x" release held
        quint64 n;
        quint64 count; // after the step
        int passes; // passes asked so far
    };
    struct Case
    {
        const char *why; // "-": nothing may be told
        quint64 start;
        std::vector<Step> steps;
    };
    constexpr quint64 kMax = std::numeric_limits<quint64>::max();
    const Case cases[] = {
        { "all set up: start-up holds one, the first fetch releases it and asks a pass", 0,
            { { "s", 1, 1, 0 }, { "r", 0, 0, 1 } } },
        { "nothing set up and a pending upload: five, a pass only at the last release", 0,
            { { "s", 1, 1, 0 }, { "s", 3, 4, 0 }, { "s", 1, 5, 0 }, { "r", 0, 4, 0 }, { "r", 0, 3, 0 },
                { "r", 0, 2, 0 }, { "r", 0, 1, 0 }, { "r", 0, 0, 1 } } },
        { "- a resume at zero changes nothing and asks nothing", 0, { { "r", 0, 0, 0 }, { "r", 0, 0, 0 } } },
        { "- suspending by zero changes nothing", 0, { { "s", 0, 0, 0 } } },
        { "the count saturates instead of wrapping", kMax - 1, { { "s", 5, kMax, 0 }, { "s", 1, kMax, 0 } } },
        { "the held suspension is taken once, however often it is asked for", 0,
            { { "e", 0, 1, 0 }, { "e", 0, 1, 0 }, { "x", 0, 0, 1 }, { "x", 0, 0, 1 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        int passes = 0;
        std::vector<quint64> told;
        cloud::SuspendCounter counter({ [&](quint64 n) { told.push_back(n); }, [&] { ++passes; } });
        if (c.start)
            counter.suspendWithCount(c.start);
        told.clear();
        for (const Step &step : c.steps) {
            switch (step.op[0]) {
            case 's':
                counter.suspendWithCount(step.n);
                break;
            case 'r':
                counter.resume();
                break;
            case 'e':
                counter.ensureHeldSuspension();
                break;
            case 'x':
                counter.releaseHeldSuspension();
                break;
            }
            EXPECT_EQ(counter.suspendCount(), step.count) << step.op;
            EXPECT_EQ(passes, step.passes) << step.op;
        }
        if (c.why[0] == '-') {
            EXPECT_TRUE(told.empty()) << "an unchanged count is told to nobody";
        }
    }
}

TEST(StepGate, OneStepAtATimeReleasedOnEveryPath)
{
    cloud::SyncThreads threads;
    auto gate = cloud::StepGate::create(
        "setup", [&](std::function<void()> fn) { threads.performBlock(std::move(fn)); });
    Log log;
    cloud::StepGate::TicketPtr held;
    QMutex heldLock;

    // The first step keeps its ticket (its service call is in flight); the second waits.
    gate->enqueue([&](cloud::StepGate::TicketPtr ticket) {
        log.add("first");
        QMutexLocker locker(&heldLock);
        held = std::move(ticket);
    });
    gate->enqueue([&](cloud::StepGate::TicketPtr ticket) {
        log.add("second");
        ticket->release();
        ticket->release(); // a second release does nothing
    });
    ASSERT_TRUE(vltest::waitUntil([&] { return log.get().size() == 1; }, 5000));
    threads.performBlock([] {}); // a turn of the worker: the second step still waits
    ASSERT_TRUE(vltest::waitUntil([&] { return gate->isBusy(); }, 1000));
    EXPECT_EQ(log.get(), QStringList { "first" });

    // The completion reports an error: releasing opens the gate for the second.
    {
        QMutexLocker locker(&heldLock);
        held->release();
    }
    ASSERT_TRUE(vltest::waitUntil([&] { return log.get().size() == 2; }, 5000));

    // A step that throws while starting, and one that forgets its ticket, still open the gate.
    gate->enqueue([&](cloud::StepGate::TicketPtr) {
        log.add("throws");
        throw std::runtime_error("starting failed");
    });
    gate->enqueue([&](cloud::StepGate::TicketPtr) { log.add("forgets"); });
    gate->enqueue([&](cloud::StepGate::TicketPtr ticket) {
        log.add("last");
        ticket->release();
    });
    ASSERT_TRUE(vltest::waitUntil([&] { return log.get().size() == 5; }, 5000));
    EXPECT_EQ(log.get(), (QStringList { "first", "second", "throws", "forgets", "last" }));
    ASSERT_TRUE(vltest::waitUntil([&] { return !gate->isBusy(); }, 5000));
    {
        QMutexLocker locker(&heldLock);
        held.reset();
    }
    threads.stop();
}

} // namespace
