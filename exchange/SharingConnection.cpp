/*
 * Runs the connection to one peer device from finding it to closing it. A peer comes either from
 * the finder, through connectToService() and onResolved(), or from the listener, through accept();
 * both ways meet in openStreams(). Once both directions are open, onOpened() starts the transfer
 * site and the delayed hello, and onBytes() turns incoming bytes into frames for the notification
 * center or the host. Errors and stream ends lead to setupForNewGame(), which tears down and looks
 * again. m_pair, m_resolution and m_streamOpenCount together tell which stage the connection is
 * in.
 */
#include "exchange/SharingConnection.h"

#include "exchange/SharingConnectionHost.h"
#include "exchange/SharingNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSharing, "vellorance.exchange.sharing", QtInfoMsg)

namespace {

// An IPv4 peer of a dual-stack socket shows as "::ffff:a.b.c.d"; peers and URLs want "a.b.c.d".
QHostAddress plainAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

} // namespace

const QString SharingConnection::kDomain = QStringLiteral("local.");
const QString SharingConnection::kServiceType = QStringLiteral("_dezizidar._tcp.");

SharingConnection::SharingConnection(
    services::Discovery &discovery, SharingConnectionHost &host, Options options, QObject *parent)
    : QObject(parent)
    , m_discovery(discovery)
    , m_host(host)
    , m_options(std::move(options))
    , m_site(&discovery)
{
    connect(&m_discovery, &services::Discovery::resolved, this, &SharingConnection::onResolved);
    connect(&m_discovery, &services::Discovery::resolveFailed, this,
        [this](int resolution, const QString &error) {
            // The discovery reports by resolution id, so an answer to a request other than the
            // current one is ignored; -1 stands for no request.
            if (resolution != m_resolution)
                return;
            m_resolution = -1;
            qCInfo(lcSharing) << "The peer could not be resolved:" << error;
            setupForNewGame();
        });
}

SharingConnection::~SharingConnection()
{
    // Delayed calls and stream signals run lambdas that use this object's members. An outgoing
    // pair is a child object and is deleted only after the members are gone, so its signals are
    // cut here.
    fnd::DelayedCalls::cancelAll(this);
    m_picker.reset();
    if (m_pair)
        m_pair->disconnect(this);
}

void SharingConnection::start()
{
    m_reader.clear();
    m_listener
        = std::make_unique<services::BonjourListener>(m_discovery, kDomain, kServiceType, QString(), 0);
    // The acceptor and the name handler are set before the listener starts, so that neither an
    // early peer nor an early name is missed.
    m_listener->setAcceptor([this](services::StreamPair *pair) { return accept(pair); });
    connect(m_listener.get(), &services::BonjourListener::registeredNameChanged, this,
        [this](const QString &name) {
            m_myBonjourName = name;
            // The finder is started again with the new name, because startPicker() hands it this
            // device's own service.
            if (m_picker)
                startPicker();
        });
    m_listener->start();
    setupForNewGame();
}

void SharingConnection::setupForNewGame()
{
    // Has to come before the site is stopped, since it asks whether the site is running. A site
    // that is already draining posts no second close notice.
    if (m_site.isRunning() && !m_site.isDraining())
        fnd::NotificationCenter::defaultCenter().post(
            notif::kBonjourConnectionClose, static_cast<QObject *>(this));
    stopWebServer();
    closeStreams();
    // Republished only after the old streams are closed: accept() would refuse a new peer while
    // m_pair is still set.
    if (m_listener && m_listener->isWithdrawn())
        m_listener->republish();
    presentPicker();
}

void SharingConnection::presentPicker()
{
    // A finder that already exists is kept and only its connection attempt is cancelled.
    if (m_picker) {
        m_picker->cancelConnect();
        return;
    }
    m_picker = std::make_unique<BonjourPicker>(m_discovery, kServiceType);
    m_picker->setConnector([this](const services::BonjourService &service) { connectToService(service); });
    // Without a registered name the start is left to the registeredNameChanged handler, which
    // calls startPicker() once the name is known.
    if (m_listener && !m_listener->registeredName().isEmpty())
        startPicker();
}

void SharingConnection::startPicker()
{
    if (!m_picker || !m_listener)
        return;
    services::BonjourService own;
    own.name = m_listener->registeredName();
    own.type = kServiceType;
    own.domain = kDomain;
    m_picker->setLocalService(own);
    m_picker->start();
}

void SharingConnection::dismissPicker()
{
    m_picker.reset();
}

void SharingConnection::connectToService(const services::BonjourService &service)
{
    if (m_pair)
        return;
    m_resolution = m_discovery.resolve(service);
}

void SharingConnection::onResolved(int resolution, const services::BonjourService &service)
{
    if (resolution != m_resolution)
        return;
    m_resolution = -1;
    QString host = service.hostName;
    // The first IPv4 address wins; without one the host name is used.
    for (const QHostAddress &address : service.addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            host = address.toString();
            break;
        }
    }
    // An answer without a host or with port 0 cannot be used and leads back to looking. If a pair
    // exists by now, the answer is dropped and that pair is left alone.
    if (m_pair || host.isEmpty() || service.port == 0) {
        if (!m_pair)
            setupForNewGame();
        return;
    }
    // Tells closeStreams() who disposes of the pair: this object made the outgoing one, the
    // listener supplied an incoming one.
    m_pairIsOutgoing = true;
    openStreams(new services::StreamPair(host, service.port, m_options.address, this));
}

bool SharingConnection::accept(services::StreamPair *pair)
{
    // One peer at a time, also while our own connection is still opening.
    if (m_pair || m_resolution >= 0)
        return false;
    m_listener->withdraw();
    m_pairIsOutgoing = false;
    openStreams(pair);
    fnd::DelayedCalls::perform(
        this, "delayWebSiteClick", {}, kWebSiteClickDelayMs, [this] { m_host.delayWebSiteClick(); });
    return true;
}

void SharingConnection::openStreams(services::StreamPair *pair)
{
    m_pair = pair;
    // Counts the opened signals of the new pair. Two of them, one for each direction, make
    // bonjourConnected() true.
    m_streamOpenCount = 0;
    connect(pair, &services::StreamPair::opened, this, [this] { onOpened(); });
    connect(pair, &services::StreamPair::hasBytes, this, [this] { onBytes(); });
    connect(pair, &services::StreamPair::errorOccurred, this, [this](const QString &message) {
        qCInfo(lcSharing) << "The sharing stream failed:" << message;
        setupForNewGame();
    });
    connect(pair, &services::StreamPair::ended, this, [this] { setupForNewGame(); });
}

void SharingConnection::closeStreams()
{
    if (m_pair) {
        services::StreamPair *pair = m_pair;
        // The member is cleared and the signals are cut before close(), so an end reported while
        // closing cannot run setupForNewGame() again, and receivers of streamsEnded() already see
        // no pair.
        m_pair = nullptr;
        pair->disconnect(this);
        pair->close();
        // This may run inside one of the pair's own signals, so the outgoing pair is deleted later
        // rather than at once.
        if (m_pairIsOutgoing)
            pair->deleteLater();
        else if (m_listener)
            m_listener->closeConnection(pair);
        m_streamOpenCount = 0;
        emit streamsEnded();
    }
    m_streamOpenCount = 0;
    // A hello still waiting out its delay must not go to the next peer.
    fnd::DelayedCalls::cancel(this, "send", {});
}

void SharingConnection::onOpened()
{
    ++m_streamOpenCount;
    if (m_streamOpenCount != 2)
        return;
    dismissPicker();
    startWebServer();
    fnd::DelayedCalls::perform(this, "send", {}, kHelloDelayMs, [this] {
        if (m_pair)
            send(SharingFrames::hello(plainAddress(m_pair->localAddress()).toString(), m_myBonjourName));
    });
}

void SharingConnection::onBytes()
{
    // Reads until nothing is left: with 250000 bytes waiting, full reads take 102400, 102400 and
    // 45200. The pair is tested on each round because handling a frame may have closed it.
    while (m_pair) {
        const QByteArray bytes = m_pair->read(kReadBytes);
        if (bytes.isEmpty())
            return;
        qCDebug(lcSharing, "bytesRead:%d", int(bytes.size()));
        const QList<SharingFrameReader::Frame> frames = m_reader.feed(bytes);
        if (m_reader.isBroken()) {
            qCWarning(lcSharing) << "A sharing frame passed" << SharingFrameReader::kMaxPending << "bytes";
            // A broken reader ignores further bytes until it is cleared, so this is needed before
            // the next peer can be heard.
            m_reader.clear();
            setupForNewGame();
            return;
        }
        for (const SharingFrameReader::Frame &frame : frames) {
            if (frame.kind == SharingFrameReader::Frame::Kind::Hello) {
                // A hello that does not parse is skipped: the stored name and version stay, and no
                // open notice is posted.
                const std::optional<SharingFrames::Hello> hello = SharingFrames::parseHello(frame.body);
                if (!hello)
                    continue;
                m_friendBonjourName = hello->name;
                m_bonjourVersion = hello->version;
                fnd::NotificationCenter::defaultCenter().post(notif::kBonjourConnectionOpen,
                    static_cast<QObject *>(this), { { QStringLiteral("IP"), peerAddress().toString() } });
            } else {
                const QString body = frame.body;
                // This call is given no owner that could cancel it, so the guard keeps it from
                // using a connection destroyed within the 200 ms.
                fnd::DelayedCalls::after(
                    kMessageDelayMs, [this, guard = QPointer<SharingConnection>(this), body] {
                        if (guard)
                            m_host.processShareNotebook(body);
                    });
            }
        }
    }
}

void SharingConnection::send(const QByteArray &frame)
{
    if (!m_pair || !bonjourConnected() || m_pair->room() <= 0)
        return;
    // After a partial write the peer would take the next frame as the rest of this one, so the
    // connection is given up.
    if (m_pair->write(frame) < frame.size()) {
        qCWarning(lcSharing) << "A sharing frame was cut short";
        setupForNewGame();
    }
}

void SharingConnection::sendUserMsg(const QString &name, const QVariantMap &info)
{
    if (!bonjourConnected())
        return;
    QVariantMap message = info;
    // Inserted after the copy, so `name` replaces a "message" key that `info` may carry.
    message.insert(QStringLiteral("message"), name);
    send(SharingFrames::message(
        QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact)));
}

void SharingConnection::startWebServer()
{
    // An accepted peer has withdrawn the listener already; for an outgoing connection it happens
    // here.
    if (m_listener)
        m_listener->withdraw();
    m_siteMade = true;
    const TransferSite::Settings settings { m_options.address.isNull() ? QStringLiteral("0.0.0.0")
                                                                       : m_options.address.toString(),
        m_options.sitePort };
    // A failed start is only logged; the streams stay open and messages still flow.
    if (m_site.start(settings) != services::HttpServer::Error::None)
        qCWarning(lcSharing) << "Error starting HTTP Server on port" << settings.port;
}

void SharingConnection::stopWebServer()
{
    m_site.stopAfterLastTransfer();
}

void SharingConnection::didEnterBackground()
{
    // Comes first because setupForNewGame() republishes the listener and may start the finder; the
    // stops below then apply to both.
    if (m_pair)
        setupForNewGame();
    if (m_listener)
        m_listener->stop();
    if (m_picker)
        m_picker->stop();
}

void SharingConnection::willEnterForeground()
{
    if (!m_listener)
        return;
    m_listener->start();
    // With no name yet, the registeredNameChanged handler starts the finder later.
    if (!m_listener->registeredName().isEmpty())
        startPicker();
}

QHostAddress SharingConnection::peerAddress() const
{
    return m_pair && bonjourConnected() ? plainAddress(m_pair->peerAddress()) : QHostAddress();
}
