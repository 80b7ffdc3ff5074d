#pragma once
// Threads, sleeping, the millisecond tick and single-precision square root.
// Thread contract: every function may be called from any thread; ThreadStop is called once per
// handle, by one thread.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

typedef struct PortThread PortThread;
typedef void (*PortThreadFn)(void *arg);

// Starts entry(arg) on a new thread with a 256 KiB stack; level 0 (highest) .. 4 (lowest) asks
// for a round-robin priority, which the platform ignores because scheduling is inherited.
// Answers the handle; PORT_ERRPTR(PORT_E_BADARG) for a level outside 0..4 (nothing started),
// PORT_ERRPTR(PORT_E_NOTHREADMEM) when the handle cannot be allocated, null when the platform
// refuses the thread. Only a real handle may be passed to ThreadStop.
// A thread that is never stopped releases its resources when entry returns; its handle stays.
PortThread *ThreadStart(PortThreadFn entry, void *arg, int32_t level);
// Asks the thread to cancel (honoured at its next cancellation point, such as a blocking
// SemaphoreWait), waits until its entry function has returned or unwound, and frees the handle.
// The caller may free whatever the thread used as soon as this returns.
void ThreadStop(PortThread *thread);
// Runs on the new thread: calls the entry with its argument, frees the start block, reports the
// end to ThreadStop, ends the thread with result 0.
void *ThreadEntry(void *startBlock);
// Identifier of the calling thread (owner key of recursive locks).
uintptr_t ThreadSelf(void);

// Suspends the calling thread for ms milliseconds (ms x 1000 microseconds as a 32-bit product).
void SleepMs(int32_t ms);
// Milliseconds since the first call in the process (which answers 0), on a monotonic clock:
// changes of the wall clock never move it.
int64_t TickCountMs(void);

float SqrtF(float value);

// Test support: replaces the tick's clock (seconds and microseconds) and forgets the tick base;
// null restores the monotonic clock.
typedef void (*PortClockFn)(int64_t *seconds, int64_t *microseconds);
void TickSetClockForTesting(PortClockFn clock);
// The tick's default clock: CLOCK_MONOTONIC as seconds and microseconds.
void TickMonotonicClock(int64_t *seconds, int64_t *microseconds);

VL_PORT_END
