#pragma once
// A DICT server (RFC 2229) on loopback for tests of the dictionary look-up: it greets with
// `banner`, answers every DEFINE with `answer` (sent as given, CR LF and dot-stuffing included),
// says goodbye to QUIT, and records each command line it read. It runs on the thread that made it:
// the client under test runs elsewhere while this thread's event loop turns.
#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace vltest {

class FakeDictServer
{
public:
    FakeDictServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->write(banner);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    int port() const { return m_server.serverPort(); }

    // A port on which nothing listens (taken from the system, then given back).
    static int closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        probe.close();
        return port;
    }

    QByteArray banner = "220 fake.dict dictd 1.13 <auth.mime> <1.2@fake>\r\n";
    QByteArray answer;
    // Close the connection instead of answering DEFINE (after sending `answer`).
    bool closeAfterAnswer = false;
    QByteArrayList commands;
    int connections = 0;

private:
    void serve(QTcpSocket *socket)
    {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine();
            commands.append(line);
            if (line.startsWith("DEFINE")) {
                socket->write(answer);
                if (closeAfterAnswer) {
                    socket->disconnectFromHost();
                    return;
                }
            } else if (line.startsWith("QUIT")) {
                socket->write("221 bye\r\n");
                socket->disconnectFromHost();
                return;
            } else {
                socket->write("500 unknown command\r\n");
            }
        }
    }

    QTcpServer m_server;
};

} // namespace vltest
