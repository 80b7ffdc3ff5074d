/*
 * Keeps one suspension count and one flag under a single mutex and tells the owner of changes
 * through hooks. The changing methods alter the state and copy the new count inside a short locked
 * block, then call the hooks with that copy. A hook may therefore call back into the counter
 * without deadlock, though another thread may have moved the count on by then.
 */
#include "sync/SuspendCounter.h"

#include <QLoggingCategory>

#include <limits>

namespace cloud {

namespace {
Q_LOGGING_CATEGORY(lcSuspend, "vellorance.sync.suspend")
constexpr quint64 kMax = std::numeric_limits<quint64>::max();
}

SuspendCounter::SuspendCounter(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

quint64 SuspendCounter::suspendWithCount(quint64 n)
{
    quint64 count = 0;
    bool saturated = false;
    {
        std::lock_guard lock(m_lock);
        // Compared by subtraction because m_count + n could wrap round: with m_count at kMax - 2
        // and n = 5, 5 > 2 holds and the count stops at kMax.
        if (n > kMax - m_count) {
            m_count = kMax;
            saturated = true;
        } else {
            m_count += n;
        }
        count = m_count;
    }
    if (saturated) {
        qCWarning(lcSuspend, "The suspendCount has reached NSUIntegerMax!");
        return count;
    }
    if (n != 0) {
        qCDebug(lcSuspend, "=> SUSPENDED : incremented suspendCount == %llu", count);
        if (m_hooks.changed)
            m_hooks.changed(count);
    }
    return count;
}

quint64 SuspendCounter::resume()
{
    quint64 count = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_count == 0) {
            // A real decrement gives at most kMax - 1, so kMax is free to serve as the mark.
            count = kMax; // marks "nothing happened" below
        } else {
            count = --m_count;
        }
    }
    if (count == kMax) {
        qCWarning(lcSuspend, "Attempting to resume with suspendCount already at zero.");
        return 0;
    }
    if (count == 0) {
        qCDebug(lcSuspend, "=> RESUMED");
        if (m_hooks.changed)
            m_hooks.changed(0);
        if (m_hooks.released)
            m_hooks.released();
        return 0;
    }
    qCDebug(lcSuspend, "=> SUSPENDED : decremented suspendCount == %llu", count);
    if (m_hooks.changed)
        m_hooks.changed(count);
    return count;
}

quint64 SuspendCounter::suspendCount() const
{
    std::lock_guard lock(m_lock);
    return m_count;
}

bool SuspendCounter::ensureHeldSuspension()
{
    quint64 count = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_needsResume)
            return false;
        m_needsResume = true;
        if (m_count < kMax)
            ++m_count;
        count = m_count;
    }
    if (m_hooks.changed)
        m_hooks.changed(count);
    return true;
}

bool SuspendCounter::releaseHeldSuspension()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_needsResume)
            return false;
        // Cleared under the lock, so of two threads releasing at once only one goes on to
        // resume(). That call locks the same non-recursive mutex and must stay outside this block.
        m_needsResume = false;
    }
    resume();
    return true;
}

bool SuspendCounter::needsResume() const
{
    std::lock_guard lock(m_lock);
    return m_needsResume;
}

} // namespace cloud
