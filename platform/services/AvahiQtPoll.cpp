/*
 * Implements avahi's poll interface with Qt objects. avahi calls the functions in the table to
 * make, change and free watches and timeouts; Qt's signals then call avahi back with the userdata
 * it gave. The callbacks may free the very object they are called for, so nothing here touches a
 * watch or timeout after its callback returns.
 */
#include "platform/services/AvahiQtPoll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

// avahi declares these as opaque structs for the poll implementation to define.
struct AvahiWatch
{
    int fd = -1;
    AvahiWatchEvent wanted = AvahiWatchEvent(0);
    // The event being delivered, for avahi to ask for through watchGetEvents().
    AvahiWatchEvent fired = AvahiWatchEvent(0);
    AvahiWatchCallback callback = nullptr;
    void *userdata = nullptr;
    QSocketNotifier *read = nullptr;
    QSocketNotifier *write = nullptr;
};

struct AvahiTimeout
{
    AvahiTimeoutCallback callback = nullptr;
    void *userdata = nullptr;
    QTimer *timer = nullptr;
};

namespace services {

namespace {

void fire(AvahiWatch *w, AvahiWatchEvent event)
{
    // Stored before the call, because avahi may read it back from inside the callback.
    w->fired = event;
    w->callback(w, w->fd, event, w->userdata);
}

void watchUpdate(AvahiWatch *w, AvahiWatchEvent event)
{
    w->wanted = event;
    // Errors and hang-ups have no notifier of their own: asking for them enables the read one,
    // which reports AVAHI_WATCH_IN.
    w->read->setEnabled(event & (AVAHI_WATCH_IN | AVAHI_WATCH_ERR | AVAHI_WATCH_HUP));
    w->write->setEnabled(event & AVAHI_WATCH_OUT);
}

AvahiWatch *watchNew(
    const AvahiPoll *, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void *userdata)
{
    auto *w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    // A QSocketNotifier watches one direction, hence two for each descriptor.
    w->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    w->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(w->read, &QSocketNotifier::activated, [w] { fire(w, AVAHI_WATCH_IN); });
    QObject::connect(w->write, &QSocketNotifier::activated, [w] { fire(w, AVAHI_WATCH_OUT); });
    // New notifiers start enabled; this leaves on only what avahi asked for.
    watchUpdate(w, event);
    return w;
}

AvahiWatchEvent watchGetEvents(AvahiWatch *w)
{
    return w->fired;
}

void watchFree(AvahiWatch *w)
{
    // Possibly called from inside the watch's own callback: disconnect now, delete later.
    for (QSocketNotifier *n : { w->read, w->write }) {
        n->setEnabled(false);
        QObject::disconnect(n, nullptr, nullptr, nullptr);
        n->deleteLater();
    }
    delete w;
}

// Milliseconds from now until the absolute time `tv` (avahi's clock is gettimeofday), at least 0.
int msUntil(const timeval *tv)
{
    timeval now {};
    gettimeofday(&now, nullptr);
    // With now at 10.75 s and `tv` at 12.25 s this is 2 * 1000 - 500 = 1500 ms. The upper bound,
    // 86,400,000 ms, keeps the result within an int.
    const qint64 ms = (qint64(tv->tv_sec) - now.tv_sec) * 1000 + (qint64(tv->tv_usec) - now.tv_usec) / 1000;
    return int(std::clamp<qint64>(ms, 0, 24 * 3600 * 1000));
}

void timeoutUpdate(AvahiTimeout *t, const timeval *tv)
{
    // A null time disarms the timeout but keeps it for a later update.
    if (!tv) {
        t->timer->stop();
        return;
    }
    t->timer->start(msUntil(tv));
}

AvahiTimeout *timeoutNew(const AvahiPoll *, const timeval *tv, AvahiTimeoutCallback callback, void *userdata)
{
    auto *t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = new QTimer;
    t->timer->setSingleShot(true);
    QObject::connect(t->timer, &QTimer::timeout, [t] { t->callback(t, t->userdata); });
    timeoutUpdate(t, tv);
    return t;
}

void timeoutFree(AvahiTimeout *t)
{
    // As with watches, this may run inside the timer's own signal, so only the struct is deleted
    // at once.
    t->timer->stop();
    QObject::disconnect(t->timer, nullptr, nullptr, nullptr);
    t->timer->deleteLater();
    delete t;
}

} // namespace

// avahi keeps the pointer from api(), so this object must outlive the client made with it.
AvahiQtPoll::AvahiQtPoll()
{
    m_api.userdata = this;
    m_api.watch_new = watchNew;
    m_api.watch_update = watchUpdate;
    m_api.watch_get_events = watchGetEvents;
    m_api.watch_free = watchFree;
    m_api.timeout_new = timeoutNew;
    m_api.timeout_update = timeoutUpdate;
    m_api.timeout_free = timeoutFree;
}

} // namespace services
