#pragma once
// Sharing notebooks with a nearby device, as far as the root keeps it: the discovery of the
// network (the avahi daemon's; tests hand in a fake) and the sharing connection over it
// (exchange/SharingConnection.h), started once the root's view has loaded.
//
// Going to the background ends a connection only when a peer stream exists, and stops the
// listener and the finder; coming back starts the listener again and the finder once the listener
// has a name.
//
// Instance settings (README): VL_SHARE_ADDRESS gives this instance its own address for its
// transfer site and its outgoing connections (two instances on one machine: 127.0.0.1 and
// 127.0.0.2); VL_SHARE_PORT replaces the site's port 8080, on both sides alike.
// Thread contract: main thread only.
#include "exchange/SharingConnection.h"

#include <memory>

namespace services {
class Discovery;
}
class SharingConnectionHost;

class RootSharing
{
public:
    static SharingConnection::Options optionsFromEnvironment();

    // `host` (the root) outlives this; `discovery` null: the avahi daemon's.
    explicit RootSharing(SharingConnectionHost &host,
        std::unique_ptr<services::Discovery> discovery = nullptr,
        SharingConnection::Options options = optionsFromEnvironment());
    ~RootSharing();
    RootSharing(const RootSharing &) = delete;
    RootSharing &operator=(const RootSharing &) = delete;

    // Publishes our service and looks for peers; any connection is ended.
    void start();
    bool isStarted() const { return m_started; }
    void setupForNewGame() { m_connection->setupForNewGame(); }
    void didEnterBackground();
    void willEnterForeground();

    SharingConnection &connection() { return *m_connection; }
    services::Discovery &discovery() { return *m_discovery; }

private:
    std::unique_ptr<services::Discovery> m_discovery;
    std::unique_ptr<SharingConnection> m_connection;
    bool m_started = false;
};
