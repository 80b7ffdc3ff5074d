#pragma once
// The application's reminder schedule: reminders due at wall-clock times, shown through a
// presenter when due, and the user's click on one handed to the activation handler with the
// reminder's userInfo.
//
// Timing: the schedule is checked by a timer on the monotonic clock (fnd::Clock::monotonicMs()
// through fnd::DelayedCalls) that wakes at the next due time, or within kLongestWaitMs when that
// is further away. Each check compares the due times with the wall clock (fnd::Clock::now()), so a
// wall-clock jump, or a suspend (which the monotonic clock does not count), is noticed within
// kLongestWaitMs: a reminder missed meanwhile shows then. A reminder is shown once and leaves the
// schedule when it is shown, so a wall clock set back never shows it again. A reminder scheduled
// with a due time already past shows at the next check (at once).
//
// Invariant: m_pending is sorted by due time (ties in scheduling order); identifiers are unique.
// Thread contract: main thread (the thread with the event loop the timer runs on).
#include "platform/services/Reminder.h"

#include <QList>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace services {

class ReminderPresenter;

class ReminderCenter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLongestWaitMs = 60 * 1000;
    using ActivationHandler = std::function<void(const QVariantMap &userInfo)>;

    explicit ReminderCenter(std::unique_ptr<ReminderPresenter> presenter, QObject *parent = nullptr);
    ~ReminderCenter() override;

    // Adds `reminder`, replacing a pending one with the same identifier.
    void schedule(const Reminder &reminder);
    // Empties the schedule (reminders already shown stay with the desktop).
    void removeAllPending();
    // The schedule, soonest first.
    QList<Reminder> pending() const { return m_pending; }

    // Receives the userInfo of each reminder the user activates.
    void setActivationHandler(ActivationHandler handler) { m_activation = std::move(handler); }
    ReminderPresenter *presenter() const { return m_presenter.get(); }

private:
    void check();
    void arm();

    std::unique_ptr<ReminderPresenter> m_presenter;
    QList<Reminder> m_pending;
    ActivationHandler m_activation;
    quint64 m_timer = 0; // the armed delayed call, 0 when none
};

} // namespace services
