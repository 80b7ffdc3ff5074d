#pragma once
// Linux sends applications no memory warnings; this watcher stands in for the touch interface's.
// It reads the kernel's memory pressure (PSI, "/proc/pressure/memory") every few seconds and posts
// kMemoryWarningName (sender: none, no user info) on the default centre when some task stalled on
// memory for at least kThresholdPercent of the last 10 s (the "some avg10" figure). While the
// pressure stays that high it posts again at most once per kRepeatIntervalMs, so a long squeeze
// keeps the readers' low-memory mode on without reopening their documents every poll.
//
// Failure modes: no file (kernels without PSI, other systems), a file that cannot be read or a
// "some" line without a number: no warning, and polling goes on (the file may appear).
// Polls run on fnd::DelayedCalls, so tests drive them with fnd::Clock instead of sleeping.
// Thread contract: the thread that calls start() (it needs an event loop); not shared.
#include <QByteArray>
#include <QString>
#include <optional>

namespace fnd {

class MemoryPressureWatcher
{
public:
    static const QString kMemoryWarningName; // "ApplicationDidReceiveMemoryWarning"
    static constexpr int kPollIntervalMs = 5000;
    static constexpr double kThresholdPercent = 10;
    static constexpr int kRepeatIntervalMs = 30000;

    explicit MemoryPressureWatcher(const QString &path = QStringLiteral("/proc/pressure/memory"));
    ~MemoryPressureWatcher();
    MemoryPressureWatcher(const MemoryPressureWatcher &) = delete;
    MemoryPressureWatcher &operator=(const MemoryPressureWatcher &) = delete;

    // Polls every kPollIntervalMs from now on (the first poll one interval after the start).
    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // Reads the file once and posts the warning when it is due; answers whether it posted.
    bool poll();

    // The "some avg10" percentage of a pressure file's text; nullopt when it has none.
    static std::optional<double> someAvg10(const QByteArray &contents);

private:
    void scheduleNext();

    QString m_path;
    bool m_running = false;
    std::optional<qint64> m_lastPostMs; // monotonic time of the last warning
};

} // namespace fnd
