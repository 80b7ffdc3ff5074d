/*
 * Holds the last reported network state behind a mutex and announces changes to it. A backend
 * calls update(), which drops repeated reports, stores new ones and, once setNotifying() has been
 * called, posts a notification through the main thread. The queries take the same mutex, so they
 * can run alongside a report.
 */
#include "platform/services/Reachability.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

namespace services {

const QString Reachability::kChangedNotification = QStringLiteral("kReachabilityChangedNotification");

QString Reachability::connectionName(Connection connection)
{
    switch (connection) {
    case Connection::Unknown:
        return QStringLiteral("unknown");
    case Connection::None:
        return QStringLiteral("none");
    case Connection::Ethernet:
        return QStringLiteral("ethernet");
    case Connection::WiFi:
        return QStringLiteral("wifi");
    case Connection::Cellular:
        return QStringLiteral("cellular");
    case Connection::Bluetooth:
        return QStringLiteral("bluetooth");
    }
    return QStringLiteral("unknown");
}

Reachability::~Reachability()
{
    *m_alive = false;
}

bool Reachability::isReachable() const
{
    QMutexLocker lock(&m_mutex);
    return m_reachable;
}

Reachability::Connection Reachability::connection() const
{
    QMutexLocker lock(&m_mutex);
    return m_connection;
}

bool Reachability::isNotifying() const
{
    QMutexLocker lock(&m_mutex);
    return m_notifying;
}

void Reachability::setNotifying()
{
    QMutexLocker lock(&m_mutex);
    m_notifying = true;
}

void Reachability::update(bool reachable, Connection connection)
{
    QVariantMap info;
    // Both are filled under the lock but used after it is released: the post may run at once, and
    // an observer calling isReachable() would deadlock on the non-recursive mutex if it were still
    // held.
    std::shared_ptr<std::atomic<bool>> alive;
    {
        QMutexLocker lock(&m_mutex);
        if (reachable == m_reachable && connection == m_connection)
            return;
        m_reachable = reachable;
        m_connection = connection;
        // The new state is already stored here, so later reports are compared with it even though
        // this change stays silent.
        if (!m_notifying)
            return;
        // The queued call shares ownership of the flag and can therefore still read it after the
        // monitor is gone.
        alive = m_alive;
        info = { { QStringLiteral("reachable"), reachable },
            { QStringLiteral("connection"), connectionName(connection) } };
    }
    // The state is read under the lock and carried along, so a queued post tells the change it was
    // made for even when a later one has already landed.
    fnd::MainThread::runOrPost([this, alive, info] {
        if (*alive)
            fnd::NotificationCenter::defaultCenter().post(
                kChangedNotification, static_cast<const void *>(this), info);
    });
}

} // namespace services
