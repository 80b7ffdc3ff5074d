#pragma once
// A presenter that records what it was asked to show; activate() plays the user's click.
// Thread contract: main thread.
#include "platform/services/ReminderPresenter.h"

#include <QList>

namespace services {

class FakeReminderPresenter : public ReminderPresenter
{
public:
    void present(const Reminder &reminder) override { m_shown.append(reminder); }
    const QList<Reminder> &shown() const { return m_shown; }
    // The user clicks the index-th reminder shown.
    void activate(int index) const { activated(m_shown.at(index)); }

private:
    QList<Reminder> m_shown;
};

} // namespace services
