#pragma once
// Shows reminders to the user and reports which one the user activated (clicked).
// DBusReminderPresenter is the desktop's; FakeReminderPresenter records for tests.
// Thread contract: main thread.
#include "platform/services/Reminder.h"

#include <functional>

namespace services {

class ReminderPresenter
{
public:
    using ActivationHandler = std::function<void(const Reminder &reminder)>;

    ReminderPresenter() = default;
    virtual ~ReminderPresenter();
    ReminderPresenter(const ReminderPresenter &) = delete;
    ReminderPresenter &operator=(const ReminderPresenter &) = delete;

    // Shows `reminder` now. Failing to show is logged by the presenter; the caller goes on.
    virtual void present(const Reminder &reminder) = 0;
    void setActivationHandler(ActivationHandler handler) { m_activation = std::move(handler); }

protected:
    void activated(const Reminder &reminder) const
    {
        if (m_activation)
            m_activation(reminder);
    }

private:
    ActivationHandler m_activation;
};

} // namespace services
