/*
 * Runs HTTP connections through cpp-httplib while leaving the decisions to the connection's hooks.
 * serveConnection loops over one stream's requests: cpp-httplib parses the head, a setup callback
 * copies it into the connection state, and admit settles a status before any of the body is read.
 * A request without a body is answered in the pre-routing handler; one with a body goes through a
 * content reader into takeBody and from there to answer. The handlers find their connection
 * through a thread-local pointer, so they depend on running inside serveConnection.
 */
#include "platform/services/HttpEngine.h"

#include "platform/services/HttpSocketStream.h"
#include "platform/services/MultipartParser.h"

#include <QFile>

#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace services {

// The state of the connection whose request this thread is serving. cpp-httplib calls its handlers
// on the thread that runs process_request, so a thread-local reaches it from every handler.
struct HttpEngine::Connection
{
    HttpStream &stream;
    HttpConnectionHooks &hooks;
    HttpRequest request;
    std::optional<int> admission; // 0: go on; else the status the request was refused with
    // Set by admit from the request's headers; it decides whether pre-routing answers at once or
    // leaves the request to takeBody.
    bool hasBody = false;
    // Read twice: by the post-routing handler to announce the close, and by serveConnection to
    // leave its loop.
    bool closeAfter = false;
    QByteArray boundary; // of a multipart form body; empty for any other
};

namespace {

// A void pointer because Connection is a private member of HttpEngine and cannot be named at this
// scope. serveConnection sets it, and the handlers cast it back.
thread_local void *t_connection = nullptr;

constexpr qint64 kFilePieceBytes = 64 * 1024;

HttpRequest makeRequest(const httplib::Request &req)
{
    HttpRequest r;
    r.method = QString::fromStdString(req.method);
    r.path = QString::fromUtf8(req.path.data(), qsizetype(req.path.size()));
    r.target = QByteArray::fromStdString(req.target);
    for (const auto &[name, value] : req.headers)
        r.headers.append({ QByteArray::fromStdString(name), QByteArray::fromStdString(value) });
    r.remoteAddress = QString::fromStdString(req.remote_addr);
    r.remotePort = req.remote_port;
    r.localAddress = QString::fromStdString(req.local_addr);
    r.localPort = req.local_port;
    return r;
}

const char *reason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    default:
        return "Error";
    }
}

// Hands a form's parts to the connection's hooks.
class HooksSink : public MultipartParser::Sink
{
public:
    explicit HooksSink(HttpConnectionHooks &hooks)
        : m_hooks(hooks)
    {
    }
    void partBegan(const HttpUploadPart &part) override { m_hooks.partBegan(part); }
    // Form data reaches the same hook as a plain body; only the surrounding partBegan and
    // partEnded calls tell them apart.
    void partData(QByteArrayView bytes) override { m_hooks.bodyPiece(bytes); }
    void partEnded() override { m_hooks.partEnded(); }

private:
    HttpConnectionHooks &m_hooks;
};

void setStatus(httplib::Response &res, int status)
{
    res.status = status;
    res.set_content(std::string(reason(status)) + "\n", "text/plain");
}

// Only SO_REUSEADDR: cpp-httplib's default also sets SO_REUSEPORT, with which a second server on
// the same port binds without error and the kernel splits the connections between the two.
void socketOptions(socket_t sock)
{
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

} // namespace

HttpEngine::HttpEngine(const HttpLimits &limits, HttpDocumentRoot root, HooksFactory factory, int workers)
    : m_limits(limits)
    , m_root(std::move(root))
    , m_factory(std::move(factory))
{
    // A worker stays with one connection until it ends, so this count also bounds how many
    // connections are served at once. Zero or less becomes one.
    new_task_queue = [workers] { return new httplib::ThreadPool(size_t(std::max(1, workers))); };
    set_socket_options(socketOptions);
    set_keep_alive_max_count(size_t(std::max(1, limits.keepAliveMaxRequests)));
    // cpp-httplib takes whole seconds: 5000 ms becomes 5, while anything under 1000 ms is raised
    // to 1.
    set_keep_alive_timeout(std::max(1, limits.keepAliveTimeoutMs / 1000));

    // Runs only when the peer sent Expect: 100-continue and is waiting for leave to send its body.
    // A refusal here spares it the upload.
    set_expect_100_continue_handler([this](const httplib::Request &req, httplib::Response &res) {
        const int status = admit(*static_cast<Connection *>(t_connection), req, res);
        return status == 0 ? 100 : status;
    });
    set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        auto &c = *static_cast<Connection *>(t_connection);
        // After an Expect request this returns the status already settled, without asking the
        // hooks again.
        if (admit(c, req, res) != 0)
            return HandlerResponse::Handled;
        if (c.hasBody)
            return HandlerResponse::Unhandled; // to the content reader handlers below
        answer(c, res);
        return HandlerResponse::Handled;
    });
    const auto withBody
        = [this](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
              takeBody(*static_cast<Connection *>(t_connection), req, res, reader);
          };
    // These are the methods admit accepts a body for; the two lists must stay in step, or an
    // admitted body would have no handler to read it.
    Post(".*", withBody);
    Put(".*", withBody);
    Patch(".*", withBody);
    Delete(".*", withBody);
    set_post_routing_handler([](const httplib::Request &, httplib::Response &res) {
        const auto *c = static_cast<Connection *>(t_connection);
        if (c && c->closeAfter) {
            res.headers.erase("Keep-Alive");
            // cpp-httplib's headers are a multimap, so setting Connection again would send it
            // twice.
            if (!res.has_header("Connection"))
                res.set_header("Connection", "close");
        }
    });
    // cpp-httplib answers a request it could not parse with 400 and would read on; the bytes that
    // follow are no request either.
    set_logger([](const httplib::Request &, const httplib::Response &res) {
        auto *c = static_cast<Connection *>(t_connection);
        if (c && res.status == 400)
            c->closeAfter = true;
    });
}

int HttpEngine::admit(Connection &c, const httplib::Request &req, httplib::Response &res)
{
    // Both the Expect and the pre-routing handler may call this for one request. The stored status
    // keeps the hooks from being asked twice.
    if (c.admission)
        return *c.admission;
    const qint64 length = c.request.contentLength();
    // A chunked body normally declares no length, so contentLength gives -1 and the
    // Transfer-Encoding header has to reveal it.
    c.hasBody = length > 0 || c.request.header("Transfer-Encoding").toLower().contains("chunked");
    int status = 0;
    if (!c.hooks.supportsMethod(c.request.method, c.request.path)) {
        status = 405;
    } else if (c.hasBody) {
        const QByteArray encoding = c.request.header("Content-Encoding").trimmed().toLower();
        const QString &m = c.request.method;
        if (m != u"POST" && m != u"PUT" && m != u"PATCH" && m != u"DELETE") {
            status = 400;
        } else if (!encoding.isEmpty() && encoding != "identity") {
            // cpp-httplib would inflate the body, and the limit below counts bytes as sent.
            status = 415;
        } else if (!c.hooks.expectsBody(c.request)) {
            status = 400;
        } else if (c.request.header("Content-Type").trimmed().toLower().startsWith("multipart/")
            && c.boundary.isEmpty()) {
            status = 400; // a form without a usable boundary cannot be read
        } else {
            const qint64 limit = c.hooks.bodyLimit(c.request);
            // With the default limit of 65536, a declared 70000 is refused here. A chunked body
            // has length -1 and passes, so the limit handed to the stream is what bounds it.
            if (length > limit)
                status = 413;
            else
                c.stream.setBodyLimit(limit);
        }
    }
    if (status != 0) {
        setStatus(res, status);
        // Bytes left unread on the connection would otherwise be parsed as the next request.
        c.closeAfter = c.closeAfter || c.hasBody; // the body stays unread
    }
    c.admission = status;
    return status;
}

void HttpEngine::takeBody(
    Connection &c, const httplib::Request &, httplib::Response &res, const httplib::ContentReader &reader)
{
    HttpConnectionHooks &hooks = c.hooks;
    // The size is -1 for a chunked body, so hooks cannot count on knowing it beforehand.
    hooks.bodyBegan(c.request.contentLength());
    bool read = false;
    // Stays true for a body that is not a form, which leaves the verdict to the reader and the
    // stream.
    bool formDone = true;
    bool formTooLong = false;
    if (!c.boundary.isEmpty()) {
        HooksSink sink(hooks);
        MultipartParser form(c.boundary, m_limits.partHeaderBytes, sink);
        // A false return from feed makes cpp-httplib stop reading, so a malformed form is not read
        // to its end.
        read = reader(
            [&](const char *data, size_t size) { return form.feed(QByteArrayView(data, qsizetype(size))); });
        // The reader can succeed on a body that stops before the form is complete, so the parser
        // is asked as well.
        formDone = form.isFinished();
        formTooLong = form.fault() == MultipartParser::Fault::HeadersTooLong;
    } else {
        read = reader([&](const char *data, size_t size) {
            hooks.bodyPiece(QByteArrayView(data, qsizetype(size)));
            return true;
        });
    }
    const HttpStream::Breach breach = c.stream.breach();
    const bool finished = read && formDone && breach == HttpStream::Breach::None;
    // Comes before any answer is built, so the hooks can settle or discard what they received
    // before response is called.
    hooks.bodyEnded(finished);
    if (!finished) {
        c.closeAfter = true;
        // Passing a size bound gives 413; a malformed form, a stall or a lost peer gives 400.
        setStatus(res, breach == HttpStream::Breach::Body || formTooLong ? 413 : 400);
        return;
    }
    answer(c, res);
}

void HttpEngine::answer(Connection &c, httplib::Response &res)
{
    std::optional<HttpResponse> response = c.hooks.response(c.request);
    if (!response) {
        // Static files are offered for GET and HEAD alone; another method the hooks leave
        // unanswered gets 404.
        const bool get = c.request.method == u"GET" || c.request.method == u"HEAD";
        const std::optional<QString> file = get ? m_root.resolve(c.request.path) : std::nullopt;
        response = file ? HttpResponse::file(*file) : HttpResponse::notFound();
    }
    apply(*response, res);
}

void HttpEngine::apply(const HttpResponse &response, httplib::Response &res)
{
    switch (response.kind()) {
    case HttpResponse::Kind::NotFound:
        setStatus(res, 404);
        return;
    case HttpResponse::Kind::Template:
        // filled returns either data or not found, so this recursion goes one level deep.
        apply(response.filled(), res);
        return;
    case HttpResponse::Kind::Data:
        res.status = response.status();
        res.set_content(response.bytes().constData(), size_t(response.bytes().size()),
            response.contentType().toStdString());
        return;
    case HttpResponse::Kind::File: {
        // Shared because the provider and release callbacks below outlive this call, and
        // std::function needs copyable captures, which a QFile is not.
        auto file = std::make_shared<QFile>(response.path());
        if (!file->open(QIODevice::ReadOnly)) {
            setStatus(res, 404);
            return;
        }
        const QByteArray type = response.contentType().isEmpty()
            ? HttpResponse::guessContentType(response.path())
            : response.contentType();
        if (!response.downloadName().isEmpty())
            res.set_header("Content-Disposition",
                HttpResponse::contentDisposition(response.downloadName()).toStdString());
        res.status = 200;
        // The file is read a piece at a time as the peer takes it; its length is fixed when it is
        // opened, and a file that shrinks meanwhile ends the answer early (the peer sees it short).
        res.set_content_provider(
            size_t(file->size()), type.toStdString(),
            [file](size_t offset, size_t length, httplib::DataSink &sink) {
                // Seeks only when the wanted offset is not where the last read ended, so a
                // sequential download never seeks.
                if (qint64(offset) != file->pos() && !file->seek(qint64(offset)))
                    return false;
                // A 150000-byte file goes out as reads of 65536, 65536 and 18928 bytes.
                const QByteArray piece = file->read(std::min<qint64>(qint64(length), kFilePieceBytes));
                if (piece.isEmpty())
                    return false;
                return sink.write(piece.constData(), size_t(piece.size()));
            },
            [file](bool) { file->close(); });
        return;
    }
    }
}

void HttpEngine::serveConnection(HttpStream &stream)
{
    // Without a factory the default hooks apply, which makes this a plain static file server.
    std::unique_ptr<HttpConnectionHooks> hooks
        = m_factory ? m_factory() : std::make_unique<HttpConnectionHooks>();
    Connection c { stream, *hooks, {}, std::nullopt, false, false, {} };
    void *const outer = t_connection;
    t_connection = &c;
    const int most = std::max(1, m_limits.keepAliveMaxRequests);
    for (int served = 0; served < most && !m_closing; ++served) {
        if (!stream.waitForRequest())
            break;
        stream.beginRequest();
        // The state outlives a single request on a kept-alive connection. An admission left over
        // from the previous request would be returned by admit as the verdict on this one.
        c.admission.reset();
        c.hasBody = false;
        c.closeAfter = false;
        bool peerClosed = false;
        // With a bound of 100, the request at served 99 is the last, and cpp-httplib is told so
        // that its answer announces the close.
        const bool last = served + 1 == most;
        c.boundary.clear();
        const bool ok = process_request(stream, last, peerClosed, [&c](httplib::Request &req) {
            // Copied before Content-Type is rewritten below, so the hooks and the boundary lookup
            // see the type the peer sent.
            c.request = makeRequest(req);
            c.boundary = MultipartParser::boundaryOf(c.request.header("Content-Type"));
            // cpp-httplib would run its own form parser over a multipart body (see MultipartParser
            // for why it must not); under another type it hands the body over as it came.
            if (req.is_multipart_form_data()) {
                req.headers.erase("Content-Type");
                req.set_header("Content-Type", "application/octet-stream");
            }
        });
        if (!ok || peerClosed || last || c.closeAfter || stream.isBroken())
            break;
    }
    // Put back because c is about to go out of scope; a pointer left behind would dangle.
    t_connection = outer;
}

bool HttpEngine::process_and_close_socket(socket_t sock)
{
    HttpSocketStream stream(sock, m_limits);
    {
        std::lock_guard lock(m_mutex);
        m_streams.insert(&stream);
    }
    // Checked after registering, while closeConnections sets the flag before it walks the set.
    // Whichever side comes first, a stream that arrives during a stop is interrupted by one of
    // them.
    if (m_closing)
        stream.interrupt();
    serveConnection(stream);
    // Unregistered under the lock before the stream is destroyed, so closeConnections cannot reach
    // a dead pointer.
    std::lock_guard lock(m_mutex);
    m_streams.erase(&stream);
    return true;
}

void HttpEngine::closeConnections()
{
    m_closing = true;
    std::lock_guard lock(m_mutex);
    for (HttpSocketStream *stream : m_streams)
        stream->interrupt();
}

} // namespace services
