#pragma once
// Delayed calls on the calling thread's event loop, cancellable by target, action and argument
// (what "perform after delay" and "cancel previous perform requests" do).
//
// A call runs on the thread that scheduled it, no earlier than its delay after scheduling as read
// from Clock::monotonicMs(); calls that become due together run in the order (due time,
// scheduling order). The thread needs an event loop (the main thread, a WorkerThread).
//
// Targets: a QObject target guards its calls (they are dropped when it is destroyed); any other
// target is only an identity, and the caller cancels its calls before it dies. Actions are names
// chosen by the caller (usually the method's name); arguments compare with QVariant::operator==.
// Cancelling acts on the calling thread's calls only, like a run loop's own queue.
//
// Suspension: while suspended (the UI layer suspends around modal alerts, menus and drags) calls
// of the main thread that come due wait, and run in order right after the last resume() once the
// event loop is back. suspend()/resume() nest and belong to the main thread.
#include <QByteArray>
#include <QVariant>
#include <functional>

class QObject;

namespace fnd {

class DelayedCalls
{
public:
    using CallId = quint64; // 0 is never a valid id

    static CallId perform(QObject *target, const QByteArray &action, const QVariant &argument, int delayMs,
        std::function<void()> fn);
    static CallId perform(const void *target, const QByteArray &action, const QVariant &argument, int delayMs,
        std::function<void()> fn);
    // A call with no target; cancel it by its id.
    static CallId after(int delayMs, std::function<void()> fn);

    // Cancels the calls of `target` with this action and an equal argument; answers how many.
    static int cancel(const void *target, const QByteArray &action, const QVariant &argument);
    static int cancel(QObject *target, const QByteArray &action, const QVariant &argument);
    // Cancels every call of `target`; answers how many.
    static int cancelAll(const void *target);
    static int cancelAll(QObject *target);
    static bool cancelById(CallId id);

    // Scheduled, not yet run calls of this thread (for `target` when given).
    static int pendingCount(const void *target = nullptr);

    static void suspend();
    static void resume();
    static bool isSuspended();

    // Suspends delayed calls for its lifetime (main thread).
    class Suspension
    {
    public:
        Suspension() { suspend(); }
        ~Suspension() { resume(); }
        Suspension(const Suspension &) = delete;
        Suspension &operator=(const Suspension &) = delete;
    };
};

} // namespace fnd
