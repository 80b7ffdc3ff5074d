#pragma once
// Mutexes and counting semaphores. Mutexes are not recursive and do no error checking: a thread
// never locks a mutex it already holds (callers needing recursion keep an owner, from
// CurrentThreadId, and a count around one). Thread contract: every function may be called from
// any thread.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

typedef struct PortMutex PortMutex;
typedef struct PortSemaphore PortSemaphore;

// New mutex, or PORT_ERRPTR(PORT_E_NOMUTEXMEM) when memory runs out.
PortMutex *MutexCreate(void);
// Destroys an unlocked mutex and frees its handle.
void MutexDestroy(PortMutex *mutex);
// Waits for and takes the mutex; the platform's result (0 on success).
int MutexLock(PortMutex *mutex);
// Releases the mutex; the platform's result (0 on success).
int MutexUnlock(PortMutex *mutex);

// New counting semaphore with the given initial count; null when memory runs out.
PortSemaphore *SemaphoreCreate(int32_t initialCount);
// Drops the creator's reference. No thread may still wait on it.
void SemaphoreRelease(PortSemaphore *semaphore);
// wait non-zero: blocks until the count can be decremented, returns 0 (a cancellation point for
// ThreadStop). wait 0: decrements only when the count is positive; 0 when it did, else non-zero.
int SemaphoreWait(PortSemaphore *semaphore, int wait);
// Increments the count, waking one waiter if any: non-zero when a waiter was woken, else 0.
int SemaphoreSignal(PortSemaphore *semaphore);

VL_PORT_END
