#pragma once
// The process-wide event bus: named notifications with a sender and a user-info map, delivered
// synchronously on the posting thread to every matching observer in registration order.
//
// Thread contract: every method may be called from any thread. Handlers run on the thread that
// posts, without any lock of the centre held, so a handler may post, add or remove observers.
// Removal during delivery: a registration removed (or whose QObject observer is destroyed) on the
// delivering thread is never called afterwards, not even later in the same delivery. A removal
// from another thread may race with a handler that has already started on the posting thread.
// Observers added during a delivery first hear the next post.
#include "platform/foundation/Notification.h"

#include <QMutex>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace fnd {

class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;
    using ObserverId = quint64; // 0 is never a valid id

    // The shared centre every subsystem posts to.
    static NotificationCenter &defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // Registers `handler` for notifications called `name` (empty: every name) posted by `sender`
    // (nullptr: any sender). `observer` is only an identity for removeObserver(); the caller
    // removes it before it dies. Returns the registration's id.
    ObserverId addObserver(const void *observer, const QString &name, const void *sender, Handler handler);
    // As above, and the registration also ends when `observer` is destroyed.
    ObserverId addObserver(QObject *observer, const QString &name, const void *sender, Handler handler);
    // A registration with no observer identity; it ends with removeObserverById() only.
    ObserverId addHandler(const QString &name, const void *sender, Handler handler);

    // Ends every registration of `observer`. The QObject overloads keep the identity the same
    // as the QObject form of addObserver() for classes whose QObject base is not the first base.
    void removeObserver(const void *observer);
    void removeObserver(QObject *observer);
    // Ends the registrations of `observer` for `name` (empty: any name) and `sender` (nullptr: any).
    void removeObserver(const void *observer, const QString &name, const void *sender = nullptr);
    void removeObserver(QObject *observer, const QString &name, const void *sender = nullptr);
    void removeObserverById(ObserverId id);

    void post(const Notification &notification);
    void post(const QString &name, const void *sender, const QVariantMap &userInfo = {});
    void post(const QString &name, QObject *sender, const QVariantMap &userInfo = {});
    void post(const QString &name, std::nullptr_t = nullptr, const QVariantMap &userInfo = {});

    // Number of live registrations; for tests and leak checks.
    int observerCount() const;

private:
    struct Entry;
    ObserverId add(const void *observer, const QString &name, const void *sender, Handler handler);
    template <class Pred> void removeIf(Pred pred);

    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
    ObserverId m_nextId = 1;
};

} // namespace fnd
