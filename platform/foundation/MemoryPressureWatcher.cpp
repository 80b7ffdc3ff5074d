/*
 * Polls a pressure file through a chain of delayed calls and posts a memory warning when the
 * figure read from it is high enough. start() schedules the first link, and each link polls and
 * then schedules the next for as long as the watcher runs. The time of the last post, kept between
 * polls, spaces the warnings out.
 */
#include "platform/foundation/MemoryPressureWatcher.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"

#include <QFile>

namespace fnd {

const QString MemoryPressureWatcher::kMemoryWarningName
    = QStringLiteral("ApplicationDidReceiveMemoryWarning");

namespace {
const QByteArray kPollAction = QByteArrayLiteral("poll");
}

MemoryPressureWatcher::MemoryPressureWatcher(const QString &path)
    : m_path(path)
{
}

MemoryPressureWatcher::~MemoryPressureWatcher()
{
    stop();
}

void MemoryPressureWatcher::start()
{
    if (m_running)
        return;
    m_running = true;
    scheduleNext();
}

void MemoryPressureWatcher::stop()
{
    m_running = false;
    // The pending call captures this object, which is no QObject and so has no guard: it must be
    // cancelled before the object goes.
    DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void MemoryPressureWatcher::scheduleNext()
{
    DelayedCalls::perform(static_cast<const void *>(this), kPollAction, {}, kPollIntervalMs, [this] {
        poll();
        // poll() runs the warning's observers before it returns, and one of them may have called
        // stop(); the chain then ends here.
        if (m_running)
            scheduleNext();
    });
}

bool MemoryPressureWatcher::poll()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Files under /proc report size 0: readAll() reads them to their end all the same.
    const std::optional<double> some = someAvg10(file.readAll());
    // The threshold itself counts: 10.00 warns, 9.99 does not.
    if (!some || *some < kThresholdPercent)
        return false;
    const qint64 now = Clock::monotonicMs();
    // After a post at 5000 ms a poll at 30000 ms stays silent, and one at 35000 ms may post again.
    // Before the first post there is no time to compare with, so nothing holds it back.
    if (m_lastPostMs && now - *m_lastPostMs < kRepeatIntervalMs)
        return false;
    // Noted before posting, so an observer that calls poll() itself does not set off a second
    // warning.
    m_lastPostMs = now;
    NotificationCenter::defaultCenter().post(kMemoryWarningName);
    return true;
}

std::optional<double> MemoryPressureWatcher::someAvg10(const QByteArray &contents)
{
    // "some avg10=0.00 avg60=0.00 avg300=0.00 total=0", then a "full" line.
    for (const QByteArray &line : contents.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) != "some")
            continue;
        for (const QByteArray &field : fields) {
            if (!field.startsWith("avg10="))
                continue;
            bool ok = false;
            // Skips the six characters of "avg10=", so "avg10=12.50" gives 12.5.
            const double value = field.mid(6).toDouble(&ok);
            return ok ? std::optional<double>(value) : std::nullopt;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace fnd
