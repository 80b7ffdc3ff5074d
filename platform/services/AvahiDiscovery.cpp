/*
 * Publishes, browses and resolves DNS-SD services through an avahi client and turns avahi's C
 * callbacks into Qt signals. A publication, a search or a pending resolve is a state struct in one
 * of three tables, and the struct's address is avahi's userdata, which leads a callback back to
 * the id. Publications and searches made before the daemon runs wait in their tables until
 * clientStateChanged() sets them going; a resolve fails instead. Groups, browsers and resolvers
 * must be freed before the client, and the client before the poll that drives it.
 */
#include "platform/services/AvahiDiscovery.h"

#include "platform/services/AvahiQtPoll.h"

#include <QSysInfo>
#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

namespace services {

// The state behind one id, handed to avahi as callback userdata. Owned by the discovery's tables;
// the avahi objects in them are freed before the state is.
struct AvahiDiscovery::Publication
{
    AvahiDiscovery *owner = nullptr;
    Id id = 0;
    QString name; // asked for, then the name last registered or tried
    QByteArray type;
    QByteArray domain;
    quint16 port = 0;
    // False between withdraw() and republish(); registerPublication() does nothing meanwhile.
    bool wanted = true;
    // Null until the first registration and again once the client is dropped. withdraw() only
    // empties the group, so that republish() can fill it again.
    AvahiEntryGroup *group = nullptr;
};

// One search. It may exist without an avahi browser while the daemon is away; `added` and
// `removed` collect the changes for the next servicesChanged().
struct AvahiDiscovery::Browser
{
    AvahiDiscovery *owner = nullptr;
    Id id = 0;
    QByteArray type;
    QByteArray domain;
    AvahiServiceBrowser *browser = nullptr;
    QHash<QString, int> sightings; // service name: interfaces and protocols it was seen on
    QList<BonjourService> added;
    QList<BonjourService> removed;
    // Set by ALL_FOR_NOW. Until then changes pile up without a flush, which makes the first batch
    // a whole one.
    bool toldAll = false;
    // True while a flush timer is pending, so a burst of events shares one timer and one signal.
    bool flushQueued = false;
};

// One resolve under way, kept until its first answer or until the client is dropped.
struct AvahiDiscovery::Resolution
{
    AvahiDiscovery *owner = nullptr;
    Id id = 0;
    AvahiServiceResolver *resolver = nullptr;
};

namespace {

// The public types and domains may end in a dot; avahi is given them without it, as UTF-8:
// "_http._tcp." becomes "_http._tcp".
QByteArray avahiName(const QString &typeOrDomain)
{
    return BonjourService::withoutTrailingDot(typeOrDomain).toUtf8();
}

// Drops the entries called `name` and tells whether there were any, which lets browse() cancel a
// pending change by its opposite.
bool takeOut(QList<BonjourService> &list, const QString &name)
{
    return list.removeIf([&](const BonjourService &s) { return s.name == name; }) > 0;
}

} // namespace

// The C callbacks, a friend so they reach the private state.
struct AvahiCallbacks
{
    static void client(AvahiClient *client, AvahiClientState state, void *userdata)
    {
        auto *self = static_cast<AvahiDiscovery *>(userdata);
        // clientStateChanged() and isRunning() read m_client, so it has to be set before the first
        // state is handled.
        if (!self->m_client)
            self->m_client = client; // called from inside avahi_client_new
        self->clientStateChanged(int(state));
    }

    static void group(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata)
    {
        auto *p = static_cast<AvahiDiscovery::Publication *>(userdata);
        AvahiDiscovery *self = p->owner;
        // p->group is still null if a state comes while avahi_entry_group_new() runs, so only a
        // different, known group is turned away.
        if (p->group && p->group != group)
            return;
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            emit self->registered(p->id, p->name);
            break;
        case AVAHI_ENTRY_GROUP_COLLISION: {
            // Another device holds the name: take avahi's next one and try again.
            char *next = avahi_alternative_service_name(p->name.toUtf8().constData());
            p->name = QString::fromUtf8(next);
            avahi_free(next);
            // The reset empties the group; registerPublication() returns early on a group that
            // still has entries.
            avahi_entry_group_reset(group);
            self->registerPublication(*p);
            break;
        }
        case AVAHI_ENTRY_GROUP_FAILURE:
            emit self->publishFailed(p->id,
                QString::fromUtf8(avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group)))));
            break;
        default:
            break;
        }
    }

    static void browse(AvahiServiceBrowser *, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
        const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *userdata)
    {
        auto *b = static_cast<AvahiDiscovery::Browser *>(userdata);
        // Built only on demand, because avahi passes no name, type or domain with events such as
        // ALL_FOR_NOW. The dots put back what avahiName() takes off.
        const auto service = [&] {
            return BonjourService { QString::fromUtf8(name), QString::fromUtf8(type) + u'.',
                QString::fromUtf8(domain) + u'.', {}, 0, {} };
        };
        switch (event) {
        case AVAHI_BROWSER_NEW:
            // Only the first sighting counts as new. A service seen over IPv4 and IPv6 raises its
            // count to 2 but is added once. If its removal is still waiting in this batch, the two
            // cancel out and neither is told.
            if (b->sightings[QString::fromUtf8(name)]++ == 0 && !takeOut(b->removed, QString::fromUtf8(name)))
                b->added.append(service());
            break;
        case AVAHI_BROWSER_REMOVE: {
            auto it = b->sightings.find(QString::fromUtf8(name));
            // A removal for a name that was never counted is ignored.
            if (it == b->sightings.end())
                break;
            // With a count of 2 the first removal leaves 1 and tells nothing; the second reaches 0
            // and drops the service. If its addition has not been sent yet, that is taken back
            // instead.
            if (--*it == 0) {
                b->sightings.erase(it);
                if (!takeOut(b->added, QString::fromUtf8(name)))
                    b->removed.append(service());
            }
            break;
        }
        case AVAHI_BROWSER_ALL_FOR_NOW:
            b->toldAll = true;
            break;
        default: // cache exhausted (more may follow), failure (a failed search does nothing)
            return;
        }
        if (b->toldAll && !b->flushQueued) {
            b->flushQueued = true;
            AvahiDiscovery *self = b->owner;
            const AvahiDiscovery::Id id = b->id;
            // The timer carries the id, not the pointer, since stopBrowsing() may free the browser
            // before it fires. With `self` as context it does not fire once the discovery is gone.
            QTimer::singleShot(0, self, [self, id] {
                const auto found = self->m_browsers.find(id);
                if (found == self->m_browsers.end())
                    return;
                AvahiDiscovery::Browser &browser = **found;
                browser.flushQueued = false;
                // Both lists are emptied before the signal, and `browser` is not touched after it:
                // a slot may stop this very search.
                const QList<BonjourService> added = std::exchange(browser.added, {});
                const QList<BonjourService> removed = std::exchange(browser.removed, {});
                if (!added.isEmpty() || !removed.isEmpty())
                    emit self->servicesChanged(id, added, removed);
            });
        }
    }

    // Answers once: the first event, found or failed, ends the resolve and frees its resolver. A
    // service with several addresses is therefore reported with the one that came first.
    static void resolve(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
        const char *name, const char *type, const char *domain, const char *hostName,
        const AvahiAddress *address, uint16_t port, AvahiStringList *, AvahiLookupResultFlags, void *userdata)
    {
        auto *r = static_cast<AvahiDiscovery::Resolution *>(userdata);
        AvahiDiscovery *self = r->owner;
        // Copied because r is gone after the removal at the end.
        const AvahiDiscovery::Id id = r->id;
        if (event == AVAHI_RESOLVER_FOUND) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            avahi_address_snprint(text, sizeof(text), address);
            BonjourService s { QString::fromUtf8(name), QString::fromUtf8(type) + u'.',
                QString::fromUtf8(domain) + u'.', QString::fromUtf8(hostName), port,
                { QHostAddress(QString::fromLatin1(text)) } };
            emit self->resolved(id, s);
        } else {
            emit self->resolveFailed(id,
                QString::fromUtf8(
                    avahi_strerror(avahi_client_errno(avahi_service_resolver_get_client(resolver)))));
        }
        // Freed only after the signals, as the error text is read through the resolver's client.
        avahi_service_resolver_free(resolver);
        self->m_resolutions.remove(id); // frees r
    }
};

AvahiDiscovery::AvahiDiscovery(QObject *parent)
    : Discovery(parent)
    , m_poll(std::make_unique<AvahiQtPoll>())
{
    startClient();
}

AvahiDiscovery::~AvahiDiscovery()
{
    // The client goes here, in the body, while m_poll still exists: freeing it hands its watches
    // and timeouts back to the poll.
    dropClientObjects();
    if (m_client)
        avahi_client_free(m_client);
}

void AvahiDiscovery::startClient()
{
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one instead of failing.
    AvahiClient *client
        = avahi_client_new(m_poll->api(), AVAHI_CLIENT_NO_FAIL, AvahiCallbacks::client, this, &error);
    // The callback may have stored the client already. If creation failed without a callback,
    // m_client stays null and isRunning() is false.
    if (!m_client)
        m_client = client;
}

bool AvahiDiscovery::isRunning() const
{
    return m_client && avahi_client_get_state(m_client) == AVAHI_CLIENT_S_RUNNING;
}

// Frees every avahi object made with the client (groups, browsers, resolvers); the tables stay.
void AvahiDiscovery::dropClientObjects()
{
    // The pointers are nulled so that the next RUNNING state makes new groups and browsers for the
    // entries that stay.
    for (auto &p : m_publications) {
        if (p->group)
            avahi_entry_group_free(p->group);
        p->group = nullptr;
    }
    for (auto &b : m_browsers) {
        if (b->browser)
            avahi_service_browser_free(b->browser);
        b->browser = nullptr;
    }
    for (auto &r : m_resolutions) {
        if (r->resolver)
            avahi_service_resolver_free(r->resolver);
    }
    // Resolutions are not restarted with a new client, so their entries go too.
    m_resolutions.clear();
}

// Runs inside avahi's client callback. RUNNING may come more than once for the same client, so it
// only starts what is not up yet: browsers with a null pointer, and publications whose group is
// empty.
void AvahiDiscovery::clientStateChanged(int state)
{
    switch (AvahiClientState(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        for (auto &p : m_publications) {
            if (p->wanted)
                registerPublication(*p);
        }
        for (auto &b : m_browsers) {
            if (!b->browser)
                startBrowser(*b);
        }
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The host name changed or clashed: the daemon withdrew our services; they go up again
        // when it runs once more.
        for (auto &p : m_publications) {
            if (p->group)
                avahi_entry_group_reset(p->group);
        }
        break;
    case AVAHI_CLIENT_FAILURE:
        if (avahi_client_errno(m_client) == AVAHI_ERR_DISCONNECTED) {
            // The daemon went away: start over; what is wanted is published again once it is back.
            QTimer::singleShot(0, this, [this] {
                dropClientObjects();
                avahi_client_free(m_client);
                m_client = nullptr;
                startClient();
            });
        }
        break;
    default:
        break;
    }
}

// Puts the service in its group and commits it. It may be called at any time: it returns when the
// daemon is not running, the publication is withdrawn or the group is already filled. So the timer
// from publish() and a RUNNING state can both call it, and the second call changes nothing.
// Success is told later, by the group callback.
void AvahiDiscovery::registerPublication(Publication &p)
{
    if (!isRunning() || !p.wanted)
        return;
    if (p.name.isEmpty())
        p.name = defaultName();
    if (!p.group)
        p.group = avahi_entry_group_new(m_client, AvahiCallbacks::group, &p);
    if (!p.group) {
        emit publishFailed(p.id, QString::fromUtf8(avahi_strerror(avahi_client_errno(m_client))));
        return;
    }
    if (!avahi_entry_group_is_empty(p.group))
        return;
    // This handles a clash with a name on this host, which avahi reports at once; a clash on the
    // network comes through the group callback. Each round takes the next name, such as "Printer",
    // "Printer #2", "Printer #3", for at most 32 tries.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int rc = avahi_entry_group_add_service(p.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            AvahiPublishFlags(0), p.name.toUtf8().constData(), p.type.constData(), p.domain.constData(),
            nullptr, p.port, nullptr);
        if (rc == AVAHI_ERR_COLLISION) {
            char *next = avahi_alternative_service_name(p.name.toUtf8().constData());
            p.name = QString::fromUtf8(next);
            avahi_free(next);
            continue;
        }
        if (rc < 0 || avahi_entry_group_commit(p.group) < 0)
            emit publishFailed(p.id, QString::fromUtf8(avahi_strerror(avahi_client_errno(m_client))));
        return;
    }
}

Discovery::Id AvahiDiscovery::publish(
    const QString &name, const QString &type, const QString &domain, quint16 port)
{
    // On the heap behind a shared pointer, since avahi holds its address while the table may move
    // its own entries.
    auto p = std::make_shared<Publication>();
    p->owner = this;
    // One counter serves publications, searches and resolves, so an id is not shared between the
    // kinds.
    p->id = m_next++;
    p->name = name;
    p->type = avahiName(type);
    p->domain = avahiName(domain);
    p->port = port;
    m_publications.insert(p->id, p);
    // Later, as the double does: outcomes never arrive inside the call.
    QTimer::singleShot(0, this, [this, id = p->id] {
        if (auto found = m_publications.value(id))
            registerPublication(*found);
    });
    return p->id;
}

// Takes the service off the network but keeps the entry, so republish() finds it under the same id
// and with the last name tried. An unknown id is ignored.
void AvahiDiscovery::withdraw(Id publication)
{
    const auto p = m_publications.value(publication);
    if (!p)
        return;
    p->wanted = false;
    if (p->group)
        avahi_entry_group_reset(p->group);
}

void AvahiDiscovery::republish(Id publication)
{
    const auto p = m_publications.value(publication);
    // Nothing to do unless it was withdrawn before.
    if (!p || p->wanted)
        return;
    p->wanted = true;
    QTimer::singleShot(0, this, [this, publication] {
        if (auto found = m_publications.value(publication))
            registerPublication(*found);
    });
}

void AvahiDiscovery::startBrowser(Browser &b)
{
    // The browser stays null here and is started on the next RUNNING state.
    if (!isRunning())
        return;
    b.browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, b.type.constData(),
        b.domain.constData(), AvahiLookupFlags(0), AvahiCallbacks::browse, &b);
}

Discovery::Id AvahiDiscovery::browse(const QString &type, const QString &domain)
{
    auto b = std::make_shared<Browser>();
    b->owner = this;
    b->id = m_next++;
    b->type = avahiName(type);
    b->domain = avahiName(domain);
    m_browsers.insert(b->id, b);
    startBrowser(*b);
    return b->id;
}

void AvahiDiscovery::stopBrowsing(Id browser)
{
    // Out of the table first, so a queued flush finds nothing; `b` keeps the state alive until
    // avahi has let go of it.
    const auto b = m_browsers.take(browser);
    if (b && b->browser)
        avahi_service_browser_free(b->browser);
}

Discovery::Id AvahiDiscovery::resolve(const BonjourService &service)
{
    const Id id = m_next++;
    auto r = std::make_shared<Resolution>();
    r->owner = this;
    r->id = id;
    if (isRunning()) {
        r->resolver = avahi_service_resolver_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            service.name.toUtf8().constData(), avahiName(service.type).constData(),
            avahiName(service.domain).constData(), AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0),
            AvahiCallbacks::resolve, r.get());
    }
    // The failure is queued, so the caller has the id before resolveFailed() names it.
    if (!r->resolver) {
        const QString error = m_client ? QString::fromUtf8(avahi_strerror(avahi_client_errno(m_client)))
                                       : tr("No discovery daemon");
        QTimer::singleShot(0, this, [this, id, error] { emit resolveFailed(id, error); });
        return id;
    }
    m_resolutions.insert(id, r);
    return id;
}

// The host name as the daemon knows it, which can differ from the system's after a clash; without
// a running daemon, the system's.
QString AvahiDiscovery::defaultName() const
{
    if (isRunning()) {
        if (const char *host = avahi_client_get_host_name(m_client))
            return QString::fromUtf8(host);
    }
    return QSysInfo::machineHostName();
}

} // namespace services
