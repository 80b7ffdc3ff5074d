/*
 * Checks that a restricted page can run and fetch only what its WebRestriction allows. The first
 * two tests need no browser: they read the policy text and prepared markup, then ask the request
 * guard about single URLs. The others load real pages through RestrictedPage and judge the outcome
 * twice, by the values the page reports and by the connections a Loopback server has counted. A
 * request that leaves the engine therefore shows up even if the page sees nothing of it.
 */
#include "WebTestSupport.h"
#include "platform/web/WebRequestGuard.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebView.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <gtest/gtest.h>

using namespace webtest;
using ui::WebRestriction;

namespace {

// A real, decodable picture 4 pixels wide, so a naturalWidth of 4 means it was loaded and 0 means
// it was kept out, not that it was broken.
QByteArray png()
{
    return vltest::solidPng(QSize(4, 4), Qt::green);
}

// A loopback server that counts connections and answers each request with `answer` (never, when
// it is empty).
struct Loopback
{
    explicit Loopback(const QByteArray &answer = {})
    {
        // No port is given, so the system picks a free one and url() has to ask the server for it.
        server.listen(QHostAddress::LocalHost);
        // The handler keeps `this`, so the object must stay where it was built; the QTcpServer
        // member already rules out copying.
        QObject::connect(&server, &QTcpServer::newConnection, [this, answer] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                s->setParent(&server);
                // The connection is counted before this point, so a silent server still notices
                // every attempt.
                if (answer.isEmpty())
                    continue;
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, answer] {
                    s->readAll();
                    // readyRead can fire again when a request arrives in pieces; the property
                    // keeps the answer from being written twice.
                    if (s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    s->write(answer);
                    // Closes only after the pending bytes are written, so the answer is not cut
                    // short.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(QLatin1String(path));
    }
    QTcpServer server;
    int connections = 0;
};

struct RestrictedPage
{
    RestrictedPage() { view.setDelegate(&d); }
    // Runs before the members are destroyed, so nothing the view does on its way out reaches the
    // delegate. The view then goes first, the delegate next and the folder last.
    ~RestrictedPage() { view.setDelegate(nullptr); }
    bool load(const QString &html, const WebRestriction &r)
    {
        // The page is passed as text and p.html is never written; its path only places the page,
        // so that a relative name such as ours.js is found in book/.
        return loadAndWait(view, d, [&] { view.loadRestrictedHtml(html, dir.filePath("book/p.html"), r); });
    }
    // A variable the page never set comes back as an invalid QVariant, which reads as false or 0,
    // so the tests need no separate check for undefined.
    QVariant value(const char *expression) { return evaluate(view, QString::fromLatin1(expression)); }

    QTemporaryDir dir;
    RecordingDelegate d;
    ui::WebView view { QRectF(0, 0, 300, 200) };
};

} // namespace

TEST(WebRestriction, PolicyAndPlacement)
{
    // Only the scripts setting and the list are changed, so the checks below also pin the defaults
    // of eval, remotePictures and scriptLoads: all refuse.
    WebRestriction bundled;
    bundled.scripts = WebRestriction::Scripts::Bundled;
    bundled.bundledScripts = { "js/ours.js" };
    const QString policy = bundled.policy("abc");
    // The closing semicolon matters: it shows that the nonce is the whole script-src list. Below,
    // allowing script loads puts 'strict-dynamic' between the two.
    EXPECT_TRUE(policy.contains("script-src 'nonce-abc';")) << "only the nonce runs";
    EXPECT_FALSE(policy.contains("unsafe-eval")) << "no string evaluation unless asked";
    EXPECT_TRUE(policy.contains("object-src 'none'"));
    EXPECT_FALSE(policy.contains("http:")) << "no remote pictures unless asked";
    EXPECT_FALSE(policy.contains("strict-dynamic")) << "what our scripts insert runs only when asked";
    WebRestriction loading = bundled;
    loading.scriptLoads = WebRestriction::ScriptLoads::Allowed;
    EXPECT_TRUE(loading.policy("abc").contains("script-src 'nonce-abc' 'strict-dynamic';"));

    struct Case
    {
        const char *page;
        bool xml;
        const char *startsWith;
        const char *why;
    };
    // Each expected start runs up to "<meta", which pins the exact place. A policy in a meta tag
    // does not govern scripts that precede it, so it has to come first. HTML needs no head tag, as
    // its parser supplies one: the meta follows the 15 characters of the doctype directly. XML
    // supplies nothing, so a page whose body or script comes before any head gets a new head right
    // after <html>.
    const Case cases[] = {
        { "<!DOCTYPE html><script>x</script>", false, "<!DOCTYPE html><meta",
            "after the doctype, before any script" },
        { "<script>x</script>", false, "<meta", "first without a doctype" },
        { "<?xml version='1.0'?><html xmlns='x'><head><title>t</title></head></html>", true,
            "<?xml version='1.0'?><html xmlns='x'><head><meta", "first in the head of XHTML" },
        { "<?xml version='1.0'?><html><body><script>x</script></body></html>", true,
            "<?xml version='1.0'?><html><head><meta", "a head of its own when the page has none first" },
        { "<!-- <head> --><html><script>x</script><head></head></html>", true,
            "<!-- <head> --><html><head><meta", "a head after content does not count" },
        { "<!-- <html><head> --><html><head></head></html>", true, "<!-- <html><head> --><html><head><meta",
            "tags inside a comment are no place" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray out = bundled.preparedPage(c.page, "abc", c.xml);
        EXPECT_TRUE(out.startsWith(c.startsWith)) << out.constData();
        // The script tag must carry the same nonce as the policy, or the bundled script would be
        // refused along with the page's own.
        EXPECT_TRUE(out.contains("<script nonce=\"abc\" src=\"js/ours.js\"></script>"));
    }
    // A nonce is only of use if a page cannot carry it beforehand, so two calls must differ.
    EXPECT_NE(WebRestriction::newNonce(), WebRestriction::newNonce());
}

TEST(WebRestriction, GuardRefusesFilesNetworkAndForeignSchemes)
{
    WebRestriction captured;
    captured.remotePictures = WebRestriction::RemotePictures::Allowed;
    const WebRestriction plain;
    struct Case
    {
        // A reference, so the restrictions above must outlive the table.
        const WebRestriction &r;
        const char *url;
        QWebEngineUrlRequestInfo::ResourceType type;
        bool allowed;
        const char *why;
    };
    // The resource type counts as much as the address. Under `captured` an https picture passes
    // while a script from the same host does not; under `plain` an https main frame passes, yet a
    // file URL is refused even there.
    const Case cases[] = {
        { plain, "corvane://0123/book/a.png", QWebEngineUrlRequestInfo::ResourceTypeImage, true,
            "its own site" },
        { plain, "file:///etc/passwd", QWebEngineUrlRequestInfo::ResourceTypeImage, false, "no file URL" },
        { plain, "file:///etc/passwd", QWebEngineUrlRequestInfo::ResourceTypeMainFrame, false,
            "not even as a navigation" },
        { plain, "http://127.0.0.1/a.png", QWebEngineUrlRequestInfo::ResourceTypeImage, false,
            "no remote picture in a book" },
        { captured, "https://example.org/a.png", QWebEngineUrlRequestInfo::ResourceTypeImage, true,
            "a web-captured book's picture" },
        { captured, "https://example.org/a.js", QWebEngineUrlRequestInfo::ResourceTypeScript, false,
            "but nothing else from the network" },
        { captured, "http://127.0.0.1/x", QWebEngineUrlRequestInfo::ResourceTypeXhr, false, "no fetch" },
        { plain, "https://example.org/", QWebEngineUrlRequestInfo::ResourceTypeMainFrame, true,
            "a followed link: the delegate decides" },
        { plain, "ftp://example.org/a.png", QWebEngineUrlRequestInfo::ResourceTypeImage, false,
            "a foreign scheme" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ui::WebRequestGuard::allows(c.r, QUrl(c.url), int(c.type)), c.allowed);
    }
}

TEST(WebViewRestricted, OnlyNoncedScriptsRunAndNothingReachesOutside)
{
    Loopback loopback;
    RestrictedPage p;
    // The string given to setTimeout needs eval, unlike the rest of the script. `tried` handles
    // both success and failure, so a count of 2 says only that both fetches have settled; the
    // loopback count shows whether the first one got out.
    writeFile(p.dir.filePath("book/ours.js"),
        "window.ours = 1; setTimeout('window.timer = 1', 0);"
        "var inserted = document.createElement('script'); inserted.src = 'inserted.js';"
        "document.head.appendChild(inserted);"
        "window.fetched = 0;"
        "function tried() { window.fetched += 1; }"
        "fetch("
            + ("'" + loopback.url("f") + "'").toUtf8()
            + ").then(tried, tried); fetch('file:///etc/hostname').then(tried, tried);");
    writeFile(p.dir.filePath("book/inserted.js"), "window.inserted = 1;");
    // Lies outside book/ and is a valid picture, so a width of 0 for it means the file was
    // refused.
    writeFile(p.dir.filePath("secret.png"), png());
    const QString page = QStringLiteral("<html><body><p>text</p>"
                                        "<script>window.inline = 1</script>"
                                        "<img src='missing.png' onerror='window.onerr = 1'>"
                                        "<img id='net' src='%1'><img id='file' src='file://%2'>"
                                        "<a id='js' href='javascript:window.href = 1'>x</a></body></html>")
                             .arg(loopback.url("a.png"), p.dir.filePath("secret.png"));

    struct Case
    {
        WebRestriction::Scripts scripts;
        WebRestriction::Eval eval;
        bool ours;
        bool timer;
        const char *why;
        // Last and with a default, so that only the row about inserted scripts has to name it.
        WebRestriction::ScriptLoads loads = WebRestriction::ScriptLoads::Refused;
    };
    const Case cases[] = {
        { WebRestriction::Scripts::Off, WebRestriction::Eval::Refused, false, false,
            "scripts off: nothing runs" },
        { WebRestriction::Scripts::Bundled, WebRestriction::Eval::Refused, true, false,
            "ours run, a string timer does not without eval" },
        { WebRestriction::Scripts::Bundled, WebRestriction::Eval::Allowed, true, true, "with eval it does" },
        { WebRestriction::Scripts::Bundled, WebRestriction::Eval::Refused, true, false,
            "what ours insert runs too, the page's own still does not",
            WebRestriction::ScriptLoads::Allowed },
    };
    // One view takes all four loads. Each load starts with a fresh window object, so no flag
    // carries over, whereas the connection count is never reset and must stay 0 throughout.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        WebRestriction r;
        r.scripts = c.scripts;
        r.eval = c.eval;
        r.scriptLoads = c.loads;
        r.bundledScripts = { "ours.js" };
        ASSERT_TRUE(p.load(page, r));
        // Waiting for the fetches also gives the bundled script time to run before the checks that
        // something did not happen. With scripts off `fetched` is never set, and the wait would
        // only run out.
        if (c.ours) {
            ASSERT_TRUE(waitUntil([&] { return p.value("window.fetched").toInt() == 2; }))
                << "both fetches were refused";
        }
        if (c.timer)
            EXPECT_TRUE(waitUntil([&] { return p.value("window.timer").toInt() == 1; }));
        else
            EXPECT_FALSE(p.value("window.timer").toBool());
        EXPECT_EQ(p.value("window.ours").toBool(), c.ours);
        if (c.loads == WebRestriction::ScriptLoads::Allowed)
            EXPECT_TRUE(waitUntil([&] { return p.value("window.inserted").toInt() == 1; }));
        else
            EXPECT_FALSE(p.value("window.inserted").toBool()) << "a script ours inserted";
        EXPECT_FALSE(p.value("window.inline").toBool()) << "the page's own script";
        EXPECT_FALSE(p.value("window.onerr").toBool()) << "an event attribute";
        // The click is made from an isolated script world, which shares the page's elements but
        // not its variables, so the link is really followed without help from the page's scripts.
        p.view.page()->runJavaScript(
            "document.getElementById('js').click()", QWebEngineScript::ApplicationWorld);
        EXPECT_FALSE(p.value("window.href").toBool()) << "a javascript: link";
        EXPECT_EQ(p.value("document.getElementById('file').naturalWidth").toInt(), 0) << "a file picture";
        EXPECT_EQ(p.value("document.getElementById('net').naturalWidth").toInt(), 0);
        EXPECT_EQ(loopback.connections, 0) << "no request reached the loopback server";
    }

    // The next unrestricted load runs its scripts again.
    ASSERT_TRUE(loadAndWait(p.view, p.d,
        [&] { p.view.loadHtmlString("<script>window.inline = 1</script>", p.dir.filePath("q.html")); }));
    // The view's previous load was restricted, so this fails if a restriction outlives the load it
    // was given for.
    EXPECT_TRUE(p.value("window.inline").toBool());
}

TEST(WebViewRestricted, OnlyACapturedBookShowsRemotePictures)
{
    const QByteArray picture = png();
    // Content-Length is taken from the picture itself, so the answer stays complete if png()
    // changes.
    Loopback server("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
        + QByteArray::number(picture.size()) + "\r\n\r\n" + picture);
    struct Case
    {
        WebRestriction::RemotePictures remote;
        int width;
        int connections;
        const char *why;
    };
    const Case cases[] = {
        { WebRestriction::RemotePictures::Allowed, 4, 1, "a web-captured book's picture loads" },
        { WebRestriction::RemotePictures::Refused, 0, 0, "any other book's does not" },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        RestrictedPage p;
        WebRestriction r;
        r.scripts = WebRestriction::Scripts::Bundled; // none bundled; the test reads the page by script
        r.remotePictures = c.remote;
        // The server is shared by both cases and its count only grows: the first case takes it
        // from 0 to 1, the second starts at 1 and must end there, a difference of 0.
        const int before = server.connections;
        // The number makes the two addresses differ (?case=1, ?case=2), so a picture cached in the
        // first case cannot stand in for a request in the second.
        const QString url = server.url("a.png") + QStringLiteral("?case=%1").arg(++n);
        ASSERT_TRUE(p.load(QStringLiteral("<img id='net' src='%1'>").arg(url), r));
        EXPECT_EQ(p.value("document.getElementById('net').naturalWidth").toInt(), c.width);
        EXPECT_EQ(server.connections - before, c.connections);
    }
}
