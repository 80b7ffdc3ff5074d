#pragma once
// The two byte streams of one TCP connection to a peer, told apart the way the sharing code
// counts them: each direction reports that it opened, then the pair reports bytes to read, room
// to write, an error, or the end.
//
// Writing never blocks: write() takes at most room() bytes (what the output buffer may still hold
// before it reaches kBufferLimit) and returns how many it took; hasRoom() follows once the peer
// has taken some. The end of the peer's stream (it closed) is ended(); a connection reset, refused
// or timed out is errorOccurred(). Either is final; the pair is then closed.
// Thread contract: the thread that made it (the main thread in the application).
#include <QHostAddress>
#include <QObject>

class QTcpSocket;

namespace services {

class StreamPair : public QObject
{
    Q_OBJECT
public:
    enum class Direction { Input, Output };
    static constexpr qint64 kBufferLimit = 256 * 1024;

    // An outgoing pair: connects to `host` (a name or an address) on `port`.
    StreamPair(const QString &host, quint16 port, QObject *parent = nullptr);
    // The same from the local address `from` (null: any), so the peer sees that address.
    StreamPair(const QString &host, quint16 port, const QHostAddress &from, QObject *parent = nullptr);
    // An incoming pair over `socket`, already connected; takes it over. Its two directions report
    // open on the next turn of the event loop, once the receiver had a chance to connect.
    explicit StreamPair(QTcpSocket *socket, QObject *parent = nullptr);
    ~StreamPair() override;

    bool isOpen(Direction direction) const;
    qint64 room() const;
    qint64 write(QByteArrayView bytes);
    qint64 bytesAvailable() const;
    QByteArray read(qint64 most);
    void close();

    QHostAddress localAddress() const;
    quint16 localPort() const;
    QHostAddress peerAddress() const;
    quint16 peerPort() const;

signals:
    void opened(services::StreamPair::Direction direction);
    void hasBytes();
    void hasRoom();
    void errorOccurred(const QString &message);
    void ended();

private:
    void attach();
    void onConnected();
    void onSocketError();
    void finish(bool reset, const QString &message);

    QTcpSocket *m_socket;
    int m_watch = -1; // a duplicate of the socket's descriptor: tells a reset from an orderly end
    bool m_open = false;
    bool m_finished = false;
};

} // namespace services
