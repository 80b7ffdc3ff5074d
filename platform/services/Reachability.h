#pragma once
// Whether the internet can be reached now, and by what kind of link: the monitor the application
// delegate starts at launch and the sync engines ask before they retry.
//
// A backend (NetworkReachability over QNetworkInformation, FakeReachability in tests) reports its
// state through update(). Until startNotifier() the state changes silently; from then on every
// change of either field is posted once as kChangedNotification (sender: the monitor, userInfo
// "reachable" (bool) and "connection" (connectionName())) on the main thread. A report equal to
// the current state posts nothing. Without any backend the network counts as reachable over an
// unknown link, so nothing waits for a network that no one can report.
//
// Thread contract: the queries and update() are safe from any thread; posts happen on the main
// thread (at once when update() runs there, else queued in report order).
#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>

namespace services {

class Reachability
{
public:
    enum class Connection { Unknown, None, Ethernet, WiFi, Cellular, Bluetooth };
    static const QString kChangedNotification;
    static QString connectionName(Connection connection);

    Reachability() = default;
    virtual ~Reachability();
    Reachability(const Reachability &) = delete;
    Reachability &operator=(const Reachability &) = delete;

    // Begins watching; changes after this call are posted.
    virtual void startNotifier() = 0;

    bool isReachable() const;
    Connection connection() const;
    bool isNotifying() const;

protected:
    // The backend's report. Called by the backend from any thread.
    void update(bool reachable, Connection connection);
    void setNotifying();

private:
    mutable QMutex m_mutex;
    bool m_reachable = true;
    Connection m_connection = Connection::Unknown;
    bool m_notifying = false;
    // Cleared when the monitor dies, so a post queued to the main thread never names a dead sender.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace services
