/*
 * Checks the mutex and semaphore wrappers, first on one thread and then with workers from
 * ThreadStart. Workers receive a shared structure by pointer and report progress through
 * semaphores, so the main thread knows when it may read results. Threads are stopped before the
 * objects they use are destroyed.
 */
#include "base/portability/Locks.h"
#include "PortTestUtil.h"
#include "base/portability/Threads.h"

#include <gtest/gtest.h>

using porttest::AllocFailure;

TEST(Locks, MutexCreateReportsNoMemory)
{
    AllocFailure fail(0);
    PortMutex *m = MutexCreate();
    // Failure is an error code cast to a pointer, not null, so callers have to test the result
    // with PortIsError.
    EXPECT_EQ(reinterpret_cast<intptr_t>(m), PORT_E_NOMUTEXMEM);
    EXPECT_TRUE(PortIsError(m));
    MutexDestroy(m); // an error value is ignored
}

TEST(Locks, MutexLockAndUnlockAnswerZero)
{
    PortMutex *m = MutexCreate();
    ASSERT_FALSE(PortIsError(m));
    EXPECT_EQ(MutexLock(m), 0);
    EXPECT_EQ(MutexUnlock(m), 0);
    MutexDestroy(m);
}

TEST(Locks, MutexSerialisesThreads)
{
    struct Shared
    {
        PortMutex *mutex;
        PortSemaphore *done;
        // A plain int on purpose: without the mutex, simultaneous increments could be lost and the
        // total would fall short of 4 * 10,000.
        int counter = 0;
    } shared { MutexCreate(), SemaphoreCreate(0) };
    auto work = [](void *arg) {
        auto *s = static_cast<Shared *>(arg);
        for (int i = 0; i < 10000; ++i) {
            MutexLock(s->mutex);
            ++s->counter;
            MutexUnlock(s->mutex);
        }
        SemaphoreSignal(s->done);
    };
    PortThread *threads[4];
    for (auto &t : threads)
        t = ThreadStart(work, &shared, 2);
    // Each worker signals once after its loop, so four waits mean that all the increments are
    // done.
    for (int i = 0; i < 4; ++i)
        SemaphoreWait(shared.done, 1);
    for (auto *t : threads)
        ThreadStop(t);
    EXPECT_EQ(shared.counter, 40000);
    MutexDestroy(shared.mutex);
    SemaphoreRelease(shared.done);
}

TEST(Locks, SemaphorePollingCountsDown)
{
    struct Case
    {
        int32_t initial;
        int signals;
        int successfulPolls;
        const char *why;
    } const kCases[] = {
        { 0, 0, 0, "count 0: a poll fails at once" },
        { 0, 1, 1, "one signal allows exactly one poll" },
        { 2, 0, 2, "the initial count is available" },
        { 1, 2, 3, "signals add to the initial count" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        PortSemaphore *s = SemaphoreCreate(c.initial);
        for (int i = 0; i < c.signals; ++i)
            EXPECT_EQ(SemaphoreSignal(s), 0) << "nobody waits, so nobody is woken";
        for (int i = 0; i < c.successfulPolls; ++i)
            EXPECT_EQ(SemaphoreWait(s, 0), 0);
        // With an initial count of 1 and two signals, three polls succeed and this fourth one must
        // fail.
        EXPECT_NE(SemaphoreWait(s, 0), 0) << "the count is used up";
        SemaphoreRelease(s);
    }
}

TEST(Locks, SignalWakesABlockedWaiter)
{
    struct Shared
    {
        PortSemaphore *wake = SemaphoreCreate(0);
        PortSemaphore *started = SemaphoreCreate(0);
        PortSemaphore *woken = SemaphoreCreate(0);
    } s;
    auto waiter = [](void *arg) {
        auto *sh = static_cast<Shared *>(arg);
        SemaphoreSignal(sh->started);
        // The argument 1 makes the call wait for a signal, whereas 0 in the polling test answers
        // at once.
        SemaphoreWait(sh->wake, 1);
        SemaphoreSignal(sh->woken);
    };
    PortThread *t = ThreadStart(waiter, &s, 2);
    SemaphoreWait(s.started, 1);
    // The waiter may not be blocked yet; a signal before it waits is kept in the count.
    SemaphoreSignal(s.wake);
    EXPECT_EQ(SemaphoreWait(s.woken, 1), 0);
    ThreadStop(t);
    // The waiter uses all three semaphores, so they are released only after ThreadStop.
    SemaphoreRelease(s.wake);
    SemaphoreRelease(s.started);
    SemaphoreRelease(s.woken);
}
