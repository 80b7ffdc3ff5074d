#pragma once
// A TCP listener published through discovery: it listens on a port (0: any), publishes itself as
// `type` in `domain` under `name` (empty: the device's default name), and hands every incoming
// connection out as a StreamPair to its acceptor, which keeps it (true) or refuses it (false: the
// pair is closed at once).
//
// The publication can be withdrawn while connections go on (so other devices stop seeing this
// one) and put back. started() tells the first registration; registeredNameChanged() every name
// the network gave it, the first included (a clash renames it).
// Thread contract: the thread that made it (the main thread in the application).
#include "platform/services/Discovery.h"
#include "platform/services/StreamPair.h"

#include <QList>
#include <QPointer>
#include <functional>

class QTcpServer;

namespace services {

class BonjourListener : public QObject
{
    Q_OBJECT
public:
    using Acceptor = std::function<bool(StreamPair *pair)>;

    BonjourListener(Discovery &discovery, QString domain, QString type, QString name, quint16 port,
        QObject *parent = nullptr);
    ~BonjourListener() override;

    void setAcceptor(Acceptor acceptor) { m_acceptor = std::move(acceptor); }
    // Listens and publishes; false (with stoppedWithError) when the port cannot be listened on.
    bool start();
    // Withdraws the publication, stops listening and closes every kept connection.
    void stop();

    QString registeredName() const { return m_registeredName; }
    quint16 port() const;
    void withdraw();
    bool isWithdrawn() const { return m_withdrawn; }
    void republish();
    // Closes a pair the acceptor kept.
    void closeConnection(StreamPair *pair);

signals:
    void started();
    void registeredNameChanged(const QString &name);
    void stoppedWithError(const QString &error);
    void connectionClosed(services::StreamPair *pair);

private:
    void onIncoming();

    Discovery &m_discovery;
    QString m_domain;
    QString m_type;
    QString m_name;
    quint16 m_port;
    QTcpServer *m_server;
    Acceptor m_acceptor;
    Discovery::Id m_publication = -1;
    QString m_registeredName;
    bool m_withdrawn = false;
    bool m_started = false;
    QList<QPointer<StreamPair>> m_pairs;
};

} // namespace services
