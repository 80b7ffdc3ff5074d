/*
 * Runs real transfers against the loopback server and checks how each one ends: its state, its
 * single finished signal, and the file it leaves or does not leave. The first tests build a
 * WebDownload by hand to cover bodies, credentials, cancelling and refused folders. The last goes
 * the whole way through a web view, from a clicked link through the delegate's offer to
 * takeDownload and start. Ends arrive through the event loop, so tests wait on state or counters,
 * except after cancel(), whose effects are checked at once.
 */
#include "platform/web/WebDownload.h"

#include "LocalHttpServer.h"
#include "WebTestSupport.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/web/WebProfile.h"

#include <QFile>
#include <gtest/gtest.h>

using webtest::HttpReply;
using webtest::HttpRequest;
using webtest::LocalHttpServer;

namespace {

// Fills by position, so a body cut short or shifted by a byte compares unequal. The header is 9
// bytes long, so the first filler is 'a' + 9, a 'j'. The final cut serves sizes below 9.
QByteArray bookBytes(int size)
{
    QByteArray bytes("%PDF-1.4\n");
    while (bytes.size() < size)
        bytes.append(char('a' + bytes.size() % 26));
    return bytes.left(size);
}

// The exact header value a client sends for the right user and password; the handler compares
// against it as a whole.
const QByteArray kBasicUserPass = "Basic " + QByteArray("reader:s3cret").toBase64();

// False means the transfer was still running when the default 15 seconds were over.
bool runToEnd(ui::WebDownload &download)
{
    return webtest::waitUntil([&] { return download.state() != ui::WebDownload::State::Running; });
}

} // namespace

TEST(WebDownload, TransfersEndWholeOrLeaveNoFile)
{
    const QByteArray book = bookBytes(70000);
    struct Case
    {
        HttpReply reply;
        QString user;
        QString password;
        ui::WebDownload::State state;
        int requests;
        const char *why;
    };
    // In the third case 70000 bytes arrive of 90000 announced, so the closing connection is a
    // failure; in the second nothing was announced, and the same close is a proper end.
    const Case cases[] = {
        { HttpReply::ok("application/pdf", book), {}, {}, ui::WebDownload::State::Finished, 1,
            "a whole body" },
        { { "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nConnection: close\r\n\r\n" + book }, {}, {},
            ui::WebDownload::State::Finished, 1, "no announced length: the end of the stream ends it" },
        { { "HTTP/1.1 200 OK\r\nContent-Length: 90000\r\nConnection: close\r\n\r\n" + book }, {}, {},
            ui::WebDownload::State::Failed, 1, "shorter than announced" },
        { HttpReply::status(404), {}, {}, ui::WebDownload::State::Failed, 1, "an error status is no book" },
        { {}, QStringLiteral("reader"), QStringLiteral("s3cret"), ui::WebDownload::State::Finished, 2,
            "the page's credential answers the challenge" },
        { {}, QStringLiteral("reader"), QStringLiteral("wrong"), ui::WebDownload::State::Failed, 2,
            "a refused credential is not sent again" },
    };
    const QString folder = fnd::StandardFolders::temporaryFolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new server for each case starts the request count at zero. It is declared before the
        // download and so outlives it.
        LocalHttpServer server([&](const HttpRequest &request) {
            // An empty reply in the table marks the credential cases, which are answered by the
            // Authorization header instead.
            if (!c.reply.bytes.isEmpty())
                return c.reply;
            if (request.headers.value("authorization") == kBasicUserPass)
                return HttpReply::ok("application/pdf", book);
            return HttpReply::status(401, "WWW-Authenticate: Basic realm=\"books\"\r\n");
        });
        ui::WebDownload download({ server.url(QStringLiteral("/b.pdf")), QStringLiteral("application/pdf"),
            QStringLiteral("b.pdf"), -1 });
        download.setCredential(c.user, c.password);
        int finishedCount = 0;
        QObject::connect(&download, &ui::WebDownload::finished, [&] { ++finishedCount; });
        ASSERT_TRUE(download.start(folder));
        ASSERT_TRUE(runToEnd(download));
        EXPECT_EQ(download.state(), c.state) << download.errorString().toStdString();
        EXPECT_EQ(finishedCount, 1);
        // Two requests are the bare one, answered with 401, and one repeat with the credential. A
        // wrong password must stop there too and not go round again.
        EXPECT_EQ(int(server.requests.size()), c.requests);
        QFile file(download.filePath());
        if (c.state == ui::WebDownload::State::Finished) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), book);
            // All cases share one folder, so the file is cleared away before the next.
            file.remove();
        } else {
            EXPECT_FALSE(file.exists());
        }
        // Checked after every outcome: the error text must not carry the password.
        EXPECT_FALSE(download.errorString().contains(QLatin1String("s3cret")));
    }
}

TEST(WebDownload, ProgressIsReportedAndCancelRemovesThePartialFile)
{
    const QByteArray head = bookBytes(4000);
    LocalHttpServer server([&](const HttpRequest &) {
        // 4000 of 100000 announced bytes, then silence on an open connection: the transfer can
        // neither finish nor fail by itself, so cancel() meets it halfway.
        return HttpReply { "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + head, true };
    });
    ui::WebDownload download({ server.url(QStringLiteral("/slow.epub")),
        QStringLiteral("application/epub+zip"), QStringLiteral("slow.epub"), -1 });
    qint64 lastReceived = -1;
    qint64 lastExpected = -1;
    int finishedCount = 0;
    QObject::connect(&download, &ui::WebDownload::progressed, [&](qint64 received, qint64 expected) {
        lastReceived = received;
        lastExpected = expected;
    });
    QObject::connect(&download, &ui::WebDownload::finished, [&] { ++finishedCount; });
    ASSERT_TRUE(download.start(fnd::StandardFolders::documentsFolder()));
    // Waiting for all 4000 bytes makes sure there is a partial file to remove.
    ASSERT_TRUE(webtest::waitUntil([&] { return lastReceived >= head.size(); }));
    EXPECT_EQ(lastExpected, 100000);
    EXPECT_TRUE(QFile::exists(download.filePath()));

    // No event loop turn lies between this call and the checks, so cancel() has to set the state,
    // signal the end and remove the file before it returns.
    download.cancel();
    EXPECT_EQ(download.state(), ui::WebDownload::State::Cancelled);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_FALSE(QFile::exists(download.filePath()));
    download.cancel();
    EXPECT_EQ(finishedCount, 1) << "an ended transfer ends once";
}

TEST(WebDownload, RefusesFoldersOutsideOurs)
{
    QTemporaryDir elsewhere;
    // Nothing needs to answer at this address: the folder is refused first.
    ui::WebDownload download({ QUrl(QStringLiteral("http://127.0.0.1:1/x.pdf")),
        QStringLiteral("application/pdf"), QStringLiteral("x.pdf"), -1 });
    int finishedCount = 0;
    QObject::connect(&download, &ui::WebDownload::finished, [&] { ++finishedCount; });
    EXPECT_FALSE(download.start(elsewhere.path()));
    // start() has already returned false here, but the signal is still to come, so a caller sees
    // the return value before its finished handler runs.
    EXPECT_EQ(finishedCount, 0) << "told a turn later, like every other end";
    ASSERT_TRUE(webtest::waitUntil([&] { return finishedCount == 1; }));
    EXPECT_EQ(download.state(), ui::WebDownload::State::Failed);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

namespace {

// Adds the offers to what the base records, so loadAndWait can still count loads on the same
// object.
class DownloadDelegate : public webtest::RecordingDelegate
{
public:
    void webViewOffersDownload(ui::WebView *, const ui::WebDownloadCandidate &candidate) override
    {
        offered.push_back(candidate);
    }
    std::vector<ui::WebDownloadCandidate> offered;
};

} // namespace

// A PDF link of a page becomes a candidate with a safe name; the page stays, and the taken download
// carries the cookie the page was given.
TEST(WebViewDownloads, APdfLinkIsOfferedAndTakenWithThePagesCookie)
{
    const QByteArray book = bookBytes(5000);
    LocalHttpServer server([&](const HttpRequest &request) {
        if (request.path == "/")
            return HttpReply::ok(
                "text/html", "<a id=l href='/get/book'>book</a>", "Set-Cookie: session=abc123; Path=/\r\n");
        // The server suggests a climbing name; the candidate must carry only x.pdf.
        return HttpReply::ok(
            "application/pdf", book, "Content-Disposition: attachment; filename=\"../../x.pdf\"\r\n");
    });
    ui::WebView view(QRectF(0, 0, 400, 300));
    DownloadDelegate delegate;
    view.setDelegate(&delegate);
    ASSERT_TRUE(
        webtest::loadAndWait(view, delegate, [&] { view.loadRequest(server.url(QStringLiteral("/"))); }));
    // Kept to show later that following the link did not move the view off its page.
    const QUrl page = view.url();
    // The cookie may reach the profile after the load has ended, and the download below needs it.
    ASSERT_TRUE(webtest::waitUntil([] { return !ui::WebProfile::cookies().isEmpty(); }));

    webtest::evaluate(view, QStringLiteral("document.getElementById('l').click()"));
    ASSERT_TRUE(webtest::waitUntil([&] { return !delegate.offered.empty(); }));
    const ui::WebDownloadCandidate candidate = delegate.offered.front();
    EXPECT_EQ(candidate.url, server.url(QStringLiteral("/get/book")));
    EXPECT_EQ(candidate.mimeType, QStringLiteral("application/pdf"));
    EXPECT_EQ(candidate.safeName, QStringLiteral("x.pdf"));
    EXPECT_EQ(view.url(), page);

    const QString folder = fnd::StandardFolders::documentsFolder();
    // The same candidate is taken twice. The first file stays in the folder, so the second
    // transfer has to become x (2).pdf.
    for (const QString &expectedName : { QStringLiteral("x.pdf"), QStringLiteral("x (2).pdf") }) {
        std::unique_ptr<ui::WebDownload> download = view.takeDownload(candidate);
        ASSERT_TRUE(download->start(folder));
        ASSERT_TRUE(runToEnd(*download));
        EXPECT_EQ(download->state(), ui::WebDownload::State::Finished);
        EXPECT_EQ(download->filePath(), QDir(folder).filePath(expectedName));
        EXPECT_EQ(download->expectedBytes(), book.size()) << "the server's announced length";
        // The last recorded request is the one this download just made.
        EXPECT_TRUE(server.requests.back().headers.value("cookie").contains("session=abc123"));
    }
    // The delegate is declared after the view and destroyed before it, so the view must let go of
    // it first.
    view.setDelegate(nullptr);
}
