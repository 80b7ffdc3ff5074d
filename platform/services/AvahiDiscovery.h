#pragma once
// Discovery through the avahi daemon (over D-Bus), driven on the Qt event loop by AvahiQtPoll.
//
// The client tolerates a missing daemon: it waits for one to appear, and when the daemon goes
// away it starts over, publishing again what is still wanted. Publications clash-renamed by the
// daemon (another device has the name) get avahi's alternative name and are told again through
// registered(). A service seen on several interfaces or protocols is one service to browsers: it
// is added when first seen and removed when its last sighting goes. Browsers send their first batch
// when the daemon says it has told all it knows, later changes one turn of the event loop after
// they came.
// Thread contract: the thread that made it.
#include "platform/services/Discovery.h"

#include <QHash>
#include <memory>

struct AvahiClient;

namespace services {

class AvahiQtPoll;

class AvahiDiscovery : public Discovery
{
    Q_OBJECT
public:
    explicit AvahiDiscovery(QObject *parent = nullptr);
    ~AvahiDiscovery() override;

    // Whether the daemon is connected and running.
    bool isRunning() const;

    Id publish(const QString &name, const QString &type, const QString &domain, quint16 port) override;
    void withdraw(Id publication) override;
    void republish(Id publication) override;
    Id browse(const QString &type, const QString &domain) override;
    void stopBrowsing(Id browser) override;
    Id resolve(const BonjourService &service) override;
    QString defaultName() const override;

    struct Publication;
    struct Browser;
    struct Resolution;

private:
    void startClient();
    void clientStateChanged(int state);
    void registerPublication(Publication &p);
    void startBrowser(Browser &b);
    void dropClientObjects();

    std::unique_ptr<AvahiQtPoll> m_poll;
    AvahiClient *m_client = nullptr;
    Id m_next = 1;
    QHash<Id, std::shared_ptr<Publication>> m_publications;
    QHash<Id, std::shared_ptr<Browser>> m_browsers;
    QHash<Id, std::shared_ptr<Resolution>> m_resolutions;

    friend struct AvahiCallbacks;
};

} // namespace services
