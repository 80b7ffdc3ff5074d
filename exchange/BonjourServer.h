#pragma once
// The device-sharing listener: published under a service type in a domain, it would accept the
// connections of nearby devices. A stand-in until sharing is built: it opens no socket, publishes
// nothing and records its calls (CallTrace); registeredName() stays empty unless a test names it.
// Thread contract: main thread only.
#include <QString>

class BonjourServer
{
public:
    // An empty name lets the discovery daemon pick one; port 0: any free port.
    BonjourServer(const QString &domain, const QString &serviceType, const QString &name, int port);

    QString domain() const { return m_domain; }
    QString serviceType() const { return m_type; }
    const void *delegate() const { return m_delegate; }
    void setDelegate(const void *delegate) { m_delegate = delegate; }

    bool start();
    void stop();
    bool isRunning() const { return m_running; }
    // The name the service was published under; empty while it is not.
    QString registeredName() const { return m_running ? m_registeredName : QString(); }
    // Stand-in state: the name the daemon would give once started.
    void setRegisteredName(const QString &name) { m_registeredName = name; }

private:
    QString m_domain;
    QString m_type;
    QString m_registeredName;
    const void *m_delegate = nullptr;
    bool m_running = false;
};
