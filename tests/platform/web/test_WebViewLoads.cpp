/*
 * Loads small sites written to a temporary folder and checks what a page can fetch and which
 * navigations its delegate is asked about. The scheme tests load HTML into a ui::WebView with
 * loadAndWait and read the outcome back out of the page through evaluateList. The navigation tests
 * share a fixture that loads pageA, plants a marker in the document and then empties d.asked, so
 * that a test sees just the navigations it starts. Decisions may come after the script that caused
 * them has returned, so the tests wait on d.asked or on the view's address before comparing.
 */
#include "WebTestSupport.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/web/WebView.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace webtest;
using ui::WebNavigationType;

namespace {

QByteArray pngBytes(int size)
{
    return vltest::solidPng(QSize(size, size), Qt::red);
}

// Has the page turn the value into a JSON string and parses that here, so a mixed array of
// numbers, strings and booleans comes back as one list. Anything that is not a JSON array gives an
// empty list, which is why callers check the size before indexing.
QVariantList evaluateList(ui::WebView &view, const QString &expression)
{
    return QJsonDocument::fromJson(
        evaluate(view, QStringLiteral("JSON.stringify(%1)").arg(expression)).toString().toUtf8())
        .toVariant()
        .toList();
}

} // namespace

TEST(WebViewScheme, PageReachesItsFolderAndNothingOutsideIt)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book"));
    // The pictures differ in width, 3, 5 and 7 pixels, so a naturalWidth tells which file was
    // shown. One that did not load reports 0.
    writeFile(book + "/img/in.png", pngBytes(3));
    writeFile(book + "/style.css", "body { color: rgb(1, 2, 3); }");
    writeFile(book + "/script.js", "window.scriptRan = 42;");
    writeFile(dir.filePath("secret.png"), pngBytes(5));
    writeFile(dir.filePath("other/abs.png"), pngBytes(7));
    QFile::link(dir.filePath("secret.png"), book + "/out.png");
    // arg() replaces the lowest numbered place marker, here %1, and is called once. That leaves
    // %2e and %252e in the text as they are; a second arg() call would take the %2 of %2e for a
    // marker and spoil the address.
    const QString html = QStringLiteral(
        "<html><head><link rel=stylesheet href='style.css'><script src='script.js'></script></head><body>"
        "<img id=a src='img/in.png'><img id=b src='../secret.png'><img id=c src='%2e%2e/secret.png'>"
        "<img id=d src='out.png'><img id=e src='%1'><img id=f src='img/%252e%252e/../../secret.png'>"
        "</body></html>")
                             .arg(dir.filePath("other/abs.png"));

    ui::WebView view(QRectF(0, 0, 400, 300));
    RecordingDelegate d;
    view.setDelegate(&d);
    ASSERT_TRUE(loadAndWait(view, d, [&] { view.loadHtmlString(html, book + "/page.html"); }));
    // Images settle after the load event only if they failed late; wait for every one to end.
    ASSERT_TRUE(waitUntil(
        [&] { return evaluate(view, "Array.from(document.images).every(i => i.complete)").toBool(); }));
    // The script's value and the colour come first, then the widths in document order. Pictures a
    // to f are thus r[2] to r[7], and 2 + 6 gives the size of 8 checked below.
    const QVariantList r = evaluateList(view,
        "[window.scriptRan, getComputedStyle(document.body).color]"
        ".concat(Array.from(document.images).map(i => i.naturalWidth))");
    ASSERT_EQ(r.size(), 8);
    EXPECT_EQ(r[0].toInt(), 42) << "a relative script runs";
    EXPECT_EQ(r[1].toString(), "rgb(1, 2, 3)") << "a relative style applies";
    EXPECT_EQ(r[2].toInt(), 3) << "a relative picture shows";
    EXPECT_EQ(r[3].toInt(), 0) << "\"..\" leaves the folder";
    EXPECT_EQ(r[4].toInt(), 0) << "\"%2e%2e\" leaves the folder";
    EXPECT_EQ(r[5].toInt(), 0) << "a symlink points out of the folder";
    EXPECT_EQ(r[6].toInt(), 0) << "an absolute path outside the folder";
    EXPECT_EQ(r[7].toInt(), 0) << "a doubly encoded parent";
    EXPECT_EQ(view.url().scheme(), "corvane");
    // The token of the load is the host part of the page's address, so a page can be told from
    // those of other loads by its address.
    EXPECT_EQ(view.url().host(), view.loadToken());
}

TEST(WebViewScheme, LargePagesAndThePageLibrariesLoad)
{
    QTemporaryDir dir;
    QString html
        = QStringLiteral("<html><head>"
                         "<script src='/corvane-assets/MathJax/MathJax.js?config=TeX-AMS_HTML'></script>"
                         "<script src='/corvane-assets/ckeditor/ckeditor.js'></script>"
                         "</head><body><script type='text/plain' id=big>");
    // Kept out of layout: the test is about delivering a long string, not about laying it out.
    html += QString(5 * 1024 * 1024, QLatin1Char('x'));
    html += QStringLiteral("</script><p id=end>end</p></body></html>");

    ui::WebView view(QRectF(0, 0, 400, 300));
    RecordingDelegate d;
    view.setDelegate(&d);
    ASSERT_TRUE(loadAndWait(view, d, [&] { view.loadHtmlString(html, dir.filePath("page.html")); }));
    // The two library scripts are neither async nor deferred, so they have run by the load event
    // and typeof can be asked without waiting.
    const QVariantList r = evaluateList(view,
        "[document.getElementById('big').textContent.length, document.getElementById('end') !== null,"
        " typeof MathJax, typeof CKEDITOR]");
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].toLongLong(), 5 * 1024 * 1024) << "no 2 MB limit on strings";
    EXPECT_TRUE(r[1].toBool()) << "the page's end arrived";
    EXPECT_EQ(r[2].toString(), "object") << "MathJax loads from the assets path";
    EXPECT_EQ(r[3].toString(), "object") << "CKEditor loads from the assets path";
}

class WebViewNavigation : public ::testing::Test
{
protected:
    // A fatal failure in here makes the test framework skip the test body, so a test can rely on
    // pageA being loaded and marked.
    void SetUp() override
    {
        base = dir.filePath("site/a.html");
        writeFile(dir.filePath("site/b.html"), "<html><body>b</body></html>");
        writeFile(dir.filePath("site/c.html"), "<html><body>c</body></html>");
        view.setDelegate(&d);
        ASSERT_TRUE(loadAndWait(view, d, [&] { view.loadHtmlString(pageA, base); }));
        // Marks this document: it survives only while the page stays.
        evaluate(view, "window.marker = 7");
        // Loading pageA was itself a navigation the delegate was asked about. Without this, it
        // would be d.asked[0] in the tests.
        d.asked.clear();
    }
    // Members are destroyed in reverse order, d before view, so the view must let go of its
    // delegate first.
    void TearDown() override { view.setDelegate(nullptr); }
    // A newly loaded document gets a fresh window object, in which marker is undefined and the
    // comparison false.
    bool pageStayed() { return evaluate(view, "window.marker === 7").toBool(); }
    void waitForAsk()
    {
        ASSERT_TRUE(waitUntil([&] { return !d.asked.empty(); }));
    }

    QTemporaryDir dir;
    QString base;
    // One element for each way to leave or move within the page: a link to a file, a fragment, an
    // action link with the host corvane, and a form. The 3000 pixel block puts sec far below the
    // 300 pixel high view, so the fragment has somewhere to scroll to.
    const QString pageA
        = QStringLiteral("<html><body><a id=l href='b.html'>b</a><a id=f href='#sec'>f</a>"
                         "<a id=act href='corvane://corvane/open?x=1'>act</a>"
                         "<form id=fm action='c.html'><input name=q value=1></form>"
                         "<div style='height:3000px'></div><div id=sec>sec</div></body></html>");
    ui::WebView view { QRectF(0, 0, 400, 300) };
    RecordingDelegate d;
};

TEST_F(WebViewNavigation, EachMainFrameNavigationIsAskedWithItsKind)
{
    struct Case
    {
        const char *script;
        const char *page;
        WebNavigationType type;
        const char *why;
    };
    const Case cases[] = {
        { "document.getElementById('l').click()", "b.html", WebNavigationType::LinkClicked,
            "a link click on our page" },
        { "location.href = 'b.html'", "b.html", WebNavigationType::Other, "a script navigation is no click" },
        { "document.getElementById('fm').submit()", "c.html", WebNavigationType::FormSubmitted, "a form" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // An earlier case has navigated away, so pageA is loaded afresh, and what that load asked
        // is cleared before the script runs.
        ASSERT_TRUE(loadAndWait(view, d, [&] { view.loadHtmlString(pageA, base); }));
        d.asked.clear();
        ASSERT_TRUE(loadAndWait(view, d, [&] { view.page()->runJavaScript(QString::fromLatin1(c.script)); }));
        ASSERT_EQ(d.asked.size(), 1u);
        EXPECT_EQ(d.asked[0].type, c.type);
        // fileName() leaves the query out, so the form's address c.html?q=1 compares equal to
        // c.html.
        EXPECT_EQ(d.asked[0].url.fileName(), c.page);
        EXPECT_EQ(view.url().fileName(), c.page) << "allowed: the page shows";
    }
    d.asked.clear();
    // The form case ended on c.html, so there is an entry in the history to go back to.
    ASSERT_TRUE(loadAndWait(view, d, [&] { view.goBack(); }));
    ASSERT_EQ(d.asked.size(), 1u);
    EXPECT_EQ(d.asked[0].type, WebNavigationType::BackForward) << "going back";
}

TEST_F(WebViewNavigation, FragmentClickIsAskedWithItsFragmentAndThePageStays)
{
    evaluate(view, "document.getElementById('f').click()");
    waitForAsk();
    EXPECT_EQ(d.asked[0].type, WebNavigationType::LinkClicked);
    EXPECT_EQ(d.asked[0].url.fragment(), "sec");
    // The question comes before the move, so the new fragment in the view's address has to be
    // waited for separately.
    ASSERT_TRUE(waitUntil([&] { return view.url().fragment() == "sec"; }));
    EXPECT_TRUE(pageStayed());
}

TEST_F(WebViewNavigation, RefusalStopsTheLoadAndActionLinksOnlyReachTheDelegate)
{
    d.refuse = [](const QUrl &url) { return url.fileName() == "b.html"; };
    evaluate(view, "location.href = 'b.html'");
    waitForAsk();
    evaluate(view, "document.getElementById('act').click()");
    // One question for b.html and one for the action link. Waiting for the second also gives the
    // refused load time to replace the page, if it were going to.
    ASSERT_TRUE(waitUntil([&] { return d.asked.size() == 2; }));
    EXPECT_EQ(d.asked[1].url.host(), "corvane");
    EXPECT_EQ(d.asked[1].type, WebNavigationType::LinkClicked);
    EXPECT_TRUE(pageStayed()) << "neither a refused load nor an action link replaces the page";
    EXPECT_EQ(view.url().fileName(), "a.html");
}

TEST_F(WebViewNavigation, LoadsStartedInsideADecisionRunATurnLater)
{
    // Stays -1 if the decision callback never runs for b.html, which differs from a count of 0 for
    // nothing queued.
    int queuedInDecision = -1;
    QUrl urlInDecision;
    d.onAsk = [&](const QUrl &url) {
        // Loading c.html may ask the delegate as well. Without this check, that question would
        // start another load of c.html.
        if (url.fileName() != "b.html")
            return;
        view.loadFile(dir.filePath("site/c.html"));
        // Read while the decision is still being made: one delayed call is pending for the view,
        // and its address is still that of pageA.
        queuedInDecision = fnd::DelayedCalls::pendingCount(&view);
        urlInDecision = view.url();
    };
    evaluate(view, "document.getElementById('l').click()");
    ASSERT_TRUE(waitUntil([&] { return view.url().fileName() == "c.html" && !view.isLoading(); }));
    EXPECT_EQ(queuedInDecision, 1) << "queued, not started inside the decision";
    EXPECT_EQ(urlInDecision.fileName(), "a.html");
}

TEST_F(WebViewNavigation, FramesInsideThePageAreNotAsked)
{
    ASSERT_TRUE(loadAndWait(view, d, [&] {
        view.loadHtmlString(
            QStringLiteral("<iframe src='b.html'></iframe><iframe src='c.html'></iframe>"), base);
    }));
    ASSERT_TRUE(waitUntil([&] {
        return evaluate(view, "frames.length === 2 && frames[1].document.readyState === 'complete'").toBool();
    }));
    // SetUp emptied the list, so the one entry is the load of the outer page. The wait above made
    // sure that both frames exist and that the second has finished.
    ASSERT_EQ(d.asked.size(), 1u);
    EXPECT_EQ(d.asked[0].url.fileName(), "a.html");
}
