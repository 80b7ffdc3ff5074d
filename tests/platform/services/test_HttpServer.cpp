// The web server over real sockets, driven by curl and by raw requests.
#include "RecordingHooks.h"
#include "platform/services/FakeDiscovery.h"
#include "platform/services/HttpServer.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace services {
namespace {

using test::HookLog;
using test::RecordingHooks;

// A blocking client socket to the server, closed at the end of its scope.
class RawClient
{
public:
    explicit RawClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // Port and address must be in network byte order, hence htons and htonl.
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    }
    ~RawClient() { ::close(m_fd); }

    bool connected() const { return m_connected; }
    // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error
    // return. Without it the default SIGPIPE would end the whole test process, and the time-out
    // test may well write to such a socket.
    void send(const QByteArray &bytes)
    {
        ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }
    // What arrives until the server closes (closed() then true) or nothing came for `quietMs`.
    QByteArray receive(int quietMs = 10'000)
    {
        QByteArray got;
        char buffer[65536];
        for (;;) {
            pollfd p { m_fd, POLLIN, 0 };
            // Zero means the quiet time ran out and a negative value means poll failed. Both leave
            // m_closed as it was, so silence is not mistaken for a close. The wait starts anew
            // after each chunk, so a steady answer may take longer than quietMs in total.
            if (::poll(&p, 1, quietMs) <= 0)
                return got;
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
            // Zero is an orderly close, and a negative value covers a reset. Both count as closed,
            // and what arrived before is still returned.
            if (n <= 0) {
                m_closed = true;
                return got;
            }
            got.append(buffer, qsizetype(n));
        }
    }
    // Set only inside receive(), so it tells what the last read saw and not the present state of
    // the socket. Call receive() first.
    bool closed() const { return m_closed; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
};

// Fixture with a document root, a second folder beyond it, and a server that each test starts
// itself. What the hooks should answer goes into m_log and the limits go to start(), so a test can
// prepare both before the first request.
class HttpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = QString::fromStdString(vltest::makeTempDir("root"));
        m_outside = QString::fromStdString(vltest::makeTempDir("outside"));
        write(m_root + "/hello.txt", "hello\n");
        QDir(m_root).mkdir("sub");
        write(m_root + "/sub/ok.txt", "ok\n");
        // The word "secret" stands only in this file's text, so finding it in an answer means the
        // server read past its root.
        write(m_outside + "/secret.txt", "secret\n");
        // QFile::link takes the target first and the new link second. One link leads out through a
        // folder, the other straight to a file.
        QFile::link(m_outside, m_root + "/out");
        QFile::link(m_outside + "/secret.txt", m_root + "/secret-link.txt");
    }

    void start(HttpLimits limits = {})
    {
        // The factory can be called many times. Each call makes a new hooks object, and all of
        // them are built around the one m_log that the test reads.
        m_server = std::make_unique<HttpServer>([this] { return std::make_unique<RecordingHooks>(m_log); });
        HttpServer::Settings settings;
        settings.host = "127.0.0.1";
        // Port 0 lets the system pick a free port, so parallel test runs do not collide. The real
        // number is known only after a successful start, which is why m_url is built last.
        settings.port = 0;
        settings.documentRoot = m_root;
        settings.limits = limits;
        ASSERT_EQ(m_server->start(settings), HttpServer::Error::None);
        m_url = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
    }

    // Returns void because ASSERT_TRUE can only be used in such a function. The file is flushed
    // and closed when f goes out of scope, so its bytes are on disk once the call returns.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Runs curl in `folder`; its exit code and standard output.
    static QPair<int, QByteArray> curl(const QStringList &args, const QString &folder = {})
    {
        // Waiting for the process blocks this thread without running its event loop, so the tests
        // count on the server answering from other threads.
        QProcess p;
        if (!folder.isEmpty())
            p.setWorkingDirectory(folder);
        // -sS hides the progress meter but keeps error messages. Curl's own limit of 60 s lies
        // below the 90 s wait, so a stalled transfer normally ends with curl's exit code and -1 is
        // left for a curl that did not start or finish.
        p.start("curl", QStringList { "-sS", "--max-time", "60" } + args);
        if (!p.waitForFinished(90'000))
            return { -1, {} };
        return { p.exitCode(), p.readAllStandardOutput() };
    }

    QString m_root;
    QString m_outside;
    HookLog m_log;
    // Declared after m_log so that it is destroyed before it: the hooks are built around the log
    // and must not outlive it.
    std::unique_ptr<HttpServer> m_server;
    QString m_url;
};

TEST_F(HttpServerTest, CurlKeepsTheDownloadNameAndGetsFilledTemplates)
{
    // The name on disk differs from downloadName, so the saved file can only have got its name
    // from the response header.
    m_log.downloadPath = m_root + "/stored-under-another-name.bin";
    write(m_log.downloadPath, QByteArray(200'000, 'z'));
    m_log.downloadName = "Study Guide.pdf";
    m_log.templatePath = m_root + "/page.tmpl.html";
    // Holds a lone percent sign ahead of an unknown placeholder. Pairing the signs blindly would
    // read "% off %" as a name; the expected page keeps both "50% off" and %Unknown% untouched and
    // fills only the two known names.
    write(m_log.templatePath, "<p>%Name% has %Count% books, 50% off %Unknown%</p>");
    start();
    const QString folder = QString::fromStdString(vltest::makeTempDir("dl"));

    // -O saves to a file and -J takes its name from Content-Disposition. Curl writes into its
    // working directory, hence the folder of its own.
    EXPECT_EQ(curl({ "-OJ", m_url + "/download" }, folder).first, 0);
    QFile got(folder + "/Study Guide.pdf");
    ASSERT_TRUE(got.open(QIODevice::ReadOnly)) << "curl -OJ saves under the name the server gave";
    EXPECT_EQ(got.readAll(), QByteArray(200'000, 'z'));

    EXPECT_EQ(curl({ m_url + "/page.html" }).second, "<p>Ada has 3 books, 50% off %Unknown%</p>");

    // The literal is split because a hex escape takes in every hex digit that follows, and the "b"
    // of "bung" is one. The name changes while the server runs, and the next request must already
    // use it.
    m_log.downloadName = QString::fromUtf8("\xc3\x9c"
                                           "bung \"1\".pdf");
    // -D - sends the headers to standard output while the body is thrown away.
    const QByteArray headers = curl({ "-D", "-", "-o", "/dev/null", m_url + "/download" }).second;
    // The plain filename is an ASCII fallback in which Ü and both quotes become underscores.
    // filename* carries the true name as percent-encoded UTF-8: Ü is the bytes C3 9C, a space is
    // %20 and a quote is %22.
    EXPECT_TRUE(headers.contains("Content-Disposition: attachment; filename=\"_bung _1_.pdf\"; "
                                 "filename*=UTF-8''%C3%9Cbung%20%221%22.pdf"))
        << headers.constData();
    EXPECT_TRUE(headers.contains("Content-Length: 200000"));
}

TEST_F(HttpServerTest, MultipartUploadLandsByteForByte)
{
    m_log.uploadFolder = QString::fromStdString(vltest::makeTempDir("up"));
    start();
    // Random bytes hold boundary-like runs by chance; 3 MiB spans many socket reads.
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    // The division rounds down: 3145745 bytes give 786436 whole words, which leaves the last byte
    // unfilled. Its value does not matter, as the result is compared with a file written from this
    // same buffer.
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString source = QString::fromStdString(vltest::makeTempDir("src")) + "/source.bin";
    write(source, bytes);

    // The client claims a name that climbs two folders up. The file is expected as landed.bin
    // directly in the upload folder, so only the last part of the name may count.
    const auto [code, out] = curl(
        { "-F", "title=Notes", "-F", "file=@" + source + ";filename=../../landed.bin", m_url + "/upload" });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "stored\n");
    QProcess cmp;
    // cmp exits with 0 only for equal files. A missing file gives another code, so this also fails
    // if the upload landed elsewhere.
    cmp.start("cmp", { source, m_log.uploadFolder + "/landed.bin" });
    ASSERT_TRUE(cmp.waitForFinished(30'000));
    EXPECT_EQ(cmp.exitCode(), 0) << cmp.readAllStandardOutput().constData();
    EXPECT_TRUE(m_log.waitFor("end yes"));
}

TEST_F(HttpServerTest, StaticFilesStayInTheDocumentRoot)
{
    start();
    struct Case
    {
        const char *why;
        QByteArray target;
        const char *status;
    };
    // Raw requests are needed because curl folds dot segments before sending. Some refused targets
    // would reach a real file if resolved: /sub/../hello.txt folds to /hello.txt, and
    // /out/secret.txt exists behind its link. They must get 404 all the same. In the escaped
    // escape, %252e decodes once to the literal text %2e, which names no folder.
    const Case cases[] = {
        { "a plain file", "/hello.txt", "HTTP/1.1 200" },
        { "a file in a subfolder", "/sub/ok.txt", "HTTP/1.1 200" },
        { "escaped slashes climbing out", "/..%2f..%2fetc/passwd", "HTTP/1.1 404" },
        { "escaped dots", "/sub/%2e%2e/%2e%2e/etc/passwd", "HTTP/1.1 404" },
        { "plain dot-dots", "/sub/../hello.txt", "HTTP/1.1 404" },
        { "a dot", "/./hello.txt", "HTTP/1.1 404" },
        { "a backslash", "/sub%5c..%5c..%5chello.txt", "HTTP/1.1 404" },
        { "a NUL", "/hello.txt%00.png", "HTTP/1.1 404" },
        { "a folder link leading out", "/out/secret.txt", "HTTP/1.1 404" },
        { "a file link leading out", "/secret-link.txt", "HTTP/1.1 404" },
        { "decoded once: an escaped escape stays a name", "/%252e%252e/hello.txt", "HTTP/1.1 404" },
        { "a folder", "/sub", "HTTP/1.1 404" },
        { "a route answering not found", "/missing", "HTTP/1.1 404" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        RawClient client(m_server->port());
        // Asking for a close lets receive() return as soon as the answer is complete, instead of
        // sitting out its 10 s of quiet.
        client.send("GET " + c.target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
        const QByteArray answer = client.receive();
        EXPECT_TRUE(answer.startsWith(c.status)) << answer.left(40).constData();
        // Covers the whole answer, so an error page that repeated the requested path would fail
        // here too.
        EXPECT_FALSE(answer.contains("secret"));
    }
}

TEST_F(HttpServerTest, RefusalsComeBeforeTheBodyAndCloseTheConnection)
{
    start();
    {
        SCOPED_TRACE("a head past its bounds");
        RawClient client(m_server->port());
        // The head is complete, so the 431 is owed to its size and not to a time-out.
        client.send("GET /ok HTTP/1.1\r\nX-Big: " + QByteArray(20'000, 'b') + "\r\n\r\n");
        const QByteArray answer = client.receive();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 431")) << answer.left(40).constData();
        EXPECT_TRUE(client.closed());
    }
    {
        SCOPED_TRACE("a declared body past the limit, its body never sent");
        RawClient client(m_server->port());
        // Declares 2 TiB (2 to the power of 41) and sends none of it. The server has only the
        // header to decide by, and waiting for the body would end in silence instead of a 413.
        client.send("POST /upload HTTP/1.1\r\nHost: t\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                    "Content-Length: 2199023255552\r\n\r\n");
        const QByteArray answer = client.receive();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(40).constData();
        EXPECT_TRUE(client.closed());
    }
    {
        SCOPED_TRACE("the same, asking to continue first");
        RawClient client(m_server->port());
        // An interim "100 Continue" would invite the body. The answer has to start with 413, so
        // none may come before it.
        client.send("POST /upload HTTP/1.1\r\nHost: t\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                    "Expect: 100-continue\r\nContent-Length: 2199023255552\r\n\r\n");
        const QByteArray answer = client.receive();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(40).constData();
        EXPECT_TRUE(client.closed());
    }
    // An upload that is let through logs "begin" with its declared length, as the next test shows,
    // so an empty log proves the refusals came earlier.
    EXPECT_TRUE(m_log.events.isEmpty()) << "no body reached the hooks";
}

TEST_F(HttpServerTest, UploadCutShortEndsUnfinished)
{
    start();
    // One part header and 5000 bytes of content, with no closing boundary and far less than the
    // 100000 bytes declared below.
    const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.pdf\"\r\n\r\n"
        + QByteArray(5000, 'x');
    {
        // The inner scope is the point: its end closes the socket in the middle of the body, and
        // only that tells the server no more will come.
        RawClient client(m_server->port());
        client.send("POST /upload HTTP/1.1\r\nHost: t\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                    "Content-Length: 100000\r\n\r\n"
            + body);
    }
    // Asks only for the start of the event, so either ending stops the wait and the comparison
    // then shows which one it was.
    ASSERT_TRUE(m_log.waitFor("end "));
    EXPECT_EQ(m_log.events, QStringList({ "begin 100000", "part f a.pdf", "end no" }));
}

TEST_F(HttpServerTest, UnfinishedHeadersTimeOut)
{
    HttpLimits limits;
    limits.headTimeoutMs = 300;
    start(limits);
    RawClient client(m_server->port());
    client.send("GET /ok HTTP/1.1\r\nHost: t\r\n");
    // A peer that keeps trickling bytes does not keep the head open either.
    for (int i = 0; i < 5 && !client.closed(); ++i) {
        // Lengthens a header line that never ends, so the blank line closing the head never comes.
        // Five pauses of 100 ms together outlast the 300 ms limit.
        client.send("X");
        client.receive(100);
    }
    const QByteArray answer = client.receive();
    EXPECT_TRUE(client.closed());
    EXPECT_TRUE(answer.isEmpty()) << answer.constData();
}

TEST_F(HttpServerTest, IdleKeptAliveConnectionsTimeOut)
{
    HttpLimits limits;
    limits.keepAliveTimeoutMs = 200;
    start(limits);
    RawClient client(m_server->port());
    client.send("GET /ok HTTP/1.1\r\nHost: t\r\n\r\n");
    // HTTP/1.1 keeps the connection open by default, so this read goes on past the answer until
    // the server hangs up after 200 ms, long before the 10 s of quiet are over.
    const QByteArray answer = client.receive();
    EXPECT_TRUE(answer.endsWith("ok\n"));
    EXPECT_TRUE(client.closed()) << "closed once no further request came in time";
}

TEST_F(HttpServerTest, ThousandRequestsWithAndWithoutKeepAliveAreAnswered)
{
    start();
    for (const bool keepAlive : { true, false }) {
        SCOPED_TRACE(keepAlive ? "kept alive" : "a connection each");
        // Curl expands [1-1000] into a thousand requests within one process and can reuse its
        // connection for them. The bodies are discarded and -w prints one status line per request,
        // which is what gets counted.
        QStringList args { "-o", "/dev/null", "-w", "%{http_code}\\n", m_url + "/ok?n=[1-1000]" };
        // Prepending reverses the order, so the header value goes in first and -H ends up before
        // it.
        if (!keepAlive)
            args.prepend("Connection: close"), args.prepend("-H");
        const auto [code, out] = curl(args);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out.count("200\n"), 1000);
    }
}

TEST_F(HttpServerTest, StopClosesIdleKeptAliveConnections)
{
    HttpLimits limits;
    // Twice the 60 s allowed below, so a stop() that waited for this time-out could not pass.
    limits.keepAliveTimeoutMs = 120'000;
    start(limits);
    RawClient client(m_server->port());
    client.send("GET /ok HTTP/1.1\r\nHost: t\r\n\r\n");
    // The connection stays open after the answer, so this read ends by one second of quiet and
    // closed() remains false.
    EXPECT_TRUE(client.receive(1000).endsWith("ok\n"));
    EXPECT_FALSE(client.closed());
    QElapsedTimer timer;
    timer.start();
    m_server->stop();
    EXPECT_LT(timer.elapsed(), 60'000) << "stop does not wait for the idle connection's time-out";
    // Reads once more because only receive() notices the close.
    client.receive();
    EXPECT_TRUE(client.closed());
}

TEST_F(HttpServerTest, TakenPortFailsAsAddressInUse)
{
    start();
    // Needs no hooks, as it is never meant to get as far as serving a request.
    HttpServer second;
    HttpServer::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = m_server->port();
    EXPECT_EQ(second.start(settings), HttpServer::Error::AddressInUse) << "not shared with the first";

    // Now the port belongs to a listener that is not an HttpServer. The same object is started
    // again, so a failed start must leave it able to try once more.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    settings.port = other.serverPort();
    EXPECT_EQ(second.start(settings), HttpServer::Error::AddressInUse);
}

} // namespace
} // namespace services

namespace services {
namespace {

TEST(HttpServerPublication, RunningServerIsPublishedAsHttp)
{
    FakeDiscovery::Network network;
    FakeDiscovery device(network, "Device");
    HttpServer server;
    // Set before start() so that the server has it when it begins to listen. The device is
    // declared earlier than the server and therefore outlives the pointer handed over here.
    server.setPublication(&device);
    HttpServer::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = 0;
    ASSERT_EQ(server.start(settings), HttpServer::Error::None);
    // Gives queued work a few turns of the event loop. Each call returns once nothing is pending,
    // so this does not wait for a fixed time.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QList<BonjourService> published = network.services();
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published[0].type, "_http._tcp.");
    EXPECT_EQ(published[0].name, "Device");
    // The settings asked for port 0, so the published number has to be the one the system
    // assigned.
    EXPECT_EQ(published[0].port, server.port());
    server.stop();
    // No events are processed after stop(), so the withdrawal must be done by the time it returns.
    EXPECT_TRUE(network.services().isEmpty()) << "withdrawn when the server stops";
}

} // namespace
} // namespace services
