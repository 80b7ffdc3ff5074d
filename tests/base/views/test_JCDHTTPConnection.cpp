// URL loading through callbacks, against a loopback server made in the test.
#include "base/views/GetLocalIPAddress.h"
#include "base/views/JCDHTTPConnection.h"

#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers each request on 127.0.0.1 with a scripted handler (socket, request path).
class LoopbackServer
{
public:
    using Handler = std::function<void(QTcpSocket *, const QByteArray &path)>;
    // The callbacks capture this, so the server must stay where it was built. Handlers run from
    // the event loop of the test's own thread, which means nothing is answered until the test
    // waits.
    explicit LoopbackServer(Handler handler)
        : m_handler(std::move(handler))
    {
        // Port 0 lets the system pick a free port, so tests running side by side don't collide;
        // url() asks for the number afterwards.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Several connections can be waiting by the time the signal is handled, so the queue
            // is drained.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // One buffer per connection, owned by the readyRead callback. It has to outlast a
                // single call because TCP may deliver a request in pieces.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    // A blank line ends the request header. Until it has arrived the bytes stay in
                    // the buffer and the next readyRead tries again.
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
                    // Emptied so that a connection kept open can carry another request, such as
                    // the one that follows a redirect. The request line was copied out before
                    // this.
                    buffer->clear();
                    // "GET /file HTTP/1.1" split at spaces has "/file" at index 1; value() gives
                    // an empty array instead of failing when that part is absent.
                    m_handler(s, line.split(' ').value(1));
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                    ++disconnects;
                    // Deletion is put off to the event loop because the socket is still emitting
                    // the signal that led here.
                    s->deleteLater();
                });
            }
        });
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // Counts closed connections over the server's whole life; a test can watch it to learn that
    // the client has gone.
    int disconnects = 0;

private:
    QTcpServer m_server;
    Handler m_handler;
};

// Runs the event loop until `done` holds (a guard of 10 s keeps a broken build from hanging).
void waitFor(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    // The condition is polled from inside the loop, so socket and loader callbacks run between two
    // looks at it.
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // Running out of time is not reported here. The function simply returns, so the caller has to
    // check the outcome itself.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    poll.start();
    // A condition that already holds returns at once, without running the event loop.
    if (!done())
        loop.exec();
}

// Filled by the callbacks of one load. The counters, rather than flags, show up a callback that
// runs twice; status stays 0 unless the load succeeds.
struct Outcome
{
    int successes = 0, failures = 0;
    int status = 0;
    QByteArray data;
    std::vector<std::array<qint64, 3>> progress;
};

// The callbacks hold a reference to out, so it must outlive the load. Callers keep the returned
// pointer when they want to ask the connection for its body later.
std::shared_ptr<JCDHTTPConnection> start(const QUrl &url, Outcome &out, bool acceptResponse = true)
{
    auto c = JCDHTTPConnection::initWithRequest(QNetworkRequest(url));
    const bool started = c->executeRequestOnSuccess(
        [&out](const HTTPURLResponse &r, const QByteArray &d) {
            ++out.successes;
            out.status = r.statusCode;
            out.data = d;
        },
        [&out](const std::optional<HTTPURLResponse> &, const QByteArray &d, const URLError &) {
            ++out.failures;
            out.data = d;
        },
        [&out](qint64 a, qint64 b, qint64 c) {
            // The order is bytes in this chunk, bytes so far, bytes expected.
            out.progress.push_back({ a, b, c });
        },
        [acceptResponse](const HTTPURLResponse &) { return acceptResponse; });
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(started);
    return c;
}

} // namespace

TEST(JCDHTTPConnection, DownloadProgressInChunks)
{
    struct Case
    {
        const char *why;
        bool declaredLength;
        qint64 expected;
    };
    const Case cases[] = { { "a declared length is the third number", true, 3000 },
        { "without a declared length it is -1", false, -1 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Outcome out;
        // Kept outside the handler so that the test can go on writing after the handler has
        // returned. It is set before the first chunk is sent, hence before any progress is
        // reported.
        QTcpSocket *peer = nullptr;
        LoopbackServer server([&](QTcpSocket *s, const QByteArray &) {
            peer = s;
            // Without a Content-Length the end of the body is marked only by the connection
            // closing.
            s->write(c.declaredLength ? "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n"
                                      : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            s->write(QByteArray(1000, 'a'));
        });
        auto conn = start(server.url("/file"), out);
        // Each next chunk goes out only after the loader reported the last one, so the chunking
        // the test expects is the chunking the loader sees.
        for (int sent = 1; sent < 3; ++sent) {
            waitFor([&] { return out.progress.size() == size_t(sent); });
            // The handler sent the first 1000 bytes and the two passes here send the rest, 3000 in
            // total.
            peer->write(QByteArray(1000, 'a'));
        }
        waitFor([&] { return out.progress.size() == 3; });
        // Ends the body that had no declared length. With a declared length the load completes on
        // its own at byte 3000.
        if (!c.declaredLength)
            peer->disconnectFromHost();
        waitFor([&] { return out.successes + out.failures > 0; });
        // Stops the test before the loop indexes the list. With a declared length the entries are
        // (1000, 1000, 3000), (1000, 2000, 3000) and (1000, 3000, 3000).
        ASSERT_EQ(out.progress.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out.progress[i], (std::array<qint64, 3> { 1000, 1000 * (i + 1), c.expected }));
        EXPECT_EQ(out.successes, 1);
        EXPECT_EQ(out.data.size(), 3000);
    }
}

TEST(JCDHTTPConnection, AFileSinkTakesTheBodyOfTheLastResponseAndAnUnwritableOneFails)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LoopbackServer server([](QTcpSocket *s, const QByteArray &path) {
        if (path == "/moved") {
            // The redirect carries a body of its own, so a loader that wrote it to the sink would
            // leave "first" in the file and fail the comparison at the end.
            s->write("HTTP/1.1 302 Found\r\nLocation: /file\r\nContent-Length: 5\r\n\r\nfirst");
            return;
        }
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n");
        s->write(QByteArray(300000, 'b'));
    });
    struct Case
    {
        const char *why;
        QString sink;
        bool succeeds;
    };
    // In the second case the folder "missing" doesn't exist, and opening a file for writing
    // doesn't create its parent folders, so the sink can't be opened.
    const Case cases[] = {
        { "the redirect's body is dropped, the final one lands whole", folder.path() + "/body", true },
        { "a sink that cannot be written is a failure", folder.path() + "/missing/body", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Outcome out;
        // Built by hand instead of through start(), because the sink has to be set before the
        // request is executed.
        auto conn = JCDHTTPConnection::initWithRequest(QNetworkRequest(server.url("/moved")));
        conn->setFileSink(c.sink);
        // Starting succeeds even with the unwritable sink: that error arrives through the failure
        // callback, not through the return value.
        ASSERT_TRUE(conn->executeRequestOnSuccess(
            [&out](const HTTPURLResponse &r, const QByteArray &d) {
                ++out.successes;
                out.status = r.statusCode;
                out.data = d;
            },
            [&out](const std::optional<HTTPURLResponse> &, const QByteArray &, const URLError &) {
                ++out.failures;
            },
            nullptr, nullptr));
        waitFor([&] { return out.successes + out.failures > 0; });
        EXPECT_EQ(out.successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(out.failures, c.succeeds ? 0 : 1);
        EXPECT_TRUE(out.data.isEmpty()) << "nothing held in memory";
        // Read straight after the success callback, with no further waiting, so the whole body
        // must be in the file by the time success is reported.
        QFile body(c.sink);
        if (c.succeeds) {
            ASSERT_TRUE(body.open(QIODevice::ReadOnly));
            EXPECT_EQ(body.readAll(), QByteArray(300000, 'b'));
        }
    }
}

TEST(JCDHTTPConnection, OutcomesOfOneLoad)
{
    struct Case
    {
        const char *why;
        QByteArray first; // answer to "/"
        QByteArray second; // answer to "/second"
        // The status is compared only for loads that succeed; the 0 of the failing case is just a
        // filler.
        int successes, failures, status;
        QByteArray data;
        // A null QString differs from an empty one: null says the bytes could not be read as text,
        // while an answer of zero bytes has a valid, empty text.
        bool bodyNull;
    };
    // 0xff and 0xfe occur nowhere in valid UTF-8, so two such bytes are enough for the case
    // without body text. The raw data must still reach the success callback unchanged.
    const Case cases[] = {
        { "a redirect keeps only the bytes after the second response",
            "HTTP/1.1 302 Found\r\nLocation: /second\r\nContent-Length: 5\r\n\r\nfirst",
            "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond", 1, 0, 200, "second", false },
        { "an HTTP error status is an answer, not a failure",
            "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", "", 1, 0, 404, "gone", false },
        { "bytes that are not UTF-8 have no body text",
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n\xff\xfe", "", 1, 0, 200, "\xff\xfe", true },
        { "an empty answer has the empty body text", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", 1, 0,
            200, "", false },
        { "a connection closed mid-answer is a failure with the partial bytes",
            "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", "", 0, 1, 0, "partial", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Outcome out;
        LoopbackServer server([&](QTcpSocket *s, const QByteArray &path) {
            // Only the redirect case asks for "/second"; the others leave that answer empty.
            s->write(path == "/second" ? c.second : c.first);
            // disconnectFromHost() first sends what is still waiting to be written, so the client
            // gets the 7 bytes of "partial" out of the 100 promised and then sees the close.
            if (c.failures)
                s->disconnectFromHost();
        });
        auto conn = start(server.url("/"), out);
        waitFor([&] { return out.successes + out.failures > 0; });
        EXPECT_EQ(out.successes, c.successes);
        EXPECT_EQ(out.failures, c.failures);
        if (c.successes) {
            EXPECT_EQ(out.status, c.status);
        }
        EXPECT_EQ(out.data, c.data);
        // Asked of the connection after the load has ended, and in the failing case too, where the
        // partial bytes still have a text.
        EXPECT_EQ(conn->body().isNull(), c.bodyNull);
        if (!c.bodyNull) {
            EXPECT_EQ(conn->body(), QString::fromUtf8(c.data));
        }
    }
}

TEST(JCDHTTPConnection, RefusedResponseEndsTheLoadSilently)
{
    Outcome out;
    LoopbackServer server([](QTcpSocket *s, const QByteArray &) {
        // 10000 bytes are promised and 100 sent, and the server keeps the connection open. The
        // load can't complete by itself, so only the refusal can end it.
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n");
        s->write(QByteArray(100, 'x'));
    });
    std::weak_ptr<JCDHTTPConnection> weak;
    {
        // The inner scope gives up the test's own reference while the load is running. From there
        // on the loader has to keep itself alive, and the weak pointer shows when it stops doing
        // so.
        auto conn = start(server.url("/"), out, /*acceptResponse=*/false);
        weak = conn;
    }
    // The load is over once the server sees the connection go.
    waitFor([&] { return server.disconnects > 0; });
    // A separate wait, since the server noticing the close and the loader dropping its last
    // reference are different events.
    waitFor([&] { return weak.expired(); });
    EXPECT_EQ(out.successes, 0);
    EXPECT_EQ(out.failures, 0);
    EXPECT_TRUE(weak.expired()) << "a finished loader lets go of itself";
}

TEST(JCDHTTPConnection, StartRefusesWhatCannotLoad)
{
    Outcome out;
    // An empty address, one without a scheme and one with an unsupported scheme are turned down at
    // the start. With null callbacks the return value is the only answer.
    for (const char *url : { "", "not a url", "gopher://example.com/" }) {
        SCOPED_TRACE(url);
        auto c = JCDHTTPConnection::initWithRequest(QNetworkRequest(QUrl(url)));
        EXPECT_FALSE(c->executeRequestOnSuccess(nullptr, nullptr, nullptr, nullptr));
    }
    // A closed port fails through the failure block.
    QTcpServer probe;
    // The port is bound for a moment to get a free number and then released, so nothing listens
    // there and the connection is refused.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    // start() expects true here: a refused connection is known only once the event loop runs,
    // unlike the bad addresses above.
    auto conn = start(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), out);
    waitFor([&] { return out.failures > 0; });
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.successes, 0);
}

TEST(GetLocalIPAddress, ChoiceAmongInterfaces)
{
    // The trailing flags are loopback, virtual and cellular in that order, so "false, false, true"
    // marks a cellular interface.
    auto iface = [](QString name, bool up, std::initializer_list<const char *> addresses,
                     bool loopback = false, bool isVirtual = false, bool cellular = false) {
        LocalInterfaceInfo i;
        i.name = name;
        i.up = up;
        i.loopback = loopback;
        i.isVirtual = isVirtual;
        i.cellular = cellular;
        for (const char *a : addresses)
            i.addresses.append(QHostAddress(QString::fromLatin1(a)));
        return i;
    };
    struct Case
    {
        const char *why;
        QList<LocalInterfaceInfo> interfaces;
        QString expected;
    };
    const Case cases[] = {
        { "the wired address before a cellular one",
            { iface("wwan0", true, { "10.64.0.2" }, false, false, true),
                iface("eth0", true, { "192.168.1.5" }) },
            "192.168.1.5" },
        { "a cellular address when it is the only one",
            { iface("wwan0", true, { "10.64.0.2" }, false, false, true) }, "10.64.0.2" },
        { "only IPv6 addresses: none", { iface("eth0", true, { "fe80::1", "2001:db8::5" }) }, "0.0.0.0" },
        { "loopback is never the answer", { iface("lo", true, { "127.0.0.1" }, true) }, "0.0.0.0" },
        { "a down interface is skipped",
            { iface("eth0", false, { "192.168.1.5" }), iface("wlan0", true, { "192.168.7.9" }) },
            "192.168.7.9" },
        { "container bridges are skipped",
            { iface("docker0", true, { "172.17.0.1" }, false, true), iface("eth0", true, { "10.0.0.4" }) },
            "10.0.0.4" },
        { "the first IPv4 address of an interface",
            { iface("eth0", true, { "fe80::1", "10.1.1.1", "10.2.2.2" }) }, "10.1.1.1" },
        { "no interfaces at all", {}, "0.0.0.0" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(localIPAddressFrom(c.interfaces), c.expected);
    }
    // The address of the machine running the test can't be known in advance, so only a non-empty
    // answer is required.
    EXPECT_FALSE(GetLocalIPAddress().isEmpty());
}
