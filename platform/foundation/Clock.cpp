/*
 * Answers wall time and a monotonic count from the real clocks or, in manual mode, from stored
 * values that move only when told to. One mutex-guarded state, shared by the whole process, holds
 * the mode, the frozen values and the listeners. setManual() has to come before setNow() and
 * advance(), which otherwise do nothing.
 */
#include "platform/foundation/Clock.h"

#include <QElapsedTimer>
#include <QMutex>
#include <map>

namespace fnd {

namespace {

struct ClockState
{
    QMutex mutex;
    bool manual = false;
    QDateTime manualNow;
    qint64 manualMonotonic = 0;
    std::map<int, Clock::Listener> listeners;
    int nextListenerId = 1;
};

ClockState &state()
{
    static ClockState s;
    return s;
}

// Counts from the first call, which starts the timer, so only differences between readings carry
// meaning.
qint64 realMonotonicMs()
{
    static const QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin.elapsed();
}

} // namespace

QDateTime Clock::now()
{
    ClockState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.manual)
        return s.manualNow;
    return QDateTime::currentDateTimeUtc();
}

qint64 Clock::monotonicMs()
{
    ClockState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.manual)
        return s.manualMonotonic;
    return realMonotonicMs();
}

void Clock::setManual(const QDateTime &now)
{
    ClockState &s = state();
    QMutexLocker lock(&s.mutex);
    // Only the switch from system mode takes over the real count. A repeated call keeps the manual
    // one: 500 advanced by 200 stays at 700.
    if (!s.manual)
        s.manualMonotonic = realMonotonicMs();
    s.manual = true;
    s.manualNow = now.toUTC();
}

void Clock::setSystem()
{
    ClockState &s = state();
    QMutexLocker lock(&s.mutex);
    // The monotonic count must not go back: the real clock is behind a manual one that was
    // advanced, so delayed calls scheduled in manual time wait for real time to catch up.
    s.manual = false;
}

bool Clock::isManual()
{
    ClockState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.manual;
}

void Clock::setNow(const QDateTime &now)
{
    ClockState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.manual)
        s.manualNow = now.toUTC();
}

void Clock::advance(qint64 ms)
{
    std::map<int, Listener> listeners;
    {
        ClockState &s = state();
        QMutexLocker lock(&s.mutex);
        if (!s.manual || ms < 0)
            return;
        s.manualNow = s.manualNow.addMSecs(ms);
        s.manualMonotonic += ms;
        listeners = s.listeners;
    }
    // Runs from a copy with the mutex released: a listener that reads now() would otherwise
    // deadlock, as the mutex is not recursive. Ids ascend, so listeners run in order of
    // registration, and one removed during the run is still called.
    for (auto &[id, listener] : listeners)
        listener();
}

int Clock::addAdvanceListener(Listener listener)
{
    ClockState &s = state();
    QMutexLocker lock(&s.mutex);
    const int id = s.nextListenerId++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void Clock::removeAdvanceListener(int id)
{
    ClockState &s = state();
    QMutexLocker lock(&s.mutex);
    s.listeners.erase(id);
}

} // namespace fnd
