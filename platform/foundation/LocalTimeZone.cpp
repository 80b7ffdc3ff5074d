/*
 * Answers the local zone from an optional override shared by all threads behind one mutex, and
 * falls back to the system's zone when none is set.
 */
#include "platform/foundation/LocalTimeZone.h"

#include <QMutex>
#include <QMutexLocker>

namespace fnd {

namespace {
QMutex s_lock;
std::optional<QTimeZone> s_override;
}

QTimeZone LocalTimeZone::zone()
{
    QMutexLocker locker(&s_lock);
    // Returned by value, so no caller refers into the override after the lock is released.
    return s_override ? *s_override : QTimeZone::systemTimeZone();
}

QDateTime LocalTimeZone::toLocal(const QDateTime &time)
{
    return time.toTimeZone(zone());
}

void LocalTimeZone::override(std::optional<QTimeZone> zone)
{
    QMutexLocker locker(&s_lock);
    s_override = std::move(zone);
}

} // namespace fnd
