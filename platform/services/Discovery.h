#pragma once
// Local service discovery (DNS-SD over multicast DNS, "Bonjour"): publish a service, browse for
// services of a type, resolve one to its host, port and addresses. Two implementations:
// AvahiDiscovery (the avahi daemon, on the Qt event loop) and FakeDiscovery (an in-process network
// for tests and machines without a daemon).
//
// Every outcome arrives as a signal on the owner's thread, never from inside the call that asked:
//   - registered(publication, name): the publication is on the network under `name`; told again
//     with the new name when a clash with another device's service renamed it, and after
//     republish();
//   - servicesChanged(browser, added, removed): one batch of changes, sent when the backend says no
//     more follow at once; a service found and lost inside one batch appears in neither list;
//   - resolved / resolveFailed: once per resolve().
// Thread contract: one thread (the main thread in the application), the one that owns the object.
#include "platform/services/BonjourService.h"

#include <QObject>

namespace services {

class Discovery : public QObject
{
    Q_OBJECT
public:
    using Id = int;

    explicit Discovery(QObject *parent = nullptr);

    // Publishes `type` in `domain` on `port` under `name` (empty: the device's default name).
    virtual Id publish(const QString &name, const QString &type, const QString &domain, quint16 port) = 0;
    // Takes the publication off the network; republish() puts it back under its last name.
    virtual void withdraw(Id publication) = 0;
    virtual void republish(Id publication) = 0;

    virtual Id browse(const QString &type, const QString &domain) = 0;
    virtual void stopBrowsing(Id browser) = 0;

    virtual Id resolve(const BonjourService &service) = 0;

    // The name a publication without one gets.
    virtual QString defaultName() const = 0;

signals:
    void registered(int publication, const QString &name);
    void publishFailed(int publication, const QString &error);
    void servicesChanged(int browser, const QList<services::BonjourService> &added,
        const QList<services::BonjourService> &removed);
    void resolved(int resolution, const services::BonjourService &service);
    void resolveFailed(int resolution, const QString &error);
};

} // namespace services
