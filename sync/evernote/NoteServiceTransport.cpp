/*
 * Opens a Thrift binary protocol over HTTP to a service address, using TLS except on loopback.
 * Each call makes its own socket and client, while the TLS factories are shared across the process
 * under a lock. A refused scheme or an exception during setup comes back as null with the reason
 * in `error`, if the caller gave one.
 */
#include "sync/evernote/NoteServiceTransport.h"

#include "sync/evernote/NoteServiceConfig.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>

#include <thrift/TOutput.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/THttpClient.h>
#include <thrift/transport/TSSLSocket.h>
#include <thrift/transport/TSocket.h>

#include <map>
#include <mutex>

Q_LOGGING_CATEGORY(lcThrift, "vellorance.noteservice.thrift")

namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TProtocol;
using apache::thrift::transport::DefaultClientAccessManager;
using apache::thrift::transport::THttpClient;
using apache::thrift::transport::TSocket;
using apache::thrift::transport::TSSLSocketFactory;
using apache::thrift::transport::TTransport;

// Used when the options name no bundle.
const char *const kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

void thriftLine(const char *line)
{
    qCWarning(lcThrift, "%s", line);
}

// One TLS context per trusted bundle for the process (making one loads the bundle).
std::shared_ptr<TSSLSocketFactory> factoryFor(const QString &caFile)
{
    static QMutex mutex;
    static std::map<QString, std::shared_ptr<TSSLSocketFactory>> factories;
    // Held while the bundle loads too, so two threads asking for the same one do not both create a
    // factory.
    QMutexLocker lock(&mutex);
    const QString bundle = caFile.isEmpty() ? QString::fromLatin1(kSystemBundle) : caFile;
    auto found = factories.find(bundle);
    if (found != factories.end())
        return found->second;
    auto factory = std::make_shared<TSSLSocketFactory>(apache::thrift::transport::SSLTLS);
    factory->authenticate(true);
    // Throws when the bundle can't be loaded. The factory is not in the map yet, so the next call
    // tries again.
    factory->loadTrustedCertificates(QFile::encodeName(bundle).constData());
    // Checks the host name against the peer's certificate, which the chain check alone does not
    // do.
    factory->access(std::make_shared<DefaultClientAccessManager>());
    factories.emplace(bundle, factory);
    return factory;
}

} // namespace

void NoteServiceTransport::routeThriftLog()
{
    static std::once_flag once;
    // The output function is global to Thrift, so setting it once covers later connections on all
    // threads.
    std::call_once(once, [] { apache::thrift::GlobalOutput.setOutputFunction(&thriftLine); });
}

std::shared_ptr<TProtocol> NoteServiceTransport::open(
    const QUrl &url, const NoteServiceTransportOptions &options, QString *error)
{
    routeThriftLog();
    const bool tls = url.scheme() == QLatin1String("https");
    if (!tls && !(url.scheme() == QLatin1String("http") && NoteServiceConfig::isLoopbackHost(url.host()))) {
        if (error)
            *error = QStringLiteral("refused: only https, or http to 127.0.0.1");
        return nullptr;
    }
    const std::string host = url.host().toStdString();
    const int port = url.port(tls ? 443 : 80);
    std::string path = url.path(QUrl::FullyEncoded).toStdString();
    if (path.empty())
        path = "/";
    try {
        std::shared_ptr<TSocket> socket;
        if (tls)
            socket = factoryFor(options.caFile)->createSocket(host, port);
        else
            socket = std::make_shared<TSocket>(host, port);
        // Set before open(), since the connection timeout applies while connecting.
        socket->setConnTimeout(options.timeoutMs);
        socket->setSendTimeout(options.timeoutMs);
        socket->setRecvTimeout(options.timeoutMs);
        auto http = std::make_shared<THttpClient>(std::static_pointer_cast<TTransport>(socket), host, path);
        http->open();
        // The limits bound what a reply may make the client allocate; the two flags demand the
        // versioned message header when reading and write it when sending.
        return std::make_shared<TBinaryProtocol>(http, kStringLimit, kContainerLimit, true, true);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}
