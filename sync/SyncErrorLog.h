#pragma once
// The engine's error bookkeeping: every service error goes through report(). The last one is kept
// as it came; what is listed is filtered on the main thread:
//   - a partial failure stands for its first record's error (none listed when it has none of its
//     own kind);
//   - ConnectionInterrupted (4097) schedules a status check in 10 s, replacing a pending one;
//   - NotAuthenticated is never listed;
//   - one entry per code per 300 s; the list keeps the last kMaxEntries;
//   - UserDeletedZone sets the fatal flag (the next start resets the engine) and alerts.
//
// Thread contract: report() and lastError() from any thread; the list, the map and the hooks on
// the main thread.
#include "sync/CloudError.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <functional>
#include <mutex>

namespace cloud {

class SyncErrorLog
{
public:
    static constexpr int kMaxEntries = 100;
    static constexpr qint64 kQuietMs = 300 * 1000;

    struct Entry
    {
        QDateTime date;
        CloudError error;
    };
    struct Hooks
    {
        std::function<void(int delayMs)> scheduleCheckSync; // main thread
        std::function<void()> deletedZone; // main thread: set the fatal flag and alert
    };

    explicit SyncErrorLog(Hooks hooks);

    void report(const CloudError &error, const char *func);
    CloudError lastError() const;
    bool hasReported() const;
    QList<Entry> errorList() const { return m_list; }

private:
    void record(const CloudError &error);

    Hooks m_hooks;
    mutable std::mutex m_lock; // guards m_last
    CloudError m_last;
    bool m_reported = false;
    QHash<int, QDateTime> m_dates; // main thread
    QList<Entry> m_list; // main thread
};

} // namespace cloud
