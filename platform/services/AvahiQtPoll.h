#pragma once
// The avahi client's main loop on the Qt event loop: an AvahiPoll whose watches are
// QSocketNotifiers and whose timeouts are single-shot QTimers, so avahi's callbacks run on the
// thread of the event loop like any other Qt event, with no thread of avahi's own.
//
// avahi may free a watch or a timeout from inside its own callback; such objects are disabled at
// once and deleted later, so a callback never runs for a freed watch and no notifier is deleted
// inside its own signal.
// Thread contract: the thread that made it; the AvahiPoll it hands out must be used there only.
#include <avahi-common/watch.h>

namespace services {

class AvahiQtPoll
{
public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll &) = delete;
    AvahiQtPoll &operator=(const AvahiQtPoll &) = delete;

    const AvahiPoll *api() const { return &m_api; }

private:
    AvahiPoll m_api {};
};

} // namespace services
