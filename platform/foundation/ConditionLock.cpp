#include "platform/foundation/ConditionLock.h"

#include <QDeadlineTimer>

namespace fnd {

void ConditionLock::signal()
{
    QMutexLocker locker(&m_mutex);
    m_signalled = true;
    m_condition.wakeAll();
}

bool ConditionLock::isSignalled() const
{
    QMutexLocker locker(&m_mutex);
    return m_signalled;
}

bool ConditionLock::wait(int timeoutMs)
{
    // A deadline, not a duration: spurious wake-ups do not stretch the limit.
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    QMutexLocker locker(&m_mutex);
    while (!m_signalled) {
        if (!m_condition.wait(&m_mutex, deadline))
            return m_signalled;
    }
    return true;
}

} // namespace fnd
