#pragma once
// The process clock: wall time and a monotonic millisecond count. All code that
// schedules or stamps with time reads it here, so that tests can set and advance time instead of
// sleeping.
//
// System mode (the default) answers the real clocks. Manual mode freezes both; only setNow() and
// advance() move them. advance() then runs the advance listeners on the calling thread (the delayed
// calls of DelayedCalls register one and run what became due).
//
// Thread contract: reading is safe from any thread; switching modes and advancing are meant for
// the test's main thread.
#include <QDateTime>
#include <functional>

namespace fnd {

class Clock
{
public:
    // The current time in UTC.
    static QDateTime now();
    // Milliseconds on a clock that never goes back (arbitrary origin).
    static qint64 monotonicMs();

    // Freezes the clock at `now` (wall) and the current monotonic count.
    static void setManual(const QDateTime &now);
    // Back to the real clocks.
    static void setSystem();
    static bool isManual();
    // Manual mode: sets the wall time only (the monotonic count stays).
    static void setNow(const QDateTime &now);
    // Manual mode: moves the wall time and the monotonic count forward by `ms` (>= 0), then calls
    // the advance listeners on this thread. Ignored in system mode.
    static void advance(qint64 ms);

    using Listener = std::function<void()>;
    // Registers a function called after every advance(); answers an id for removal.
    static int addAdvanceListener(Listener listener);
    static void removeAdvanceListener(int id);
};

} // namespace fnd
