#pragma once
// The local web server: cpp-httplib listening on a TCP port, every request answered by the hooks
// of its connection (HttpConnectionHooks), files nobody routes served from a document root.
//
// start() binds at once, so a taken port is told to the caller (AddressInUse) rather than logged
// later; the listener then runs on a thread of its own and each connection on a worker of a pool
// of `workers` threads (one worker per connection for its whole life; more connections wait).
// stop() closes the listener and every connection, idle or busy, and returns once all have ended.
// Thread contract: start(), stop() and the accessors from one thread (the main thread in the
// application); the hooks run on the workers (see HttpConnectionHooks).
#include "platform/services/Discovery.h"
#include "platform/services/HttpConnectionHooks.h"
#include "platform/services/HttpLimits.h"

#include <QString>
#include <functional>
#include <memory>

namespace services {

class HttpEngine;

class HttpServer
{
public:
    using HooksFactory = std::function<std::unique_ptr<HttpConnectionHooks>()>;

    enum class Error { None, AddressInUse, CannotListen };

    struct Settings
    {
        QString host = QStringLiteral("0.0.0.0");
        int port = 8080; // 0: any free port
        QString documentRoot; // empty: no static files
        HttpLimits limits;
        int workers = 8;
    };

    explicit HttpServer(HooksFactory factory = {});
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // While running, the server is published as "_http._tcp." in "local." under `name` (empty: the
    // device's default name) through `discovery`, which must outlive it; null: not published.
    void setPublication(Discovery *discovery, QString name = {});

    Error start(const Settings &settings);
    void stop();

    bool isRunning() const;
    // The port listened on (the one chosen when 0 was asked), or 0 when not running.
    int port() const { return m_port; }

private:
    struct Listener;

    HooksFactory m_factory;
    std::unique_ptr<Listener> m_listener;
    int m_port = 0;
    Discovery *m_discovery = nullptr;
    QString m_publishedName;
    Discovery::Id m_publication = -1;
};

} // namespace services
