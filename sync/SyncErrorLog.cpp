/*
 * Records service errors in two stages. report() runs on the calling thread: it stores the raw
 * error under the mutex, logs it and picks the error to list. record() then filters that one on
 * the main thread, where the list and the dates are used without a lock.
 */
#include "sync/SyncErrorLog.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"

#include <QLoggingCategory>

namespace cloud {

namespace {
Q_LOGGING_CATEGORY(lcErrors, "vellorance.sync.errors")
}

SyncErrorLog::SyncErrorLog(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

void SyncErrorLog::report(const CloudError &error, const char *func)
{
    {
        std::lock_guard lock(m_lock);
        m_last = error;
        m_reported = true;
    }
    qCWarning(lcErrors, "%s: error %d: %s", func, error.code, qPrintable(error.message.left(200)));
    std::optional<CloudError> listed = error;
    if (error.code == CloudError::PartialFailure && !error.itemErrors.isEmpty())
        listed = error.itemErrors.first();
    fnd::MainThread::runOrPost([this, listed = *listed] { record(listed); });
}

void SyncErrorLog::record(const CloudError &error)
{
    if (!error.isError())
        return;
    // Stands before the quiet check, so each interruption asks for a status check even when its
    // entry is suppressed.
    if (error.code == CloudError::ConnectionInterrupted && m_hooks.scheduleCheckSync)
        m_hooks.scheduleCheckSync(10000);
    if (error.code == CloudError::NotAuthenticated)
        return;
    const QDateTime now = fnd::Clock::now();
    const QDateTime last = m_dates.value(error.code);
    // A suppressed error leaves the stored date alone: with entries wanted at 0 s, 200 s and 310
    // s, the second is dropped and the third is listed.
    if (last.isValid() && last.msecsTo(now) < kQuietMs)
        return;
    m_dates.insert(error.code, now);
    m_list.append({ now, error });
    while (m_list.size() > kMaxEntries)
        m_list.removeFirst();
    if (error.code == CloudError::UserDeletedZone && m_hooks.deletedZone)
        m_hooks.deletedZone();
}

CloudError SyncErrorLog::lastError() const
{
    std::lock_guard lock(m_lock);
    return m_last;
}

bool SyncErrorLog::hasReported() const
{
    std::lock_guard lock(m_lock);
    return m_reported;
}

} // namespace cloud
