/*
 * Keeps the names it is built with and a running flag, and records its construction, start() and
 * stop() through CallTrace. Between start() and stop(), registeredName() answers the stored name.
 * The port is recorded but not kept.
 */
#include "exchange/BonjourServer.h"

#include "base/CallTrace.h"

BonjourServer::BonjourServer(const QString &domain, const QString &serviceType, const QString &name, int port)
    : m_domain(domain)
    , m_type(serviceType)
    , m_registeredName(name)
{
    CallTrace::record(QStringLiteral("BonjourServer::init"),
        { { QStringLiteral("domain"), domain }, { QStringLiteral("type"), serviceType },
            { QStringLiteral("name"), name }, { QStringLiteral("port"), port } });
}

bool BonjourServer::start()
{
    CallTrace::record(QStringLiteral("BonjourServer::start"));
    m_running = true;
    return true;
}

void BonjourServer::stop()
{
    CallTrace::record(QStringLiteral("BonjourServer::stop"));
    m_running = false;
}
