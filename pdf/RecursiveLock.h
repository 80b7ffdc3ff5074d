// RecursiveLock: a mutex that the owning thread may enter again without blocking.
// Used by CPdfEngine (document lock, page lock), the view handle and the render context.
// Thread contract: any thread; Leave() must be called by the thread that entered, once per Enter().
#pragma once

#include <mutex>

class RecursiveLock
{
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock &) = delete;
    RecursiveLock &operator=(const RecursiveLock &) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Scope guard for a RecursiveLock. Never hold one inside an fz_try block: a MuPDF error
// longjmps past destructors.
class ScopedRecursiveLock
{
public:
    explicit ScopedRecursiveLock(RecursiveLock &lock)
        : m_lock(lock)
    {
        m_lock.Enter();
    }
    ~ScopedRecursiveLock() { m_lock.Leave(); }
    ScopedRecursiveLock(const ScopedRecursiveLock &) = delete;
    ScopedRecursiveLock &operator=(const ScopedRecursiveLock &) = delete;

private:
    RecursiveLock &m_lock;
};
