/*
 * Checks which messages posted by page scripts reach a handler set with declareMessage. Posts go
 * either through the page's own vellorance.post or through rawPost, which talks to the web channel
 * directly and lets the test choose the token. A post that is dropped gives no sign, so the tests
 * follow it with one that must arrive and then count what was received. The current token is read
 * from the view after a load, since each of the loads compared here has its own.
 */
#include "WebTestSupport.h"
#include "platform/web/WebScriptCall.h"
#include "platform/web/WebView.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace webtest;

namespace {

// Posts straight over the channel, as any script of a page could, with the token it chooses.
const char kRawPost[] = "new QWebChannel(qt.webChannelTransport, function (c) {"
                        "  c.objects.vellorance.post(%1, %2, %3); });";

// The three values become script literals, so json reaches post as a string and not as an array.
// They are filled in by one arg() call with three values, which does not search the inserted text
// for further place markers; chained calls would.
QString rawPost(const QString &name, const QString &json, const QString &token)
{
    auto lit = [](const QString &s) { return ui::WebScriptCall::literal(s); };
    return QString::fromLatin1(kRawPost).arg(lit(name), lit(json), lit(token));
}

} // namespace

TEST(WebViewMessages, OnlyDeclaredMessagesOfTheCurrentPageWithTheirTypesArrive)
{
    QTemporaryDir dir;
    ui::WebView view(QRectF(0, 0, 300, 200));
    RecordingDelegate d;
    view.setDelegate(&d);
    ASSERT_TRUE(loadAndWait(view, d, [&] { view.loadHtmlString("<p>old</p>", dir.filePath("old.html")); }));
    // Must be read before the next load, after which the view reports the new page's token.
    const QString oldToken = view.loadToken();
    ASSERT_TRUE(loadAndWait(view, d, [&] { view.loadHtmlString("<p>new</p>", dir.filePath("new.html")); }));
    const QString token = view.loadToken();
    ASSERT_NE(token, oldToken);

    QList<QJsonArray> received;
    view.declareMessage("open", { QJsonValue::String, QJsonValue::Double },
        [&](const QJsonArray &args) { received.append(args); });

    struct Case
    {
        QString script;
        const char *why;
    };
    // Each row breaks one rule and keeps the others. The first two raw posts, for example, carry
    // the declared name and fitting arguments, book and 7, so the token alone can be the reason
    // they are dropped.
    const Case dropped[] = {
        { "vellorance.post('open', 7, 'book')", "arguments of the wrong types" },
        { "vellorance.post('open', 'book')", "too few arguments" },
        { "vellorance.post('open', 'book', 7, 8)", "too many arguments" },
        { "vellorance.post('delete', 'book', 7)", "an undeclared name" },
        { rawPost("open", "[\"book\",7]", oldToken), "the token of an earlier load" },
        { rawPost("open", "[\"book\",7]", "0123"), "a made-up token" },
        { rawPost("open", "not json", token), "arguments that are no JSON array" },
    };
    for (const Case &c : dropped) {
        SCOPED_TRACE(c.why);
        evaluate(view, c.script);
    }
    // A declared message after them: once it arrived, every one before it was seen and dropped.
    evaluate(view, "vellorance.post('open', 'book', 7)");
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    evaluate(view, "1"); // one more turn for a duplicate to show
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1) << "the declared message arrives once";
    EXPECT_EQ(received[0], (QJsonArray { "book", 7 }));
    view.setDelegate(nullptr);
}

TEST(WebViewMessages, LoopbackHttpPagesAreNotHeard)
{
    QTemporaryDir dir;
    QFile channelJs(":/qtwebchannel/qwebchannel.js");
    ASSERT_TRUE(channelJs.open(QIODevice::ReadOnly));
    // The served page needs the channel script to build a QWebChannel of its own, so Qt's built-in
    // copy is placed beside it in the served folder.
    writeFile(dir.filePath("qwebchannel.js"), channelJs.readAll());
    writeFile(dir.filePath("page.html"), "<script src='qwebchannel.js'></script>");

    QProcess server;
    server.setWorkingDirectory(dir.path());
    // Port 0 has the system pick a free port, so parallel runs do not collide. With -u Python does
    // not buffer its output, so the line that names the port can be read while the server is
    // running.
    server.start("python3", { "-u", "-m", "http.server", "--bind", "127.0.0.1", "0" });
    ASSERT_TRUE(server.waitForStarted());
    QString port;
    ASSERT_TRUE(waitUntil([&] {
        const QRegularExpressionMatch m
            = QRegularExpression("port (\\d+)").match(QString::fromUtf8(server.readAllStandardOutput()));
        if (m.hasMatch())
            port = m.captured(1);
        return !port.isEmpty();
    }));

    ui::WebView view(QRectF(0, 0, 300, 200));
    RecordingDelegate d;
    view.setDelegate(&d);
    ASSERT_TRUE(loadAndWait(view, d, [&] { view.loadHtmlString("<p>ours</p>", dir.filePath("ours.html")); }));
    const QString ourToken = view.loadToken();
    int received = 0;
    // Takes one string, which the raw posts below do supply: their name and arguments fit, so what
    // sets them apart is the page they come from.
    view.declareMessage("open", { QJsonValue::String }, [&](const QJsonArray &) { ++received; });
    ASSERT_TRUE(
        loadAndWait(view, d, [&] { view.loadRequest(QUrl("http://127.0.0.1:" + port + "/page.html")); }));
    EXPECT_TRUE(view.loadToken().isEmpty());
    EXPECT_EQ(evaluate(view, "typeof QWebChannel").toString(), "function")
        << "the page can reach the channel";
    // Tried with the token of our earlier page and with an empty one, which is what the view
    // itself reports for this remote page.
    evaluate(view, rawPost("open", "[\"book\"]", ourToken));
    evaluate(view, rawPost("open", "[\"book\"]", ""));
    // Back on one of our pages, its own post arrives: the remote ones were dropped, not queued.
    ASSERT_TRUE(loadAndWait(view, d, [&] { view.loadHtmlString("<p>ours</p>", dir.filePath("ours.html")); }));
    evaluate(view, "vellorance.post('open', 'mine')");
    ASSERT_TRUE(waitUntil([&] { return received > 0; }));
    // Three posts were made in all. A count of 1 means that neither remote post was delivered
    // late.
    EXPECT_EQ(received, 1);
    view.setDelegate(nullptr);
    server.kill();
    // The server runs inside the temporary folder, so it is waited for before the process object
    // and the folder are destroyed.
    server.waitForFinished();
}
