// Mutexes are bare pthread mutexes with default attributes. Semaphores are a count guarded by a
// mutex and a condition variable; pthread primitives are used rather than std:: ones because a
// waiting thread may be cancelled by ThreadStop, and the cancellation must release the guard.
#include "base/portability/Locks.h"

#include "base/portability/Memory.h"

#include <pthread.h>

struct PortMutex
{
    pthread_mutex_t mutex;
};

struct PortSemaphore
{
    pthread_mutex_t guard;
    pthread_cond_t available;
    int32_t count; // never negative
    int32_t waiters; // threads blocked in SemaphoreWait
};

namespace {
// Runs when a thread blocked in SemaphoreWait is cancelled: it is no longer a waiter, and a count
// signalled for it is passed on to the next waiter.
void leaveWait(void *arg)
{
    auto *s = static_cast<PortSemaphore *>(arg);
    --s->waiters;
    if (s->count > 0 && s->waiters > 0)
        pthread_cond_signal(&s->available);
    pthread_mutex_unlock(&s->guard);
}
} // namespace

extern "C" {

PortMutex *MutexCreate(void)
{
    auto *m = static_cast<PortMutex *>(MemAlloc(sizeof(PortMutex)));
    if (!m)
        return static_cast<PortMutex *>(PORT_ERRPTR(PORT_E_NOMUTEXMEM));
    pthread_mutex_init(&m->mutex, nullptr);
    return m;
}

void MutexDestroy(PortMutex *mutex)
{
    if (!mutex || PortIsError(mutex))
        return; // defensive: a failed MutexCreate result
    pthread_mutex_destroy(&mutex->mutex);
    MemFree(mutex);
}

int MutexLock(PortMutex *mutex)
{
    return pthread_mutex_lock(&mutex->mutex);
}

int MutexUnlock(PortMutex *mutex)
{
    return pthread_mutex_unlock(&mutex->mutex);
}

PortSemaphore *SemaphoreCreate(int32_t initialCount)
{
    auto *s = static_cast<PortSemaphore *>(MemAlloc(sizeof(PortSemaphore)));
    if (!s)
        return nullptr;
    pthread_mutex_init(&s->guard, nullptr);
    pthread_cond_init(&s->available, nullptr);
    s->count = initialCount > 0 ? initialCount : 0;
    s->waiters = 0;
    return s;
}

void SemaphoreRelease(PortSemaphore *semaphore)
{
    if (!semaphore)
        return;
    pthread_cond_destroy(&semaphore->available);
    pthread_mutex_destroy(&semaphore->guard);
    MemFree(semaphore);
}

// ThreadStop may cancel a thread blocked here. Cancellation unwinds the frame without its
// epilogue, so AddressSanitizer redzones of this frame would stay poisoned and be reported
// falsely later on the same stack; the function is therefore built without them.
__attribute__((no_sanitize_address)) int SemaphoreWait(PortSemaphore *s, int wait)
{
    pthread_mutex_lock(&s->guard);
    if (s->count == 0 && !wait) {
        pthread_mutex_unlock(&s->guard);
        return 1;
    }
    ++s->waiters;
    pthread_cleanup_push(leaveWait, s);
    while (s->count == 0)
        pthread_cond_wait(&s->available, &s->guard);
    pthread_cleanup_pop(0);
    --s->waiters;
    --s->count;
    pthread_mutex_unlock(&s->guard);
    return 0;
}

int SemaphoreSignal(PortSemaphore *s)
{
    pthread_mutex_lock(&s->guard);
    ++s->count;
    const int woke = s->waiters > 0;
    if (woke)
        pthread_cond_signal(&s->available);
    pthread_mutex_unlock(&s->guard);
    return woke;
}

} // extern "C"
