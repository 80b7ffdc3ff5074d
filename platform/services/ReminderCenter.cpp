/*
 * Keeps pending reminders sorted by due time and runs a single timer for the earliest one.
 * Scheduling or clearing changes the list and re-arms the timer; when it fires, check() takes out
 * what is due, re-arms for the rest and then hands the due reminders to the presenter. Activations
 * come back through the presenter's handler as the reminder's userInfo.
 */
#include "platform/services/ReminderCenter.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/services/ReminderPresenter.h"

#include <algorithm>

namespace services {

ReminderCenter::ReminderCenter(std::unique_ptr<ReminderPresenter> presenter, QObject *parent)
    : QObject(parent)
    , m_presenter(std::move(presenter))
{
    m_presenter->setActivationHandler([this](const Reminder &reminder) {
        if (m_activation)
            m_activation(reminder.userInfo);
    });
}

ReminderCenter::~ReminderCenter()
{
    // The presenter may outlive nothing here, but its handler names this object: drop it first.
    m_presenter->setActivationHandler({});
}

void ReminderCenter::schedule(const Reminder &reminder)
{
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                        [&](const Reminder &r) { return r.identifier == reminder.identifier; }),
        m_pending.end());
    // upper_bound places a reminder after those with the same due time, so ties are shown in
    // scheduling order.
    const auto at = std::upper_bound(m_pending.begin(), m_pending.end(), reminder,
        [](const Reminder &a, const Reminder &b) { return a.due < b.due; });
    m_pending.insert(at, reminder);
    arm();
}

void ReminderCenter::removeAllPending()
{
    m_pending.clear();
    arm();
}

void ReminderCenter::arm()
{
    if (m_timer) {
        fnd::DelayedCalls::cancelById(m_timer);
        m_timer = 0;
    }
    if (m_pending.isEmpty())
        return;
    const qint64 untilDue = fnd::Clock::now().msecsTo(m_pending.first().due);
    // An overdue reminder, say at -5000 ms, gets delay 0. One beyond the longest wait wakes the
    // timer early; check() then finds nothing due and arms again.
    const int delay = int(std::clamp<qint64>(untilDue, 0, kLongestWaitMs));
    m_timer = fnd::DelayedCalls::perform(this, "checkReminders", {}, delay, [this] {
        // This call has already fired, so its id is forgotten before check() reaches arm(), which
        // would otherwise cancel it.
        m_timer = 0;
        check();
    });
}

void ReminderCenter::check()
{
    const QDateTime now = fnd::Clock::now();
    QList<Reminder> due;
    while (!m_pending.isEmpty() && m_pending.first().due <= now)
        due.append(m_pending.takeFirst());
    arm();
    // Shown after the schedule is consistent again: a presenter may call back into it.
    for (const Reminder &reminder : due)
        m_presenter->present(reminder);
}

} // namespace services
