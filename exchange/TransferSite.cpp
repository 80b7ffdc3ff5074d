/*
 * Runs the web server of the transfer site and owns the state its connections read. Each
 * connection gets the same Shared object, so an offer or account name set here on the main thread
 * is seen there under the mutex. Stopping is either immediate or deferred: a deferred stop sets
 * m_draining, and the idle callback finishes it once the count of open connections is zero. stop()
 * also deletes the offered package files.
 */
#include "exchange/TransferSite.h"

#include "exchange/MyHTTPConnection.h"
#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>

QString TransferSite::Shared::offeredPackage(const QString &shareId) const
{
    QMutexLocker lock(&mutex);
    return offered.value(shareId);
}

QString TransferSite::Shared::account() const
{
    QMutexLocker lock(&mutex);
    return accountName;
}

namespace {

std::shared_ptr<TransferSite::Shared> makeShared(const QTemporaryDir &folder)
{
    auto shared = std::make_shared<TransferSite::Shared>();
    shared->privateFolder = folder.path();
    shared->documentsFolder = fnd::StandardFolders::documentsFolder();
    return shared;
}

} // namespace

// m_shared takes its folder from m_folder, so m_folder must stay declared first.
TransferSite::TransferSite(services::Discovery *discovery)
    : m_folder(QDir::tempPath() + QStringLiteral("/vellorance-site-XXXXXX"))
    , m_shared(makeShared(m_folder))
    , m_server([shared = m_shared] { return std::make_unique<MyHTTPConnection>(shared); })
{
    m_server.setPublication(discovery);
    m_shared->idle = [this] {
        if (m_draining && m_shared->openConnections == 0)
            stop();
    };
}

TransferSite::~TransferSite()
{
    // Cleared before the server stops, so no connection ending now can call stop() on an object
    // being destroyed.
    m_shared->idle = nullptr;
    m_server.stop();
}

services::HttpServer::Error TransferSite::start(const Settings &settings)
{
    // A start during a drain cancels it: the running server stays and keeps its offers.
    m_draining = false;
    if (m_server.isRunning())
        return services::HttpServer::Error::None;
    if (!m_folder.isValid())
        return services::HttpServer::Error::CannotListen;
    services::HttpServer::Settings server;
    server.host = settings.host;
    server.port = settings.port;
    // Uploads may be whole books; every other body is refused by the connection's hooks.
    return m_server.start(server);
}

bool TransferSite::isRunning() const
{
    return m_server.isRunning();
}

void TransferSite::stop()
{
    m_draining = false;
    m_server.stop();
    forgetOffers();
}

bool TransferSite::stopAfterLastTransfer()
{
    if (!m_server.isRunning() || m_shared->openConnections == 0) {
        stop();
        return true;
    }
    m_draining = true;
    return false;
}

void TransferSite::offerPackage(const QString &shareId, const QString &path)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->offered.insert(shareId, path);
}

void TransferSite::setAccountName(const QString &name)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->accountName = name;
}

void TransferSite::forgetOffers()
{
    QHash<QString, QString> offered;
    {
        // Swapped out under the lock and deleted after it, so a connection asking for an offer
        // does not wait for the disk.
        QMutexLocker lock(&m_shared->mutex);
        offered.swap(m_shared->offered);
    }
    for (const QString &path : std::as_const(offered))
        QFile::remove(path);
}
