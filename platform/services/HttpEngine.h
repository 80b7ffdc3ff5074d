#pragma once
// cpp-httplib's server with this application's connection handling: every request goes to the
// connection's HttpConnectionHooks, bodies stream through cpp-httplib's content reader (and its
// multipart form parser) into the hooks, and each connection runs on an HttpStream that holds the
// peer to HttpLimits.
//
// Connections: cpp-httplib's listener hands each accepted socket to its thread pool; the worker
// serves every request of that connection (keep-alive) with one hooks object, then closes it.
// A connection closes after a refused or unread body, any 400, a timeout, a passed bound, the
// request limit, or when the peer asks; closeConnections() (stop) ends all of them at once.
// Thread contract: the setters before listening; serveConnection() on any one thread per stream;
// closeConnections() from any thread.
#include "platform/services/HttpConnectionHooks.h"
#include "platform/services/HttpDocumentRoot.h"
#include "platform/services/HttpLimits.h"

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace services {

class HttpSocketStream;
class HttpStream;

class HttpEngine : public httplib::Server
{
public:
    using HooksFactory = std::function<std::unique_ptr<HttpConnectionHooks>()>;

    HttpEngine(const HttpLimits &limits, HttpDocumentRoot root, HooksFactory factory, int workers);

    // Serves every request the stream carries until it ends, breaks or the server stops.
    void serveConnection(HttpStream &stream);
    // Ends every connection being served and refuses further requests.
    void closeConnections();

private:
    struct Connection;

    bool process_and_close_socket(socket_t sock) override;

    int admit(Connection &c, const httplib::Request &req, httplib::Response &res);
    void takeBody(Connection &c, const httplib::Request &req, httplib::Response &res,
        const httplib::ContentReader &reader);
    void answer(Connection &c, httplib::Response &res);
    void apply(const HttpResponse &response, httplib::Response &res);

    HttpLimits m_limits;
    HttpDocumentRoot m_root;
    HooksFactory m_factory;
    std::atomic<bool> m_closing { false };
    std::mutex m_mutex;
    std::set<HttpSocketStream *> m_streams; // guarded by m_mutex
};

} // namespace services
