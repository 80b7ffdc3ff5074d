// Threads are created detached, so one that is never stopped leaves nothing behind. ThreadStop
// cannot join a detached thread; instead every handle carries a completion flag that the thread
// sets as its very last use of the handle, from a cleanup handler that also runs when the thread
// is cancelled. ThreadStop cancels only while that flag is clear (the thread is then certainly
// alive, so its identifier is still valid) and waits for the flag.
#include "base/portability/Threads.h"

#include "base/portability/Memory.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

struct PortThread
{
    pthread_t id;
    pthread_mutex_t guard;
    pthread_cond_t endedCond;
    int ended; // guarded by `guard`; set once, by the thread, as its last use of the handle
};

namespace {
struct StartBlock
{
    PortThreadFn entry;
    void *arg;
    PortThread *handle;
};

constexpr size_t kStackSize = 262144;

// Cleanup of ThreadEntry, on return and on cancellation alike.
void finishThread(void *arg)
{
    auto *block = static_cast<StartBlock *>(arg);
    PortThread *handle = block->handle;
    MemFree(block);
    pthread_mutex_lock(&handle->guard);
    handle->ended = 1;
    pthread_cond_broadcast(&handle->endedCond);
    pthread_mutex_unlock(&handle->guard);
}

int priorityForLevel(int32_t level)
{
    const int hi = sched_get_priority_max(SCHED_RR);
    const int lo = sched_get_priority_min(SCHED_RR);
    switch (level) {
    case 0:
        return hi;
    case 1:
        return (lo + 3 * hi) / 4;
    case 2:
        return (hi + lo) / 2;
    case 3:
        return (hi + 3 * lo) / 4;
    default:
        return lo;
    }
}

// Tick state. The base is written once; two threads racing on the very first call may both set
// it, which moves the base by at most the time between their calls.
std::atomic<PortClockFn> g_clock { TickMonotonicClock };
std::atomic<bool> g_haveBase { false };
std::atomic<int64_t> g_baseSeconds { 0 };
std::atomic<int64_t> g_baseMicros { 0 };
} // namespace

extern "C" {

PortThread *ThreadStart(PortThreadFn entry, void *arg, int32_t level)
{
    if (level < 0 || level > 4)
        return static_cast<PortThread *>(PORT_ERRPTR(PORT_E_BADARG));
    auto *handle = static_cast<PortThread *>(MemAlloc(sizeof(PortThread)));
    if (!handle)
        return static_cast<PortThread *>(PORT_ERRPTR(PORT_E_NOTHREADMEM));
    pthread_mutex_init(&handle->guard, nullptr);
    pthread_cond_init(&handle->endedCond, nullptr);
    handle->ended = 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, kStackSize);
    pthread_attr_setschedpolicy(&attr, SCHED_RR);
    sched_param param {};
    param.sched_priority = priorityForLevel(level);
    pthread_attr_setschedparam(&attr, &param);

    auto *block = static_cast<StartBlock *>(MemAlloc(sizeof(StartBlock)));
    int rc = -1;
    if (block) {
        *block = StartBlock { entry, arg, handle };
        rc = pthread_create(&handle->id, &attr, ThreadEntry, block);
    }
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        MemFree(block);
        pthread_cond_destroy(&handle->endedCond);
        pthread_mutex_destroy(&handle->guard);
        MemFree(handle);
        return nullptr;
    }
    return handle;
}

void ThreadStop(PortThread *thread)
{
    if (!thread || PortIsError(thread))
        return; // defensive: a failed ThreadStart result
    pthread_mutex_lock(&thread->guard);
    if (!thread->ended)
        pthread_cancel(thread->id);
    while (!thread->ended)
        pthread_cond_wait(&thread->endedCond, &thread->guard);
    pthread_mutex_unlock(&thread->guard);
    pthread_cond_destroy(&thread->endedCond);
    pthread_mutex_destroy(&thread->guard);
    MemFree(thread);
}

// Built without AddressSanitizer redzones for the same reason as SemaphoreWait: a cancellation
// unwinds this frame.
__attribute__((no_sanitize_address)) void *ThreadEntry(void *startBlock)
{
    auto *block = static_cast<StartBlock *>(startBlock);
    PortThreadFn entry = block->entry;
    void *arg = block->arg;
    pthread_cleanup_push(finishThread, block);
    entry(arg);
    pthread_cleanup_pop(1);
    return nullptr;
}

uintptr_t ThreadSelf(void)
{
    return uintptr_t(pthread_self());
}

void SleepMs(int32_t ms)
{
    if (ms <= 0)
        return;
    // A cancellation point: no locals of our own here (see SemaphoreWait on unwinding).
    usleep(useconds_t(uint32_t(ms) * 1000u));
}

int64_t TickCountMs(void)
{
    int64_t sec = 0, usec = 0;
    g_clock.load()(&sec, &usec);
    if (!g_haveBase.load(std::memory_order_acquire)) {
        g_baseSeconds.store(sec);
        g_baseMicros.store(usec);
        g_haveBase.store(true, std::memory_order_release);
    }
    // The microsecond difference is divided on its own, truncating toward zero.
    return (sec - g_baseSeconds.load()) * 1000 + (usec - g_baseMicros.load()) / 1000;
}

float SqrtF(float value)
{
    return std::sqrt(value);
}

void TickSetClockForTesting(PortClockFn clock)
{
    g_clock.store(clock ? clock : TickMonotonicClock);
    g_haveBase.store(false);
}

void TickMonotonicClock(int64_t *seconds, int64_t *microseconds)
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    *seconds = int64_t(ts.tv_sec);
    *microseconds = int64_t(ts.tv_nsec / 1000);
}

} // extern "C"
