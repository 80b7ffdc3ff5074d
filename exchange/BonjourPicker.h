#pragma once
// The finder of nearby sharing devices: browses one service type in "local." and keeps the peers
// found, sorted by name (case-insensitive, locale-aware), never listing this device's own service
// (`localService`, also after its name changed: the browse then starts over). Each batch of changes
// the discovery reports, however many peers came and went in it, ends in one
// BonjourServicesUpdate {"services"}. A chosen peer (ConnectToBonjourService {"service"}) is handed
// to the connector.
// Thread contract: main thread only.
#include "platform/services/BonjourService.h"
#include "platform/services/Discovery.h"

#include <QList>
#include <QObject>
#include <QVariantMap>
#include <functional>

class BonjourPicker : public QObject
{
    Q_OBJECT
public:
    using Connector = std::function<void(const services::BonjourService &service)>;

    BonjourPicker(services::Discovery &discovery, const QString &type, QObject *parent = nullptr);
    ~BonjourPicker() override;

    QString type() const { return m_type; }
    const services::BonjourService &localService() const { return m_localService; }
    // A change while browsing starts the browse over.
    void setLocalService(const services::BonjourService &service);
    const QList<services::BonjourService> &services() const { return m_services; }
    bool isBrowsing() const { return m_browser >= 0; }
    // Who connects to a chosen peer (the sharing connection).
    void setConnector(Connector connector) { m_connector = std::move(connector); }

    void start();
    void stop();
    void cancelConnect() { }

    // A peer as the notifications carry it, and back.
    static QVariantMap serviceInfo(const services::BonjourService &service);
    static services::BonjourService serviceFrom(const QVariant &info);

private:
    void onServicesChanged(int browser, const QList<services::BonjourService> &added,
        const QList<services::BonjourService> &removed);
    void sortAndReloadTable();

    services::Discovery &m_discovery;
    QString m_type;
    services::BonjourService m_localService;
    QList<services::BonjourService> m_services;
    services::Discovery::Id m_browser = -1;
    Connector m_connector;
    quint64 m_observer = 0;
};
