#pragma once
// Discovery without a daemon: an in-process "local network" (Network) that any number of
// FakeDiscovery devices join, for tests and for machines where no avahi daemon runs.
//
// It behaves as the real thing does where callers can tell: outcomes come later on the event
// loop, never inside the call; a name another device already published under the same type and
// domain is renamed "name (2)", "name (3)" ...; browsers get one batch per turn of the event loop
// (all changes made before it returns); a service resolves to its device's host name and address.
// Thread contract: one thread for the network and all its devices.
#include "platform/services/Discovery.h"

#include <QHash>
#include <QHostAddress>

namespace services {

class FakeDiscovery : public Discovery
{
    Q_OBJECT
public:
    // The services on the fake network. Must outlive its devices.
    class Network
    {
    public:
        QList<BonjourService> services() const;

    private:
        friend class FakeDiscovery;
        struct Entry
        {
            FakeDiscovery *owner;
            Id publication;
            BonjourService service;
        };
        QList<FakeDiscovery *> m_devices;
        QList<Entry> m_entries;
    };

    FakeDiscovery(Network &network, QString hostName, QHostAddress address = QHostAddress::LocalHost,
        QObject *parent = nullptr);
    ~FakeDiscovery() override;

    Id publish(const QString &name, const QString &type, const QString &domain, quint16 port) override;
    void withdraw(Id publication) override;
    void republish(Id publication) override;
    Id browse(const QString &type, const QString &domain) override;
    void stopBrowsing(Id browser) override;
    Id resolve(const BonjourService &service) override;
    QString defaultName() const override { return m_hostName; }

private:
    struct Publication
    {
        BonjourService service;
        bool wanted = true;
        bool live = false;
    };
    struct Browser
    {
        QString type;
        QString domain;
        QList<BonjourService> added;
        QList<BonjourService> removed;
        bool flushQueued = false;
    };

    void goLive(Id publication);
    void takeDown(Id publication);
    void announce(const BonjourService &service, bool added);
    void queueChange(Id browser, const BonjourService &service, bool added);
    void flush(Id browser);
    QString freeName(const BonjourService &service) const;

    Network &m_network;
    QString m_hostName;
    QHostAddress m_address;
    Id m_next = 1;
    QHash<Id, Publication> m_publications;
    QHash<Id, Browser> m_browsers;
};

} // namespace services
