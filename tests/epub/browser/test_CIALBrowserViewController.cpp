// The in-app browser over pages of a server on this machine: the start page, what the address
// field shows, refused addresses, the translation language it keeps, the fragment it re-applies
// and where it places itself.
#include "epub/CIALBrowserViewController.h"

#include "base/views/ResearchAddress.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"
#include "platform/web/LocalHttpServer.h"
#include "platform/web/WebTestSupport.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using webtest::HttpReply;
using webtest::LocalHttpServer;

// The store is shared by the whole process, so what a test writes here is seen by the browser and
// would outlast the test if it were not removed.
fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// The opener: the regions it knows, none for those it does not.
struct Opener : CIALBrowserObserver
{
    // Empty until a test enters full screen, which needs this region.
    std::optional<QRectF> workspace;
    QRectF readerPane { 0, 0, 800, 700 };
    // Narrower than readerPane by 40, so a frame's width tells which of the two regions was used.
    QRectF besideMargin { 0, 0, 760, 700 };
    std::optional<QRectF> noteLine;
    QStringList downloads;

    // Reads the fields at the time of the call, so a test moves the browser by changing a field
    // and then asking for a new frame.
    std::optional<QRectF> browserRegion(CIALBrowserViewController &, Region region) override
    {
        switch (region) {
        case Region::Workspace:
            return workspace;
        case Region::ReaderPane:
            return readerPane;
        case Region::ReaderPaneBesideMargin:
            return besideMargin;
        case Region::NoteLine:
            return noteLine;
        }
        // The switch covers the four regions the tests use; this keeps a defined answer for a
        // value outside them.
        return std::nullopt;
    }
    bool webViewWillDownloadFile(CIALBrowserViewController &, const QString &md5) override
    {
        downloads << md5;
        return true;
    }
    void webViewDownloadOK(CIALBrowserViewController &, const QString &) override { }
};

// Owns the server, the opener and the browser for one test. The browser observes `opener` and
// loads from `server`, so TearDown drops it while both still exist.
class BrowserTest : public ::testing::Test
{
protected:
    BrowserTest()
        : server([](const webtest::HttpRequest &request) {
            // The query is cut off first, so "/other?sl=auto/fr/bonjour" is still answered with
            // the other page.
            const QByteArray path = request.path.split('?').first();
            if (path == "/other")
                return HttpReply::ok("text/html", "<title>Other</title><p id='sec'>Other page</p>");
            // The answer to any path but /other, which is why "/third" loads without a route of
            // its own. The tall block pushes the section far below the first screen.
            return HttpReply::ok("text/html",
                "<title>Start</title><p>Start page</p><a id='go' href='/other'>other</a>"
                "<div style='height:3000px'></div><p id='sec'>section</p>");
        })
    {
    }
    void SetUp() override
    {
        // Nothing but this machine's pages.
        CIALBrowserViewController::setAddressGate(
            [](const QUrl &url) { return url.host() == QLatin1String("127.0.0.1"); });
        // A language or host left in the store would change the outcome: the translation test
        // expects no language before its look-up.
        defaults().removeObjectForKey(research::kTranslatePrefKey);
        defaults().removeObjectForKey(research::kHostsKey);
    }
    void TearDown() override
    {
        // A test that ended before open() has neither object, so both are checked before the view
        // is taken out of the window.
        if (browser && window)
            browser->view()->removeFromSuperview();
        browser.reset();
        window.reset();
        // The gate is static and would otherwise stay in force for tests outside this fixture.
        CIALBrowserViewController::setAddressGate({});
        defaults().removeObjectForKey(research::kTranslatePrefKey);
        defaults().removeObjectForKey(research::kHostsKey);
    }
    // A browser on `start`, in a window, its page loaded.
    void open(const QUrl &start)
    {
        // Wider than the browser's 800, so a frame that covers the window differs from one that
        // covers the reader pane.
        window = std::make_shared<ui::Window>(QRectF(0, 0, 900, 700));
        browser = std::make_shared<CIALBrowserViewController>(start);
        browser->setControllerThatObserves(&opener);
        browser->view()->setFrame(QRectF(0, 0, 800, 700));
        window->addSubview(browser->sharedView());
        // The address can change before the page has finished, so the wait asks for both the right
        // path and the end of loading; scripts run afterwards then see the complete page.
        ASSERT_TRUE(webtest::waitUntil([&] {
            return shownPath() == start.path() && !browser->webView()->isLoading();
        })) << browser->webView()->url().toString().toStdString();
    }
    // Leaves out query and fragment, so waits on a path also hold for "/other?sl=auto/fr/bonjour"
    // and for an address ending in "#sec".
    QString shownPath() const { return browser->webView()->url().path(); }
    QString pageText()
    {
        return webtest::evaluate(*browser->webView(), QStringLiteral("document.body.innerText")).toString();
    }

    // Declared before the browser and therefore destroyed after it, as members go in reverse
    // order.
    LocalHttpServer server;
    Opener opener;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CIALBrowserViewController> browser;
};

TEST_F(BrowserTest, TheStartPageShowsWithItsAddressAndTheFieldFollowsEveryPage)
{
    open(server.url("/"));
    EXPECT_TRUE(pageText().contains("Start page"));
    EXPECT_EQ(browser->locationField()->text(), server.url("/").toString());
    EXPECT_FALSE(browser->backItem()->isEnabled()) << "nothing to go back to";

    // A page's own navigation: the field follows it.
    webtest::evaluate(*browser->webView(), QStringLiteral("location.href = '/other'"));
    ASSERT_TRUE(webtest::waitUntil([&] { return shownPath() == "/other"; }));
    // Waited for separately, since the field may be updated a moment after the page's own address.
    EXPECT_TRUE(webtest::waitUntil([&] {
        return browser->locationField()->text() == server.url("/other").toString();
    })) << "the field follows the page";

    // Back from a page opened by address: the page before it, and its address in the field.
    browser->loadURL(server.url("/third"));
    ASSERT_TRUE(
        webtest::waitUntil([&] { return shownPath() == "/third" && !browser->webView()->isLoading(); }));
    // The button's state is waited for as well, because it may follow the end of loading with a
    // delay.
    EXPECT_TRUE(webtest::waitUntil([&] { return browser->backItem()->isEnabled(); }));
    // The history is now "/", "/other", "/third", so one step back has to land on "/other" and not
    // on the start page.
    browser->goBack();
    ASSERT_TRUE(webtest::waitUntil([&] { return shownPath() == "/other"; })) << shownPath().toStdString();
    EXPECT_TRUE(webtest::waitUntil([&] {
        return browser->locationField()->text() == server.url("/other").toString();
    })) << "back brings the field back";
}

TEST_F(BrowserTest, AddressesThatAreNoWebPagesNeverLoad)
{
    open(server.url("/"));
    // Counts afresh at each call. Requests for the favicon are left out because the web engine
    // makes them by itself, at moments the test does not control.
    const auto pagesAsked = [&] {
        return std::count_if(server.requests.begin(), server.requests.end(),
            [](const webtest::HttpRequest &r) { return !r.path.startsWith("/favicon"); });
    };
    const auto asked = pagesAsked();
    for (const char *address : { "file:///etc/hostname", "javascript:document.body.innerText='x'",
             "corvane://corvane/homeindex", "about:blank", "ftp://127.0.0.1/x" }) {
        SCOPED_TRACE(address);
        browser->loadURL(QUrl(QString::fromLatin1(address)));
        // Checked straight after the call, without a wait: a refused address must not show in the
        // field even for a moment.
        EXPECT_EQ(browser->locationField()->text(), server.url("/").toString()) << "the field stays";
    }
    // A file address reaching the page's view is refused there too.
    browser->webView()->loadRequest(QUrl(QStringLiteral("file:///etc/hostname")));
    // A page of this machine after them: the refused ones left nothing behind it.
    browser->loadURL(server.url("/other"));
    ASSERT_TRUE(
        webtest::waitUntil([&] { return shownPath() == "/other" && !browser->webView()->isLoading(); }));
    EXPECT_TRUE(pageText().contains("Other page"));
    // The good page was loaded last, so a request caused by one of the refused addresses would
    // raise the count by more than one.
    EXPECT_EQ(pagesAsked(), asked + 1) << "only the web page was asked for";
}

TEST_F(BrowserTest, TheTranslationPagesTargetLanguageIsKeptForTheNextLookUp)
{
    // The translation service lives on this machine for the test.
    defaults().setObject(QVariantMap { { QStringLiteral("translate"),
                             QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()) } },
        research::kHostsKey);
    open(server.url("/"));
    EXPECT_TRUE(defaults().stringForKey(research::kTranslatePrefKey).isEmpty()) << "no code in the address";
    // Between the slashes after the host stand "other?sl=auto", "fr" and "bonjour". The first one
    // that is a language code is "fr", and that is what gets stored.
    browser->loadURL(server.url("/other?sl=auto/fr/bonjour"));
    ASSERT_TRUE(webtest::waitUntil([&] { return shownPath() == "/other"; }));
    EXPECT_EQ(defaults().stringForKey(research::kTranslatePrefKey), "fr");
}

TEST_F(BrowserTest, TheFragmentOfTheOpenedAddressIsSetAfterEveryLoad)
{
    QUrl start = server.url("/");
    start.setFragment("sec");
    open(start);
    EXPECT_EQ(browser->fragment(), "sec");
    // The script's value starts with "#", unlike fragment(), hence "#sec" here and "sec" above.
    const auto hash = [&] {
        return webtest::evaluate(*browser->webView(), QStringLiteral("window.location.hash")).toString();
    };
    EXPECT_TRUE(webtest::waitUntil([&] { return hash() == "#sec"; }));
    // A page reached without loadURL gets it too.
    browser->webView()->loadRequest(server.url("/other"));
    ASSERT_TRUE(webtest::waitUntil([&] { return shownPath() == "/other"; }));
    // The request for "/other" had no fragment, so "#sec" on this page can only have been set
    // after the load.
    EXPECT_TRUE(webtest::waitUntil([&] { return hash() == "#sec"; }));
}

TEST_F(BrowserTest, ThePlacementFollowsTheModeAndTheNoteLineModeFallsBackForGood)
{
    open(server.url("/"));
    struct Case
    {
        const char *why;
        int mode;
        std::optional<QRectF> noteLine;
        QRectF frame;
        // Differs from `mode` in the last row alone, where the fallback overwrites the mode itself
        // and not just the frame of one update.
        int modeAfter;
    };
    const Case kCases[] = {
        { "mode 0: beside the note margin", 0, std::nullopt, { 0, 0, 760, 700 }, 0 },
        { "mode 1: the whole reader pane", 1, std::nullopt, { 0, 0, 800, 700 }, 1 },
        { "mode 2 over the shown note line", 2, QRectF(600, 0, 200, 700), { 600, 0, 200, 700 }, 2 },
        { "mode 2 without a note line: mode 1, kept", 2, std::nullopt, { 0, 0, 800, 700 }, 1 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // Set before updateFrame(), which asks the opener for its regions. A row also sets its own
        // mode, so nothing carries over from the row before.
        opener.noteLine = c.noteLine;
        browser->setBrowserMode(c.mode);
        browser->updateFrame();
        EXPECT_EQ(browser->view()->frame(), c.frame);
        EXPECT_EQ(browser->browserMode(), c.modeAfter);
    }
    // Full screen covers the workspace, and back.
    opener.workspace = QRectF(0, 0, 900, 700);
    // Sets the mode the browser has to return to, whatever the last row left behind.
    browser->setBrowserMode(1);
    // The same call switches full screen on and, further down, off again; the frame then comes
    // once more from mode 1, the 800 wide reader pane.
    browser->goNotebook();
    EXPECT_TRUE(browser->fullScreenMode());
    EXPECT_EQ(browser->view()->frame(), QRectF(0, 0, 900, 700));
    browser->goNotebook();
    EXPECT_EQ(browser->view()->frame(), QRectF(0, 0, 800, 700));
}

} // namespace
