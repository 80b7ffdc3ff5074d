/*
 * Feeds the system's network state into the Reachability base class. startNotifier() picks up or
 * loads the Qt backend, connects its two change signals to read(), and takes a first reading
 * before notifications are switched on. Each reading fetches reachability and link type afresh and
 * hands both to update(), which decides whether anything changed.
 */
#include "platform/services/NetworkReachability.h"

#include <QNetworkInformation>

namespace services {

namespace {

Reachability::Connection connectionOf(QNetworkInformation *info)
{
    // Tested first, so a disconnected system reports None whatever medium the backend would name.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return Reachability::Connection::None;
    if (!info->supports(QNetworkInformation::Feature::TransportMedium))
        return Reachability::Connection::Unknown;
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return Reachability::Connection::Ethernet;
    case QNetworkInformation::TransportMedium::WiFi:
        return Reachability::Connection::WiFi;
    case QNetworkInformation::TransportMedium::Cellular:
        return Reachability::Connection::Cellular;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return Reachability::Connection::Bluetooth;
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return Reachability::Connection::Unknown;
}

} // namespace

NetworkReachability::NetworkReachability(QObject *parent)
    : QObject(parent)
{
}

void NetworkReachability::startNotifier()
{
    if (m_started)
        return;
    m_started = true;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
        qInfo("Reachability: no network information backend; the network counts as reachable");
        // Without a backend the monitor still counts as notifying, and the base class keeps its
        // initial state.
        setNotifying();
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    m_backend = info->backendName();
    // The backend may signal from its own thread; update() posts on the main thread either way.
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { read(); });
    // Passing this as the context ends the connection when the monitor is destroyed, so the lambda
    // does not outlive it.
    connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { read(); });
    // The state found at start is the starting point, not a change.
    read();
    setNotifying();
}

void NetworkReachability::read()
{
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return;
    const QNetworkInformation::Reachability r = info->reachability();
    // The link type is reported independently: a site-only network over WiFi gives false together
    // with WiFi.
    const bool reachable
        = r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Unknown;
    update(reachable, connectionOf(info));
}

} // namespace services
