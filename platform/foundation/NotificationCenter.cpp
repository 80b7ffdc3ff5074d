/*
 * Keeps a mutex-guarded list of registrations and hands each posted notification to those whose
 * name and sender match. The adding methods all end in add(), the removing ones in removeIf().
 * post() copies the matching entries under the lock and calls their handlers after releasing it,
 * on the posting thread, so a handler may add, remove or post in turn. Entries are shared between
 * the list and running deliveries, and their removed flag tells a delivery that one has been
 * withdrawn meanwhile.
 */
#include "platform/foundation/NotificationCenter.h"

#include <QObject>
#include <atomic>

namespace fnd {

// A registration. Deliveries work on a snapshot of shared entries, so an entry removed during a
// delivery stays alive until that delivery is done; `removed` keeps it from being called again.
struct NotificationCenter::Entry
{
    ObserverId id = 0;
    const void *observer = nullptr;
    QString name;
    const void *sender = nullptr;
    Handler handler;
    QMetaObject::Connection destroyedConnection;
    // Atomic because a delivery reads it without holding the mutex.
    std::atomic<bool> removed { false };
};

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter()
{
    QMutexLocker lock(&m_mutex);
    for (auto &e : m_entries) {
        e->removed = true;
        // The connected lambda captures this centre, so an observer that outlives the centre must
        // not be able to call it any more.
        QObject::disconnect(e->destroyedConnection);
    }
}

NotificationCenter::ObserverId NotificationCenter::add(
    const void *observer, const QString &name, const void *sender, Handler handler)
{
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = name;
    entry->sender = sender;
    entry->handler = std::move(handler);
    QMutexLocker lock(&m_mutex);
    entry->id = m_nextId++;
    // Appending keeps the list in registration order, which is also the order in which post()
    // calls the handlers.
    m_entries.push_back(entry);
    return entry->id;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(
    const void *observer, const QString &name, const void *sender, Handler handler)
{
    return add(observer, name, sender, std::move(handler));
}

NotificationCenter::ObserverId NotificationCenter::addObserver(
    QObject *observer, const QString &name, const void *sender, Handler handler)
{
    // Registered first because the destroyed() lambda below needs the id.
    const ObserverId id = add(static_cast<const void *>(observer), name, sender, std::move(handler));
    if (observer) {
        // destroyed() is emitted on the destroying thread before the object's memory goes, which
        // is when its handlers must stop being called.
        auto connection
            = QObject::connect(observer, &QObject::destroyed, [this, id] { removeObserverById(id); });
        // add() has released the lock by now, so the entry is looked up again by its id to store
        // the connection that removal will cut.
        QMutexLocker lock(&m_mutex);
        for (auto &e : m_entries) {
            if (e->id == id)
                e->destroyedConnection = connection;
        }
    }
    return id;
}

NotificationCenter::ObserverId NotificationCenter::addHandler(
    const QString &name, const void *sender, Handler handler)
{
    return add(nullptr, name, sender, std::move(handler));
}

template <class Pred> void NotificationCenter::removeIf(Pred pred)
{
    // Holds the removed entries until after the lock is released, so whatever a handler's captures
    // do when destroyed does not run under the mutex.
    std::vector<std::shared_ptr<Entry>> gone;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_entries.begin();
        while (it != m_entries.end()) {
            if (pred(**it)) {
                (*it)->removed = true;
                gone.push_back(std::move(*it));
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Disconnect outside the lock: disconnecting may take Qt's own locks.
    for (auto &e : gone)
        QObject::disconnect(e->destroyedConnection);
}

void NotificationCenter::removeObserver(const void *observer)
{
    // Registrations from addHandler() have a null observer; without this check a null argument
    // would remove all of them.
    if (!observer)
        return;
    removeIf([observer](const Entry &e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(QObject *observer)
{
    removeObserver(static_cast<const void *>(observer));
}

void NotificationCenter::removeObserver(const void *observer, const QString &name, const void *sender)
{
    if (!observer)
        return;
    removeIf([&](const Entry &e) {
        // An empty name or a null sender matches anything here: with both, every registration of
        // the observer goes; with only a name given, those for that name go whatever their sender.
        return e.observer == observer && (name.isEmpty() || e.name == name)
            && (!sender || e.sender == sender);
    });
}

void NotificationCenter::removeObserver(QObject *observer, const QString &name, const void *sender)
{
    removeObserver(static_cast<const void *>(observer), name, sender);
}

void NotificationCenter::removeObserverById(ObserverId id)
{
    removeIf([id](const Entry &e) { return e.id == id; });
}

void NotificationCenter::post(const Notification &notification)
{
    // A handler registered while this post is being delivered is not in the snapshot and first
    // hears of a later one.
    std::vector<std::shared_ptr<Entry>> targets;
    {
        QMutexLocker lock(&m_mutex);
        for (const auto &e : m_entries) {
            // An entry with an empty name and a null sender receives every notification; one with
            // a sender set misses those posted without a sender.
            if ((e->name.isEmpty() || e->name == notification.name())
                && (!e->sender || e->sender == notification.sender()))
                targets.push_back(e);
        }
    }
    for (const auto &e : targets) {
        // Checked just before each call: if the first handler removes the second one's
        // registration, the second is skipped although it is in the snapshot.
        if (!e->removed.load())
            e->handler(notification);
    }
}

void NotificationCenter::post(const QString &name, const void *sender, const QVariantMap &userInfo)
{
    post(Notification(name, sender, userInfo));
}

void NotificationCenter::post(const QString &name, QObject *sender, const QVariantMap &userInfo)
{
    post(Notification(name, sender, userInfo));
}

void NotificationCenter::post(const QString &name, std::nullptr_t, const QVariantMap &userInfo)
{
    post(Notification(name, static_cast<const void *>(nullptr), userInfo));
}

int NotificationCenter::observerCount() const
{
    QMutexLocker lock(&m_mutex);
    // Counts registrations, not distinct observers: one object registered for two names counts
    // twice.
    return int(m_entries.size());
}

} // namespace fnd
