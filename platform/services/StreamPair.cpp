/*
 * Wraps one QTcpSocket and turns its signals into the pair's own. Both ways of construction go
 * through attach() and meet in onConnected(), which opens the two directions together. A socket
 * error leads through onSocketError() to finish(), which emits the final signal; close() shuts the
 * pair down without emitting one itself. m_open gates writing, and m_finished keeps a late connect
 * or error from acting on a pair that is done.
 */
#include "platform/services/StreamPair.h"

#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace services {

StreamPair::StreamPair(const QString &host, quint16 port, QObject *parent)
    : StreamPair(host, port, QHostAddress(), parent)
{
}

StreamPair::StreamPair(const QString &host, quint16 port, const QHostAddress &from, QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    attach();
    connect(m_socket, &QTcpSocket::connected, this, &StreamPair::onConnected);
    // A source address that cannot be bound makes the connection fail like any unreachable peer.
    if (!from.isNull() && !m_socket->bind(from)) {
        // Queued so that the creator can connect to errorOccurred() first; with `this` as context,
        // the call is dropped if the pair is destroyed before it runs.
        QMetaObject::invokeMethod(
            this, [this] { finish(true, m_socket->errorString()); }, Qt::QueuedConnection);
        return;
    }
    m_socket->connectToHost(host, port);
}

StreamPair::StreamPair(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
    m_socket->setParent(this);
    attach();
    QMetaObject::invokeMethod(this, &StreamPair::onConnected, Qt::QueuedConnection);
}

StreamPair::~StreamPair()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

void StreamPair::attach()
{
    connect(m_socket, &QTcpSocket::readyRead, this, &StreamPair::hasBytes);
    // room() is 0 unless the pair is open, so bytes drained before opening or after the end raise
    // no hasRoom().
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (room() > 0)
            emit hasRoom();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, &StreamPair::onSocketError);
}

void StreamPair::onConnected()
{
    // The state is tested because the queued call for an incoming socket may run after the peer
    // has already gone.
    if (m_open || m_finished || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Qt reads a reset as an orderly end; the kernel still knows which it was, as long as one
    // descriptor of the socket stays open after Qt closes its own.
    m_watch = ::dup(int(m_socket->socketDescriptor()));
    // Set before the signals, so a receiver that writes from within opened() already finds room.
    m_open = true;
    emit opened(Direction::Input);
    emit opened(Direction::Output);
    emit hasRoom();
}

void StreamPair::onSocketError()
{
    if (m_finished)
        return;
    // Any other error, such as a refused connection or a timeout, is reported with the socket's
    // own text.
    if (m_socket->error() != QAbstractSocket::RemoteHostClosedError) {
        finish(true, m_socket->errorString());
        return;
    }
    // Without the duplicate, or when the kernel query fails, the close counts as orderly.
    bool reset = false;
    if (m_watch >= 0) {
        tcp_info info {};
        socklen_t length = sizeof(info);
        // After the peer's FIN the socket waits in CLOSE_WAIT; after a reset it is CLOSE.
        reset = ::getsockopt(m_watch, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
            && info.tcpi_state == TCP_CLOSE;
    }
    finish(reset, reset ? tr("The connection was reset by the peer") : QString());
}

// `reset` selects errorOccurred() for every failure, not just a reset. State and descriptor are
// settled before the signal, so a receiver calling back sees a closed pair.
void StreamPair::finish(bool reset, const QString &message)
{
    m_finished = true;
    m_open = false;
    if (m_watch >= 0) {
        ::close(m_watch);
        m_watch = -1;
    }
    if (reset)
        emit errorOccurred(message);
    else
        emit ended();
}

// The direction is ignored because both open and close together.
bool StreamPair::isOpen(Direction) const
{
    return m_open;
}

// With 200000 bytes still queued, 262144 - 200000 leaves room for 62144; write() offered 100000
// then takes 62144.
qint64 StreamPair::room() const
{
    return m_open ? std::max<qint64>(0, kBufferLimit - m_socket->bytesToWrite()) : 0;
}

qint64 StreamPair::write(QByteArrayView bytes)
{
    const qint64 taken = std::min<qint64>(room(), bytes.size());
    if (taken <= 0)
        return 0;
    return m_socket->write(bytes.data(), taken);
}

qint64 StreamPair::bytesAvailable() const
{
    return m_socket->bytesAvailable();
}

// Not tied to m_open: bytes that Qt buffered before the peer closed can still be read after
// ended().
QByteArray StreamPair::read(qint64 most)
{
    return m_socket->read(most);
}

void StreamPair::close()
{
    // Set before disconnecting, so onSocketError() ignores errors the shutdown raises. Qt still
    // sends the bytes already queued.
    m_finished = true;
    m_open = false;
    if (m_watch >= 0) {
        ::close(m_watch);
        m_watch = -1;
    }
    m_socket->disconnectFromHost();
}

QHostAddress StreamPair::localAddress() const
{
    return m_socket->localAddress();
}

quint16 StreamPair::localPort() const
{
    return m_socket->localPort();
}

QHostAddress StreamPair::peerAddress() const
{
    return m_socket->peerAddress();
}

quint16 StreamPair::peerPort() const
{
    return m_socket->peerPort();
}

} // namespace services
