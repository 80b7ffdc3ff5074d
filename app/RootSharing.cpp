/*
 * Builds the sharing connection on a discovery it owns and passes the application's background and
 * foreground changes to it, but only after start() has run. The connection borrows the discovery
 * by reference, which fixes the order in which the two are made and destroyed.
 */
#include "app/RootSharing.h"

#include "base/CallTrace.h"
#include "platform/services/AvahiDiscovery.h"

SharingConnection::Options RootSharing::optionsFromEnvironment()
{
    SharingConnection::Options options;
    const QByteArray address = qgetenv("VL_SHARE_ADDRESS");
    if (!address.isEmpty())
        options.address = QHostAddress(QString::fromLatin1(address));
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VL_SHARE_PORT", &ok);
    // A port that is unset, not a number or outside 1 to 65535 keeps the default: 8090 is taken,
    // 70000 is not.
    if (ok && port > 0 && port < 65536)
        options.sitePort = port;
    return options;
}

RootSharing::RootSharing(SharingConnectionHost &host, std::unique_ptr<services::Discovery> discovery,
    SharingConnection::Options options)
    : m_discovery(discovery ? std::move(discovery) : std::make_unique<services::AvahiDiscovery>())
    , m_connection(std::make_unique<SharingConnection>(*m_discovery, host, std::move(options)))
{
}

RootSharing::~RootSharing()
{
    // The connection uses the discovery until it goes.
    m_connection.reset();
}

void RootSharing::start()
{
    m_started = true;
    m_connection->start();
    CallTrace::record(QStringLiteral("RootSharing::start"));
}

void RootSharing::didEnterBackground()
{
    if (m_started)
        m_connection->didEnterBackground();
}

void RootSharing::willEnterForeground()
{
    if (m_started)
        m_connection->willEnterForeground();
}
