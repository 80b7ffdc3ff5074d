#pragma once
// One running instance per user: a start of the application either hands its files and URLs to
// the instance already running and ends, or becomes that instance and listens for later starts.
//
// The socket lies in a folder of this user only (mode 0700): "<XDG_RUNTIME_DIR>/vellorance", or the
// application's private temporary folder when there is no usable runtime folder. Both ends check
// the peer's user id as well, so no other user can send us items or receive ours.
//
// start() states:
//   - Delivered: a running instance took the message and acknowledged it within the timeout;
//     the caller should end (status 0).
//   - Listening: nobody answered (no socket, a stale socket file, or a peer that never
//     acknowledged); the stale socket was removed and this process now listens. Its own items and
//     every later start's items are queued until setHandler(), then handed over in order.
//   - Failed: no private folder or the socket cannot be bound; the caller runs alone without the
//     channel (errorString() says why).
// Deciding who becomes first runs under a lock file in the folder, so two starts at once never both
// listen, and concurrent second starts are served one after another.
//
// An incoming connection that sends more than one message, a malformed or oversized one
// (InstanceMessage's bounds), or nothing whole within kReceiveTimeoutMs is dropped unanswered.
// Thread contract: main thread; start() blocks for at most about the given timeout.
#include "platform/services/InstanceMessage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace services {

class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Delivered, Listening, Failed };
    using Handler = std::function<void(const QList<InstanceItem> &items)>;

    static constexpr int kAcknowledgeTimeoutMs = 1000;
    static constexpr int kReceiveTimeoutMs = 5000;

    // The folder of the socket (made private if missing), or "" when none can be had.
    static QString defaultFolder();

    explicit InstanceChannel(const QString &folder = defaultFolder(), QObject *parent = nullptr);
    ~InstanceChannel() override;

    // Own `items` of this start: sent to the running instance, or queued here when this process
    // becomes it (an empty list is not queued; from another start it is, and asks the instance to
    // come forward).
    Outcome start(const QList<InstanceItem> &items, int acknowledgeTimeoutMs = kAcknowledgeTimeoutMs);

    // Receives every list from now on; the queued ones are handed over at once, in order.
    void setHandler(Handler handler);

    QString socketPath() const { return m_socketPath; }
    QString errorString() const { return m_error; }

private:
    bool deliver(const QList<InstanceItem> &items, int timeoutMs);
    bool listen();
    void acceptConnections();
    void received(const QList<InstanceItem> &items);

    QString m_folder;
    QString m_socketPath;
    QString m_error;
    QLocalServer *m_server = nullptr;
    QList<QList<InstanceItem>> m_queue;
    Handler m_handler;
};

} // namespace services
