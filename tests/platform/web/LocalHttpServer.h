/*
 * Listens on loopback from construction and takes each connection down one path: bytes gather
 * until the blank line that ends the headers, the head becomes an HttpRequest, and the handler's
 * reply goes out byte for byte. All of it runs in the event loop, so a test has to keep that loop
 * turning while it waits. useTls must come before url() and before the first connection, because
 * both look at the key to choose between plain HTTP and TLS.
 */
#pragma once
// A loopback HTTP/1.1 server for the web view tests: one request per connection, answered by a
// handler the test gives, every request recorded. With a certificate and key it speaks TLS, for
// the certificate-error tests (a self-signed certificate no system trusts).
#include <QHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <vector>

namespace webtest {

struct HttpRequest
{
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
};

struct HttpReply
{
    QByteArray bytes; // status line, headers and body as sent
    bool holdOpen = false; // keep the connection after sending (a transfer that stalls)

    // Each extra header must bring its own "\r\n", since the text is joined straight onto the
    // Connection line. Content-Length counts bytes, not characters.
    static HttpReply ok(const QByteArray &type, const QByteArray &body, const QByteArray &extraHeaders = {})
    {
        return { "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body };
    }
    static HttpReply status(int code, const QByteArray &extraHeaders = {})
    {
        return { "HTTP/1.1 " + QByteArray::number(code) + " Status\r\nContent-Length: 0\r\n" + extraHeaders
            + "Connection: close\r\n\r\n" };
    }
};

class LocalHttpServer : public QTcpServer
{
public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    explicit LocalHttpServer(Handler handler)
        : m_handler(std::move(handler))
    {
        // No port is given, so the system picks a free one and servers do not collide;
        // serverPort() tells which.
        listen(QHostAddress::LocalHost);
    }
    void useTls(const QSslCertificate &certificate, const QSslKey &key)
    {
        m_certificate = certificate;
        m_key = key;
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(m_key.isNull() ? QStringLiteral("http") : QStringLiteral("https"))
                        .arg(serverPort())
                        .arg(path));
    }
    // Filled before the handler runs, so back() is the request being answered.
    std::vector<HttpRequest> requests;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket = nullptr;
        if (m_key.isNull()) {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        } else {
            auto *tls = new QSslSocket(this);
            tls->setSocketDescriptor(descriptor);
            // Certificate and key must be in place before the handshake starts.
            tls->setLocalCertificate(m_certificate);
            tls->setPrivateKey(m_key);
            // The client refusing our certificate ends the handshake; nothing to answer then.
            QObject::connect(tls, &QSslSocket::sslErrors, tls, [] {});
            tls->startServerEncryption();
            socket = tls;
        }
        auto *buffer = new QByteArray;
        // The buffer lives exactly as long as its socket, which the lambda below relies on.
        QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // A head may arrive in pieces; wait for the rest.
            if (end < 0)
                return;
            HttpRequest request;
            // Splitting at '\n' leaves a '\r' on the lines, which trimmed() removes.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // value() gives an empty part for a malformed request line instead of reading out of
            // range.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(
                        lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            buffer->clear();
            requests.push_back(request);
            const HttpReply reply = m_handler(request);
            socket->write(reply.bytes);
            // Closing waits until the written bytes have gone out.
            if (!reply.holdOpen)
                socket->disconnectFromHost();
        });
    }

private:
    Handler m_handler;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace webtest
