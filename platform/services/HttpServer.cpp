#include "platform/services/HttpServer.h"

#include "platform/services/HttpEngine.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace services {

struct HttpServer::Listener
{
    std::unique_ptr<HttpEngine> engine;
    std::thread thread;
    std::atomic<bool> done { false };
};

namespace {

// Whether `port` on `host` is taken: cpp-httplib reports a failed bind without its reason, so the
// reason is asked again with a plain socket of the same kind.
bool portTaken(const QString &host, int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1)
        return false;
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return false;
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    const bool taken
        = ::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 && errno == EADDRINUSE;
    ::close(sock);
    return taken;
}

} // namespace

HttpServer::HttpServer(HooksFactory factory)
    : m_factory(std::move(factory))
{
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::setPublication(Discovery *discovery, QString name)
{
    m_discovery = discovery;
    m_publishedName = std::move(name);
}

HttpServer::Error HttpServer::start(const Settings &settings)
{
    if (m_listener)
        return Error::None;
    auto listener = std::make_unique<Listener>();
    listener->engine = std::make_unique<HttpEngine>(
        settings.limits, HttpDocumentRoot(settings.documentRoot), m_factory, settings.workers);
    const std::string host = settings.host.toStdString();
    int port = settings.port;
    if (port == 0) {
        port = listener->engine->bind_to_any_port(host);
        if (port < 0)
            return Error::CannotListen;
    } else if (!listener->engine->bind_to_port(host, port)) {
        return portTaken(settings.host, port) ? Error::AddressInUse : Error::CannotListen;
    }
    Listener *l = listener.get();
    listener->thread = std::thread([l] {
        l->engine->listen_after_bind();
        l->done = true;
    });
    m_listener = std::move(listener);
    m_port = port;
    if (m_discovery)
        m_publication = m_discovery->publish(
            m_publishedName, QStringLiteral("_http._tcp."), QStringLiteral("local."), quint16(port));
    return Error::None;
}

void HttpServer::stop()
{
    if (!m_listener)
        return;
    if (m_discovery && m_publication >= 0)
        m_discovery->withdraw(m_publication);
    m_publication = -1;
    // cpp-httplib's stop() does nothing until its loop has begun; a stop right after start waits
    // for that moment (or for the loop to have ended on its own).
    while (!m_listener->engine->is_running() && !m_listener->done)
        std::this_thread::yield();
    // Connections first, so the pool's workers are free when the listener joins them.
    m_listener->engine->closeConnections();
    m_listener->engine->stop();
    m_listener->thread.join();
    m_listener.reset();
    m_port = 0;
}

bool HttpServer::isRunning() const
{
    return m_listener != nullptr;
}

} // namespace services
