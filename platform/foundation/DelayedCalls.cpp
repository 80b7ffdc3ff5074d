#include "platform/foundation/DelayedCalls.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"

#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <map>
#include <optional>

namespace fnd {

namespace {

struct Call
{
    QThread *thread = nullptr;
    const void *target = nullptr;
    bool guarded = false;
    QPointer<QObject> guard;
    QByteArray action;
    QVariant argument;
    qint64 due = 0;
    std::function<void()> fn;
};

// Every scheduled call of every thread, keyed by id; ids grow, so id order is scheduling order.
// Each thread with calls has an anchor object living on it: the context of its wake-up timers.
// A wake-up only ever triggers runDue(), which reads the registry, so stale or extra wake-ups are
// harmless and cancelling needs no timer handling.
struct Registry
{
    QMutex mutex;
    std::map<DelayedCalls::CallId, Call> calls;
    std::map<QThread *, QPointer<QObject>> anchors;
    DelayedCalls::CallId nextId = 1;
    bool listenerInstalled = false;
};

// Never destroyed: objects that other statics own (an animation still pending at exit, say) cancel
// their calls from destructors that run after a function's own statics would be gone.
Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

std::atomic<int> g_suspendDepth { 0 };

void runDue();

// Caller holds the registry lock. Creates the current thread's anchor when missing.
QObject *anchorForCurrentThreadLocked(Registry &r)
{
    QThread *thread = QThread::currentThread();
    QPointer<QObject> &anchor = r.anchors[thread];
    if (!anchor) {
        QObject *a = new QObject;
        anchor = a;
        // When the thread ends its anchor goes (deleteLater on a finished thread deletes at its
        // exit), and with it the calls that can no longer run there.
        QObject::connect(thread, &QThread::finished, a, &QObject::deleteLater, Qt::DirectConnection);
        QObject::connect(a, &QObject::destroyed, [thread] {
            Registry &reg = registry();
            QMutexLocker lock(&reg.mutex);
            for (auto it = reg.calls.begin(); it != reg.calls.end();) {
                if (it->second.thread == thread)
                    it = reg.calls.erase(it);
                else
                    ++it;
            }
            auto found = reg.anchors.find(thread);
            if (found != reg.anchors.end() && !found->second)
                reg.anchors.erase(found);
        });
    }
    return anchor.data();
}

void arm(QObject *anchor, qint64 delayMs)
{
    if (anchor)
        QTimer::singleShot(
            std::chrono::milliseconds(std::max<qint64>(0, delayMs)), Qt::PreciseTimer, anchor, runDue);
}

// Wakes every thread that has calls, after the manual clock moved: the current thread at once,
// the others through their event loops.
void clockAdvanced()
{
    std::vector<QPointer<QObject>> anchors;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        for (const auto &[id, call] : r.calls) {
            auto it = r.anchors.find(call.thread);
            if (it != r.anchors.end() && it->second
                && std::find(anchors.begin(), anchors.end(), it->second) == anchors.end())
                anchors.push_back(it->second);
        }
    }
    for (const auto &anchor : anchors) {
        if (!anchor)
            continue;
        if (anchor->thread() == QThread::currentThread())
            runDue();
        else
            QMetaObject::invokeMethod(anchor.data(), runDue, Qt::QueuedConnection);
    }
}

DelayedCalls::CallId schedule(Call call, int delayMs)
{
    Registry &r = registry();
    QObject *anchor = nullptr;
    DelayedCalls::CallId id = 0;
    {
        QMutexLocker lock(&r.mutex);
        if (!r.listenerInstalled) {
            r.listenerInstalled = true;
            Clock::addAdvanceListener(clockAdvanced);
        }
        call.thread = QThread::currentThread();
        call.due = Clock::monotonicMs() + std::max(0, delayMs);
        id = r.nextId++;
        r.calls.emplace(id, std::move(call));
        anchor = anchorForCurrentThreadLocked(r);
    }
    arm(anchor, std::max(0, delayMs));
    return id;
}

bool suspendedHere()
{
    return g_suspendDepth.load() > 0 && MainThread::isMainThread();
}

// Runs the calls of the current thread that are due, one at a time in (due, id) order, so a call
// that cancels another keeps it from running. Calls scheduled while this pass runs wait for the
// next pass, so a call that reschedules itself with no delay cannot starve the event loop.
void runDue()
{
    QThread *thread = QThread::currentThread();
    Registry &r = registry();
    DelayedCalls::CallId limit = 0;
    {
        QMutexLocker lock(&r.mutex);
        limit = r.nextId;
    }
    for (;;) {
        if (suspendedHere())
            return; // resume() wakes this thread again
        Call call;
        std::optional<qint64> nextDue;
        QObject *anchor = nullptr;
        qint64 now = 0;
        {
            QMutexLocker lock(&r.mutex);
            now = Clock::monotonicMs();
            auto best = r.calls.end();
            for (auto it = r.calls.begin(); it != r.calls.end(); ++it) {
                const Call &c = it->second;
                if (c.thread != thread)
                    continue;
                if (c.due <= now && it->first < limit) {
                    if (best == r.calls.end() || c.due < best->second.due)
                        best = it;
                } else if (!nextDue || c.due < *nextDue) {
                    nextDue = c.due;
                }
            }
            if (best == r.calls.end()) {
                auto a = r.anchors.find(thread);
                anchor = a != r.anchors.end() ? a->second.data() : nullptr;
            } else {
                call = std::move(best->second);
                r.calls.erase(best);
            }
        }
        if (!call.fn) {
            if (nextDue && !(Clock::isManual() && *nextDue > now))
                arm(anchor, *nextDue - now);
            return;
        }
        if (call.guarded && !call.guard)
            continue; // its target is gone
        call.fn();
    }
}

template <class Pred> int cancelIf(Pred pred)
{
    QThread *thread = QThread::currentThread();
    std::vector<std::function<void()>> dropped; // destroyed outside the lock: captures may cancel too
    Registry &r = registry();
    {
        QMutexLocker lock(&r.mutex);
        for (auto it = r.calls.begin(); it != r.calls.end();) {
            if (it->second.thread == thread && pred(it->first, it->second)) {
                dropped.push_back(std::move(it->second.fn));
                it = r.calls.erase(it);
            } else {
                ++it;
            }
        }
    }
    return int(dropped.size());
}

} // namespace

DelayedCalls::CallId DelayedCalls::perform(QObject *target, const QByteArray &action,
    const QVariant &argument, int delayMs, std::function<void()> fn)
{
    if (!fn)
        return 0;
    Call call;
    call.target = static_cast<const void *>(target);
    call.guarded = target != nullptr;
    call.guard = target;
    call.action = action;
    call.argument = argument;
    call.fn = std::move(fn);
    return schedule(std::move(call), delayMs);
}

DelayedCalls::CallId DelayedCalls::perform(const void *target, const QByteArray &action,
    const QVariant &argument, int delayMs, std::function<void()> fn)
{
    if (!fn)
        return 0;
    Call call;
    call.target = target;
    call.action = action;
    call.argument = argument;
    call.fn = std::move(fn);
    return schedule(std::move(call), delayMs);
}

DelayedCalls::CallId DelayedCalls::after(int delayMs, std::function<void()> fn)
{
    return perform(static_cast<const void *>(nullptr), QByteArray(), QVariant(), delayMs, std::move(fn));
}

int DelayedCalls::cancel(const void *target, const QByteArray &action, const QVariant &argument)
{
    if (!target)
        return 0;
    return cancelIf([&](CallId, const Call &c) {
        return c.target == target && c.action == action && c.argument == argument;
    });
}

int DelayedCalls::cancel(QObject *target, const QByteArray &action, const QVariant &argument)
{
    return cancel(static_cast<const void *>(target), action, argument);
}

int DelayedCalls::cancelAll(const void *target)
{
    if (!target)
        return 0;
    return cancelIf([&](CallId, const Call &c) { return c.target == target; });
}

int DelayedCalls::cancelAll(QObject *target)
{
    return cancelAll(static_cast<const void *>(target));
}

bool DelayedCalls::cancelById(CallId id)
{
    return cancelIf([id](CallId cid, const Call &) { return cid == id; }) > 0;
}

int DelayedCalls::pendingCount(const void *target)
{
    QThread *thread = QThread::currentThread();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return int(std::count_if(r.calls.begin(), r.calls.end(), [&](const auto &entry) {
        return entry.second.thread == thread && (!target || entry.second.target == target);
    }));
}

void DelayedCalls::suspend()
{
    g_suspendDepth.fetch_add(1);
}

void DelayedCalls::resume()
{
    int depth = g_suspendDepth.load();
    while (depth > 0 && !g_suspendDepth.compare_exchange_weak(depth, depth - 1)) { }
    if (depth != 1)
        return; // still suspended, or resume() without suspend()
    // Run what came due while suspended once the caller has returned to the event loop.
    MainThread::async([] {
        if (g_suspendDepth.load() == 0)
            runDue();
    });
}

bool DelayedCalls::isSuspended()
{
    return g_suspendDepth.load() > 0;
}

} // namespace fnd
