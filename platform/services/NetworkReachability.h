#pragma once
// Reachability from the system through QNetworkInformation's default backend (NetworkManager or
// GLib's network monitor on Linux). When no backend plugin loads (a build machine, a container
// without NetworkManager), the monitor stays at "reachable, unknown link" and says so once in the
// log: that is the documented answer when nothing can be known, not a failure.
//
// The internet counts as reachable when the backend reports it online, or cannot tell (Unknown);
// disconnected, local-only and site-only networks are not the internet.
// Thread contract: made and started on the main thread; queries from any thread (Reachability).
#include "platform/services/Reachability.h"

#include <QObject>
#include <QString>

namespace services {

class NetworkReachability : public QObject, public Reachability
{
    Q_OBJECT
public:
    explicit NetworkReachability(QObject *parent = nullptr);

    // Loads the default backend once per process (no-op when one is loaded) and follows it.
    void startNotifier() override;
    // The backend followed, or "" when none could be loaded.
    QString backendName() const { return m_backend; }

private:
    void read();

    QString m_backend;
    bool m_started = false;
};

} // namespace services
