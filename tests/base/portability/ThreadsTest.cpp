#include "base/portability/Threads.h"
#include "PortTestUtil.h"
#include "base/portability/FileHandle.h"
#include "base/portability/Locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>

using porttest::AllocFailure;

namespace {
// The render thread's pattern: wait for work on a semaphore until the run flag is cleared.
struct Worker
{
    std::atomic<bool> run { true };
    std::atomic<bool> ended { false };
    PortSemaphore *wake = SemaphoreCreate(0);
    PortSemaphore *started = SemaphoreCreate(0);
    ~Worker()
    {
        SemaphoreRelease(wake);
        SemaphoreRelease(started);
    }
};

// Sets the flag when destroyed: on return and on cancellation (which unwinds the thread's stack).
struct EndMarker
{
    std::atomic<bool> &flag;
    ~EndMarker() { flag = true; }
};

void workerLoop(void *arg)
{
    auto *w = static_cast<Worker *>(arg);
    EndMarker marker { w->ended };
    SemaphoreSignal(w->started);
    while (w->run)
        SemaphoreWait(w->wake, 1);
    SleepMs(10); // a slow exit: ThreadStop must still wait for it
}
} // namespace

TEST(Threads, StartRejectsBadLevelAndMissingMemory)
{
    struct Case
    {
        int32_t level;
        int succeeding; // allocations allowed before failure, -1 none
        intptr_t expected;
        const char *why;
    } const kCases[] = {
        { 5, -1, PORT_E_BADARG, "a level above 4 starts nothing" },
        { -1, -1, PORT_E_BADARG, "a negative level starts nothing" },
        { 2, 0, PORT_E_NOTHREADMEM, "no memory for the handle" },
        { 2, 1, 0, "no memory for the start block: null, nothing started, nothing leaked" },
    };
    static std::atomic<int> runs { 0 };
    runs = 0;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        PortThread *t;
        {
            AllocFailure fail(c.succeeding);
            t = ThreadStart([](void *) { ++runs; }, nullptr, c.level);
        }
        EXPECT_EQ(reinterpret_cast<intptr_t>(t), c.expected);
    }
    EXPECT_EQ(runs.load(), 0);
}

TEST(Threads, StopWaitsUntilTheThreadHasEnded)
{
    // Every level starts a thread; the level does not change what the thread does.
    for (int32_t level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        Worker w;
        PortThread *t = ThreadStart(workerLoop, &w, level);
        ASSERT_FALSE(PortIsError(t));
        ASSERT_NE(t, nullptr);
        SemaphoreWait(w.started, 1);
        w.run = false;
        SemaphoreSignal(w.wake);
        ThreadStop(t);
        EXPECT_TRUE(w.ended) << "ThreadStop returned before the thread ended";
    }
}

TEST(Threads, StopCancelsAThreadBlockedOnASemaphore)
{
    Worker w;
    PortThread *t = ThreadStart(workerLoop, &w, 2);
    SemaphoreWait(w.started, 1);
    ThreadStop(t); // run stays set: only cancellation can end the wait
    EXPECT_TRUE(w.ended) << "the cancelled thread unwound before ThreadStop returned";
    EXPECT_EQ(SemaphoreSignal(w.wake), 0) << "the cancelled waiter no longer counts as waiting";
}

TEST(Threads, StopAfterTheThreadFinishedByItself)
{
    // The thread was created detached: stopping it after its entry returned must neither join nor
    // cancel a thread that no longer exists.
    for (int i = 0; i < 50; ++i) {
        Worker w;
        w.run = false;
        PortThread *t = ThreadStart(
            [](void *arg) {
                auto *wk = static_cast<Worker *>(arg);
                wk->ended = true;
                SemaphoreSignal(wk->started);
            },
            &w, 4);
        SemaphoreWait(w.started, 1);
        ThreadStop(t);
        EXPECT_TRUE(w.ended);
    }
}

TEST(Threads, ThreadIdentity)
{
    struct Shared
    {
        uintptr_t id = 0;
        PortSemaphore *done = SemaphoreCreate(0);
    } s;
    PortThread *t = ThreadStart(
        [](void *arg) {
            auto *sh = static_cast<Shared *>(arg);
            sh->id = CurrentThreadId();
            SemaphoreSignal(sh->done);
        },
        &s, 2);
    SemaphoreWait(s.done, 1);
    ThreadStop(t);
    EXPECT_EQ(CurrentThreadId(), ThreadSelf());
    EXPECT_NE(s.id, ThreadSelf()) << "another thread has another owner key";
    SemaphoreRelease(s.done);
}

namespace {
int64_t g_fakeSeconds = 0;
int64_t g_fakeMicros = 0;
void fakeClock(int64_t *s, int64_t *us)
{
    *s = g_fakeSeconds;
    *us = g_fakeMicros;
}
struct FakeClock
{
    FakeClock(int64_t s, int64_t us)
    {
        g_fakeSeconds = s;
        g_fakeMicros = us;
        TickSetClockForTesting(fakeClock);
    }
    ~FakeClock() { TickSetClockForTesting(nullptr); }
};
} // namespace

TEST(Threads, TickCountsFromTheFirstCall)
{
    struct Case
    {
        int64_t baseS, baseUs, nowS, nowUs, expected;
        const char *why;
    } const kCases[] = {
        { 100, 0, 100, 0, 0, "the first call answers 0" },
        { 100, 0, 101, 500000, 1500, "1.5 s later" },
        { 100, 999999, 101, 0, 1, "microseconds are divided on their own, truncating toward zero" },
        { 100, 500, 100, 1499, 0, "999 us is still 0 ms" },
        { 5, 0, 5 + 86400, 0, 86400000, "a day does not overflow" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        FakeClock clock(c.baseS, c.baseUs);
        EXPECT_EQ(TickCountMs(), 0);
        g_fakeSeconds = c.nowS;
        g_fakeMicros = c.nowUs;
        EXPECT_EQ(TickCountMs(), c.expected);
    }
}

TEST(Threads, TickReadsTheMonotonicClock)
{
    // The wall clock can be set back or forward while the program runs; the tick must not follow
    // it, so its default clock is CLOCK_MONOTONIC.
    timespec before {}, after {};
    int64_t s = 0, us = 0;
    clock_gettime(CLOCK_MONOTONIC, &before);
    TickMonotonicClock(&s, &us);
    clock_gettime(CLOCK_MONOTONIC, &after);
    const int64_t t = s * 1000000 + us;
    EXPECT_GE(t, int64_t(before.tv_sec) * 1000000 + before.tv_nsec / 1000);
    EXPECT_LE(t, int64_t(after.tv_sec) * 1000000 + after.tv_nsec / 1000);

    TickSetClockForTesting(nullptr);
    EXPECT_EQ(TickCountMs(), 0) << "a fresh base answers 0";
    EXPECT_GE(TickCountMs(), 0) << "never negative";
}

TEST(Threads, SqrtF)
{
    EXPECT_FLOAT_EQ(SqrtF(2.25f), 1.5f);
    EXPECT_FLOAT_EQ(SqrtF(0.0f), 0.0f);
}
