/*
 * Turns the discovery's reports of added and removed services into one sorted list of peers and
 * posts that list as a notification. start() stores a browse id, onServicesChanged() accepts only
 * reports carrying that id, and stop() forgets it together with the list. In the other direction,
 * a notification naming a peer is turned back into a service and given to the connector.
 */
#include "exchange/BonjourPicker.h"

#include "exchange/SharingNotifications.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCollator>
#include <algorithm>

namespace {

const QString kLocalDomain = QStringLiteral("local.");

} // namespace

BonjourPicker::BonjourPicker(services::Discovery &discovery, const QString &type, QObject *parent)
    : QObject(parent)
    , m_discovery(discovery)
    , m_type(type)
{
    connect(&m_discovery, &services::Discovery::servicesChanged, this, &BonjourPicker::onServicesChanged);
    m_observer = fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kConnectToBonjourService, nullptr, [this](const fnd::Notification &n) {
            // Without a connector the request is dropped.
            if (m_connector)
                m_connector(serviceFrom(n.value(QStringLiteral("service"))));
        });
}

BonjourPicker::~BonjourPicker()
{
    // The observer's callback captures `this`, so it must be removed before the object goes.
    fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
    stop();
}

void BonjourPicker::setLocalService(const services::BonjourService &service)
{
    m_localService = service;
    // The own service is filtered out as reports arrive, so a list gathered under the old name has
    // to be gathered again.
    if (isBrowsing()) {
        stop();
        start();
    }
}

void BonjourPicker::start()
{
    if (isBrowsing())
        return;
    m_browser = m_discovery.browse(m_type, kLocalDomain);
}

void BonjourPicker::stop()
{
    if (m_browser >= 0)
        m_discovery.stopBrowsing(m_browser);
    m_browser = -1;
    m_services.clear();
}

void BonjourPicker::onServicesChanged(
    int browser, const QList<services::BonjourService> &added, const QList<services::BonjourService> &removed)
{
    if (browser != m_browser)
        return;
    // Removals come first, so a service found in both lists of one report stays listed, with its
    // new entry.
    for (const services::BonjourService &service : removed) {
        if (service.sameService(m_localService))
            continue;
        m_services.removeIf([&](const services::BonjourService &s) { return s.sameService(service); });
    }
    for (const services::BonjourService &service : added) {
        if (service.sameService(m_localService))
            continue;
        // A service reported twice is listed once, and the first entry is kept.
        const bool known = std::any_of(m_services.cbegin(), m_services.cend(),
            [&](const services::BonjourService &s) { return s.sameService(service); });
        if (!known)
            m_services.append(service);
    }
    sortAndReloadTable();
}

void BonjourPicker::sortAndReloadTable()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal, such as "Desk" and "desk", keep the order they already had.
    std::stable_sort(m_services.begin(), m_services.end(),
        [&](const services::BonjourService &a, const services::BonjourService &b) {
            return collator.compare(a.name, b.name) < 0;
        });
    QVariantList list;
    for (const services::BonjourService &service : std::as_const(m_services))
        list.append(serviceInfo(service));
    fnd::NotificationCenter::defaultCenter().post(notif::kBonjourServicesUpdate, static_cast<QObject *>(this),
        { { QStringLiteral("services"), list } });
}

QVariantMap BonjourPicker::serviceInfo(const services::BonjourService &service)
{
    return { { QStringLiteral("name"), service.name }, { QStringLiteral("type"), service.type },
        { QStringLiteral("domain"), service.domain } };
}

// Missing keys, or a value that is no map, give empty strings rather than a failure.
services::BonjourService BonjourPicker::serviceFrom(const QVariant &info)
{
    const QVariantMap map = info.toMap();
    services::BonjourService service;
    service.name = map.value(QStringLiteral("name")).toString();
    service.type = map.value(QStringLiteral("type")).toString();
    service.domain = map.value(QStringLiteral("domain")).toString();
    return service;
}
