/*
 * Ties a TCP server to a discovery publication and keeps the accepted connections. start() listens
 * first, as the port must be known before it can be published; the discovery's signals then report
 * the name. The discovery is held by reference and used by the destructor, so it must outlive the
 * listener.
 */
#include "platform/services/BonjourListener.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace services {

BonjourListener::BonjourListener(
    Discovery &discovery, QString domain, QString type, QString name, quint16 port, QObject *parent)
    : QObject(parent)
    , m_discovery(discovery)
    , m_domain(std::move(domain))
    , m_type(std::move(type))
    , m_name(std::move(name))
    , m_port(port)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &BonjourListener::onIncoming);
    connect(&m_discovery, &Discovery::registered, this, [this](int publication, const QString &name) {
        // The discovery may serve others too; only signals with this listener's id count.
        if (publication != m_publication)
            return;
        m_registeredName = name;
        emit registeredNameChanged(name);
        // Later registrations, after a rename or republish(), tell only the name. stop() resets
        // the flag.
        if (!m_started) {
            m_started = true;
            emit started();
        }
    });
    connect(&m_discovery, &Discovery::publishFailed, this, [this](int publication, const QString &error) {
        if (publication == m_publication)
            emit stoppedWithError(error);
    });
}

BonjourListener::~BonjourListener()
{
    stop();
}

bool BonjourListener::start()
{
    if (m_server->isListening())
        return true;
    if (!m_server->listen(QHostAddress::Any, m_port)) {
        emit stoppedWithError(m_server->errorString());
        return false;
    }
    m_withdrawn = false;
    // The server's port, not m_port: with m_port 0 the system picks one, and that is what must be
    // published.
    m_publication = m_discovery.publish(m_name, m_type, m_domain, m_server->serverPort());
    return true;
}

void BonjourListener::stop()
{
    if (m_publication >= 0)
        m_discovery.withdraw(m_publication);
    m_publication = -1;
    m_started = false;
    m_server->close();
    // The list is emptied before the pairs are closed, so their signals find nothing in it and
    // connectionClosed() is not emitted.
    for (const QPointer<StreamPair> &pair : std::exchange(m_pairs, {})) {
        if (pair) {
            pair->close();
            pair->deleteLater();
        }
    }
}

quint16 BonjourListener::port() const
{
    // 0 while the server is not listening.
    return m_server->serverPort();
}

void BonjourListener::withdraw()
{
    if (m_publication < 0 || m_withdrawn)
        return;
    m_withdrawn = true;
    m_discovery.withdraw(m_publication);
}

void BonjourListener::republish()
{
    if (m_publication < 0 || !m_withdrawn)
        return;
    m_withdrawn = false;
    m_discovery.republish(m_publication);
}

void BonjourListener::closeConnection(StreamPair *pair)
{
    // A pair no longer kept is ignored. Removing it first also keeps connectionClosed() from being
    // emitted.
    if (!m_pairs.removeAll(pair))
        return;
    pair->close();
    pair->deleteLater();
}

void BonjourListener::onIncoming()
{
    // One signal can stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *pair = new StreamPair(socket, this);
        if (!m_acceptor || !m_acceptor(pair)) {
            pair->close();
            pair->deleteLater();
            continue;
        }
        m_pairs.append(pair);
        const auto closed = [this, pair] {
            // A pair may report both an error and its end; only the first finds it in the list.
            if (m_pairs.removeAll(pair))
                emit connectionClosed(pair);
        };
        connect(pair, &StreamPair::ended, this, closed);
        connect(pair, &StreamPair::errorOccurred, this, closed);
    }
}

} // namespace services
