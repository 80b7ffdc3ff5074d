/*
 * Plays a service network inside one process: the devices hold the same Network by reference and
 * share its device and entry lists. A publication goes live in a queued call that settles its
 * name, adds its entry and announces it to the matching browsers of every device, the publisher's
 * own included. Browsers collect such changes and send them as one queued batch. An id may be
 * withdrawn or stopped before its queued call runs, so goLive() and flush() look it up again
 * first.
 */
#include "platform/services/FakeDiscovery.h"

namespace services {

namespace {

// The probe borrows the service's own name, so a difference in name can't decide the comparison.
bool sameKind(const BonjourService &service, const QString &type, const QString &domain)
{
    BonjourService probe { service.name, type, domain, {}, 0, {} };
    return service.sameService(probe);
}

bool removeService(QList<BonjourService> &list, const BonjourService &service)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].sameService(service)) {
            list.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

QList<BonjourService> FakeDiscovery::Network::services() const
{
    QList<BonjourService> out;
    for (const Entry &e : m_entries)
        out.append(e.service);
    return out;
}

FakeDiscovery::FakeDiscovery(Network &network, QString hostName, QHostAddress address, QObject *parent)
    : Discovery(parent)
    , m_network(network)
    , m_hostName(std::move(hostName))
    , m_address(std::move(address))
{
    m_network.m_devices.append(this);
}

// Live publications come down while the device is still listed; browsers on other devices get them
// as removed, and no entry keeps a pointer to this device.
FakeDiscovery::~FakeDiscovery()
{
    for (auto it = m_publications.begin(); it != m_publications.end(); ++it)
        takeDown(it.key());
    m_network.m_devices.removeAll(this);
}

Discovery::Id FakeDiscovery::publish(
    const QString &name, const QString &type, const QString &domain, quint16 port)
{
    // One counter numbers publications, browsers and resolutions, so an id is unique within a
    // device but can recur on another.
    const Id id = m_next++;
    Publication &p = m_publications[id];
    p.service
        = { name.isEmpty() ? m_hostName : name, type, domain, m_hostName + ".local", port, { m_address } };
    QMetaObject::invokeMethod(
        this, [this, id] { goLive(id); }, Qt::QueuedConnection);
    return id;
}

void FakeDiscovery::withdraw(Id publication)
{
    auto it = m_publications.find(publication);
    if (it == m_publications.end())
        return;
    // Cleared even if the publication isn't live yet: a goLive() still queued then leaves it off
    // the network.
    it->wanted = false;
    takeDown(publication);
}

void FakeDiscovery::republish(Id publication)
{
    auto it = m_publications.find(publication);
    // A publication still wanted is either live or has its goLive() queued.
    if (it == m_publications.end() || it->wanted)
        return;
    it->wanted = true;
    QMetaObject::invokeMethod(
        this, [this, publication] { goLive(publication); }, Qt::QueuedConnection);
}

QString FakeDiscovery::freeName(const BonjourService &service) const
{
    const auto taken = [&](const QString &name) {
        for (const auto &e : m_network.m_entries) {
            if (sameKind(e.service, service.type, service.domain) && e.service.name == name)
                return true;
        }
        return false;
    };
    // Each try starts from the original name: with "Lamp" and "Lamp (2)" taken, the result is
    // "Lamp (3)", not "Lamp (2) (2)". Entries of this same device count as taken too.
    QString name = service.name;
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(service.name).arg(n);
    return name;
}

void FakeDiscovery::goLive(Id publication)
{
    auto it = m_publications.find(publication);
    // Withdrawing and republishing within one turn can leave two calls queued; the live check
    // makes the second do nothing.
    if (it == m_publications.end() || !it->wanted || it->live)
        return;
    it->service.name = freeName(it->service);
    it->live = true;
    m_network.m_entries.append({ this, publication, it->service });
    // Copied because a slot on registered() may publish again, and inserting into the hash can
    // invalidate the iterator.
    const BonjourService service = it->service;
    emit registered(publication, service.name);
    announce(service, true);
}

void FakeDiscovery::takeDown(Id publication)
{
    auto it = m_publications.find(publication);
    if (it == m_publications.end() || !it->live)
        return;
    it->live = false;
    const BonjourService service = it->service;
    // The owner is compared as well, since two devices can use the same publication number.
    m_network.m_entries.removeIf(
        [&](const Network::Entry &e) { return e.owner == this && e.publication == publication; });
    announce(service, false);
}

void FakeDiscovery::announce(const BonjourService &service, bool added)
{
    for (FakeDiscovery *device : std::as_const(m_network.m_devices)) {
        for (auto it = device->m_browsers.begin(); it != device->m_browsers.end(); ++it) {
            if (sameKind(service, it->type, it->domain))
                device->queueChange(it.key(), service, added);
        }
    }
}

Discovery::Id FakeDiscovery::browse(const QString &type, const QString &domain)
{
    const Id id = m_next++;
    m_browsers.insert(id, { type, domain, {}, {}, false });
    // Services already present go through the same queue as later ones, so the caller has the
    // browser id before the first batch arrives.
    for (const auto &e : std::as_const(m_network.m_entries)) {
        if (sameKind(e.service, type, domain))
            queueChange(id, e.service, true);
    }
    return id;
}

void FakeDiscovery::stopBrowsing(Id browser)
{
    m_browsers.remove(browser);
}

void FakeDiscovery::queueChange(Id browser, const BonjourService &service, bool added)
{
    auto it = m_browsers.find(browser);
    if (it == m_browsers.end())
        return;
    // Opposite changes cancel out: a service added and then removed before the flush is taken out
    // of the added list and never enters the removed one. The same holds the other way round.
    if (added) {
        if (!removeService(it->removed, service))
            it->added.append(service);
    } else if (!removeService(it->added, service)) {
        it->removed.append(service);
    }
    if (!it->flushQueued) {
        it->flushQueued = true;
        QMetaObject::invokeMethod(
            this, [this, browser] { flush(browser); }, Qt::QueuedConnection);
    }
}

void FakeDiscovery::flush(Id browser)
{
    auto it = m_browsers.find(browser);
    if (it == m_browsers.end())
        return;
    // The flag and both lists are reset before the signal, so changes made by a slot start a new
    // batch instead of joining this one.
    it->flushQueued = false;
    const QList<BonjourService> added = std::exchange(it->added, {});
    const QList<BonjourService> removed = std::exchange(it->removed, {});
    if (!added.isEmpty() || !removed.isEmpty())
        emit servicesChanged(browser, added, removed);
}

Discovery::Id FakeDiscovery::resolve(const BonjourService &service)
{
    const Id id = m_next++;
    QMetaObject::invokeMethod(
        this,
        [this, id, service] {
            // The lookup happens when the queued call runs, so a service withdrawn after resolve()
            // returned is reported as failed.
            for (const auto &e : std::as_const(m_network.m_entries)) {
                if (e.service.sameService(service)) {
                    emit resolved(id, e.service);
                    return;
                }
            }
            emit resolveFailed(id, tr("No such service"));
        },
        Qt::QueuedConnection);
    return id;
}

} // namespace services
