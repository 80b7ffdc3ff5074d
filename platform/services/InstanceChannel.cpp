#include "platform/services/InstanceChannel.h"

#include "platform/foundation/StandardFolders.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtDebug>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace services {

namespace {

const char kSocketName[] = "/instance";
const char kLockName[] = "/instance.lock";
// How long a start waits for another start that is deciding who listens.
constexpr int kLockWaitMs = 10000;

// The user id at the other end of a connected local socket; -1 when it cannot be read.
long long peerUid(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.uid;
}

bool isOwnUser(const QLocalSocket &socket)
{
    return peerUid(socket.socketDescriptor()) == (long long)::geteuid();
}

} // namespace

QString InstanceChannel::defaultFolder()
{
    // The runtime folder is this user's by the XDG contract; it is checked anyway, since the
    // variable comes from the environment and a folder we do not own could be watched by others.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st;
        const QByteArray native = QFile::encodeName(runtime);
        if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
            const QString folder
                = fnd::StandardFolders::privateFolder(runtime + QStringLiteral("/vellorance"));
            if (!folder.isEmpty())
                return folder;
        }
    }
    return fnd::StandardFolders::temporaryFolder();
}

InstanceChannel::InstanceChannel(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    if (!m_folder.isEmpty())
        m_socketPath = m_folder + QLatin1String(kSocketName);
}

InstanceChannel::~InstanceChannel() = default;

InstanceChannel::Outcome InstanceChannel::start(const QList<InstanceItem> &items, int acknowledgeTimeoutMs)
{
    if (m_server)
        return Outcome::Listening;
    // The folder is checked again: it may have been given by the caller or changed since.
    if (m_folder.isEmpty() || fnd::StandardFolders::privateFolder(m_folder).isEmpty()) {
        m_error = QStringLiteral("no private folder for the instance socket");
        return Outcome::Failed;
    }
    QLockFile lock(m_folder + QLatin1String(kLockName));
    if (!lock.tryLock(kLockWaitMs)) {
        m_error = QStringLiteral("cannot take the instance lock %1").arg(m_folder + QLatin1String(kLockName));
        return Outcome::Failed;
    }
    if (deliver(items, acknowledgeTimeoutMs))
        return Outcome::Delivered;
    if (!listen())
        return Outcome::Failed;
    if (!items.isEmpty())
        m_queue.append(items);
    return Outcome::Listening;
}

// Blocking send on a socket of our own: no event loop runs yet in a starting process.
bool InstanceChannel::deliver(const QList<InstanceItem> &items, int timeoutMs)
{
    if (!QFile::exists(m_socketPath))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    if (!isOwnUser(socket)) {
        qWarning("InstanceChannel: %s is served by another user; not sending", qPrintable(m_socketPath));
        return false;
    }
    socket.write(InstanceMessage::encode(items));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == InstanceMessage::kAcknowledgement;
}

bool InstanceChannel::listen()
{
    // Whatever is there answered nothing: a socket left by an instance that crashed or hangs.
    QLocalServer::removeServer(m_socketPath);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        m_error = QStringLiteral("cannot listen on %1: %2").arg(m_socketPath, server->errorString());
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
    return true;
}

void InstanceChannel::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isOwnUser(*socket)) {
            qWarning("InstanceChannel: refused a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto decoder = std::make_shared<InstanceMessage>();
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            qWarning("InstanceChannel: a start sent nothing whole in time; dropped");
            socket->abort();
        });
        timeout->start(kReceiveTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, decoder, timeout] {
            if (decoder->state() != InstanceMessage::State::Incomplete) {
                socket->readAll(); // one message per connection; anything after it is ignored
                return;
            }
            switch (decoder->feed(socket->readAll())) {
            case InstanceMessage::State::Incomplete:
                return;
            case InstanceMessage::State::Invalid:
                qWarning("InstanceChannel: a malformed message was dropped");
                socket->abort();
                return;
            case InstanceMessage::State::Complete:
                timeout->stop();
                // Acknowledged before handing on: the sender's wait is bounded, our handler's
                // work is not.
                socket->putChar(InstanceMessage::kAcknowledgement);
                socket->flush();
                socket->disconnectFromServer();
                received(decoder->items());
                return;
            }
        });
    }
}

void InstanceChannel::received(const QList<InstanceItem> &items)
{
    if (m_handler)
        m_handler(items);
    else
        m_queue.append(items);
}

void InstanceChannel::setHandler(Handler handler)
{
    m_handler = std::move(handler);
    if (!m_handler)
        return;
    const QList<QList<InstanceItem>> queued = std::exchange(m_queue, {});
    for (const QList<InstanceItem> &items : queued)
        m_handler(items);
}

} // namespace services
