#pragma once
// A one-shot condition a waiting thread blocks on until another thread signals it, with a time
// limit: the "lock" a poster hands with a request that is answered on another thread (an
// off-screen render, a hand-off answer).
//
// States: waiting -> signalled (for good). A signal before the wait is not lost: wait() then
// answers at once. Signalling again changes nothing. Every waiter is woken by the one signal.
// A wait that times out answers false; the condition stays unsignalled, so a late signal is
// harmless. Shared between the two threads through std::shared_ptr (it travels in notification
// user info as a QVariant of that type).
// Thread contract: any thread; signal() never blocks beyond the internal mutex.
#include <QMetaType>
#include <QMutex>
#include <QWaitCondition>
#include <memory>

namespace fnd {

class ConditionLock
{
public:
    ConditionLock() = default;
    ConditionLock(const ConditionLock &) = delete;
    ConditionLock &operator=(const ConditionLock &) = delete;

    // Wakes every waiter now and every later one at once.
    void signal();
    bool isSignalled() const;
    // Blocks until signalled or until `timeoutMs` passed (negative: 0). Answers whether it was
    // signalled. There is no wait without a limit: a request that is never answered must not
    // hold its poster for good.
    bool wait(int timeoutMs);

private:
    mutable QMutex m_mutex;
    QWaitCondition m_condition;
    bool m_signalled = false;
};

} // namespace fnd

Q_DECLARE_METATYPE(std::shared_ptr<fnd::ConditionLock>)
