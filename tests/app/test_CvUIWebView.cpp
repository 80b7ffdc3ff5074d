// The library home web view: our pages filled from the templates (valid HTML, escaped titles,
// covers served through the corvane scheme), the action links and who may follow them, the devices
// page and the peer's page, and downloaded books (type rules, short transfers, free names, stale
// sidecars, the observer's report).
#include "app/AppNotifications.h"
#include "app/CvUIWebView.h"
#include "app/HomePageBuilder.h"
#include "base/BookIdentity.h"
#include "base/MediaCacheFile.h"
#include "epub/TKADownloadDialog.h"
#include "epub/TKAURLProtocol.h"
#include "model/AppStoreServices.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PngImage.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"
#include "platform/web/LocalHttpServer.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebTestSupport.h"
#include "support/PngBytes.h"
#include "support/TestHome.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ui::WebNavigationType;

QByteArray pngBytes(int w, int h)
{
    return vltest::solidPng(QSize(w, h), Qt::darkCyan);
}

// Makes a well-formed identity of 32 hex digits, padded with zeros on the left: 12 ends in 0c and
// 99 ends in 63. Different numbers give different identities.
QString hexIdentity(int i)
{
    return QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
}

// Posts seen on the default centre, by name.
struct Posts
{
    // Adds one handler per name. Each lambda takes a copy of its name but keeps the address of
    // this object, so a Posts must not be copied or moved, and its destructor has to remove the
    // handlers. Name and user info are stored by value and can be read after the post is over.
    explicit Posts(const QStringList &names)
    {
        for (const QString &name : names)
            ids.push_back(fnd::NotificationCenter::defaultCenter().addHandler(
                name, nullptr, [this, name](const fnd::Notification &n) {
                    seen.append({ name, n.userInfo() });
                }));
    }
    ~Posts()
    {
        for (quint64 id : ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    }
    int count(const QString &name) const
    {
        // Picks out one name where several are watched; seen itself keeps the order in which the
        // posts arrived.
        return int(std::count_if(seen.begin(), seen.end(), [&](const auto &p) { return p.first == name; }));
    }
    std::vector<quint64> ids;
    QList<QPair<QString, QVariantMap>> seen;
};

// Answers the view's question before a download with allow, and writes down what it was asked and
// told. An entry in reported means that a book reached the library, so the tests use it to tell a
// placed download from a refused or failed one.
struct RecordingObserver : CvUIWebViewDelegate
{
    bool webViewWillDownloadFile(CvUIWebView &, const QString &md5) override
    {
        asked << md5;
        return allow;
    }
    void webViewDownloadOK(CvUIWebView &, const QString &md5) override { reported << md5; }
    bool allow = true;
    QStringList asked;
    QStringList reported;
};

class CvUIWebViewTest : public ::testing::Test
{
protected:
    // The store is made current first, so that it is in place for the view and for the pages built
    // in the tests. setCurrent gets a bare pointer; ownership stays with m_store.
    void SetUp() override
    {
        m_store = std::make_unique<AppStoreServices>(
            QString::fromStdString(vltest::makeTempDir("home")) + QStringLiteral("/Tessaly.VelloranceMac"));
        AppStoreServices::setCurrent(m_store.get());
        view = std::make_shared<CvUIWebView>(QRectF(0, 0, 800, 600));
        view->setControllerThatObserves(&observer);
    }
    // The order matters: the view goes first, then the objects whose deletion Qt has put off,
    // while the store is still there for them. The transfer hook is cleared because its lambda
    // refers to locals of the finished test, and the current pointer is set to null before the
    // store it points to is destroyed.
    void TearDown() override
    {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TKADownloadDialog::setTransfer({});
        AppStoreServices::setCurrent(nullptr);
        m_store.reset();
    }
    // minutesAgo decides the place in lists ordered by last visit, with 0 as the newest. The
    // identity is not checked here, so a test can insert a malformed one.
    std::shared_ptr<CvBook> addBook(
        const QString &md5, const QString &file, int minutesAgo, bool withThumbnail)
    {
        auto record = m_store->managedObjectContext()->insertNewObject(QStringLiteral("Book"));
        record->setValue("md5", md5);
        record->setValue("file", file);
        record->setValue("lastvisit", QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        // The size is what the cover is recognised by later: the home page must report a natural
        // width of 40 for it.
        if (withThumbnail)
            record->setValue("thumbnail", QVariant::fromValue(fnd::PngImage(pngBytes(40, 60))));
        return std::dynamic_pointer_cast<CvBook>(record);
    }
    void setTitle(const QString &md5, const QString &title)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // go on with the title unset.
        auto config = CvModelTool::sharedInstance()->getBookConfigFromMd5(md5);
        ASSERT_TRUE(config);
        config->setTitle(title);
    }
    // Loads one of our pages through its action link, as the root does, and waits until it shows.
    bool open(const QString &link)
    {
        // isLoading() alone could be false because the new load has not begun yet. Waiting for a
        // token that is neither empty nor the former one makes sure that the new page is meant.
        // The result is false after 60 seconds, so callers have to assert it.
        const QString before = view->loadToken();
        view->loadRequest(QUrl(link));
        return webtest::waitUntil(
            [&] {
                const QString token = view->loadToken();
                return !token.isEmpty() && token != before && !view->isLoading();
            },
            60000);
    }
    QVariant js(const QString &script) { return webtest::evaluate(*view, script); }
    // The texts of the labels shown in `root`'s tree.
    static QStringList labelsIn(const ui::View &root)
    {
        // Walks the tree depth first and leaves out labels that are hidden themselves; a label
        // inside a hidden parent is still listed, as only its own flag is looked at.
        QStringList texts;
        if (const auto *label = dynamic_cast<const ui::Label *>(&root); label && !label->isHidden())
            texts << label->text();
        for (const auto &child : root.subviews())
            texts << labelsIn(*child);
        return texts;
    }

    // Members are destroyed from the last to the first, so observer would go before the view that
    // was given its address; releasing the view in TearDown prevents that.
    std::unique_ptr<AppStoreServices> m_store;
    std::shared_ptr<CvUIWebView> view;
    RecordingObserver observer;
};

} // namespace

// The twelve plain books were visited 0 to 11 minutes ago and the one with markup in its title 100
// minutes ago, which makes it the oldest of 13. It is therefore not among the ten on the home
// page, and the escaping of its title is checked on the books page.
TEST_F(CvUIWebViewTest, PagesListTheirBooksAsValidHtmlWithEscapedTitles)
{
    for (int i = 0; i < 12; ++i)
        addBook(hexIdentity(i + 1), QStringLiteral("book %1.pdf").arg(i), i, false);
    addBook(hexIdentity(99), QStringLiteral("x.pdf"), 100, false);
    setTitle(hexIdentity(99), QStringLiteral("<script>alert('x')</script>&"));
    struct Case
    {
        const char *why;
        QString html;
        int items;
    };
    // The pages are built while this table is filled, so the books and the title must already be
    // in the store.
    const Case kCases[] = {
        { "the home page shows the 10 most recently visited", HomePageBuilder::homePage(), 10 },
        { "the books page shows them all (up to 1000)", HomePageBuilder::booksPage(), 13 },
        { "an empty list is still the list markup", HomePageBuilder::getBookListString({}, 0, 10), 0 },
        { "the devices page without devices", HomePageBuilder::friendsPage({}), 0 },
        { "the devices page with a hostile name",
            HomePageBuilder::friendsPage({ QVariantMap { { "name", "<b>pad</b>" } } }), 0 },
    };
    QTemporaryDir dir;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        ASSERT_FALSE(c.html.isEmpty());
        // List items stand for books. A devices page has none even when it names a device, so its
        // count is 0.
        EXPECT_EQ(c.html.count(QStringLiteral("<li>")), c.items);
        EXPECT_FALSE(c.html.contains(QStringLiteral("<script>"))) << "outside text is escaped";
        EXPECT_FALSE(c.html.contains(QStringLiteral("<b>pad"))) << "device names are escaped";
        // Looks for a percent sign followed by Book, the start of a template placeholder that was
        // left unfilled.
        EXPECT_FALSE(c.html.contains(QLatin1Char('%') + QStringLiteral("Book")))
            << "every placeholder filled";
        EXPECT_FALSE(c.html.contains(QStringLiteral("file:"))) << "no file URL";
        const QString path = dir.filePath(QStringLiteral("page.html"));
        webtest::writeFile(path, c.html.toUtf8());
        QProcess lint;
        // xmllint has to be installed: if it cannot start, waitForFinished returns false and the
        // test fails. With --noout it prints only its complaints, so standard error must stay
        // empty; that is checked besides the exit code, since an HTML parser can report a mistake,
        // repair it and go on.
        lint.start(QStringLiteral("xmllint"), { QStringLiteral("--html"), QStringLiteral("--noout"), path });
        ASSERT_TRUE(lint.waitForFinished(10000));
        EXPECT_EQ(lint.exitCode(), 0);
        EXPECT_EQ(lint.readAllStandardError(), QByteArray());
    }
    // Proves that the title is on the page in escaped form; the checks above would also pass if it
    // had been dropped.
    EXPECT_TRUE(HomePageBuilder::booksPage().contains(QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)")));
}

// The valid book was visited just now and the odd one 5 minutes ago, so they are images 0 and 1.
// Both have a thumbnail, so the blank cover of the second comes from its identity and not from the
// lack of a picture.
TEST_F(CvUIWebViewTest, TheHomePageShowsTitlesAsTextAndCoversThroughTheScheme)
{
    const QString md5 = hexIdentity(7);
    addBook(md5, QStringLiteral("x.pdf"), 0, true);
    setTitle(md5, QStringLiteral("<script>document.title='owned'</script>"));
    addBook(QStringLiteral("../../../etc/passwd"), QStringLiteral("odd.pdf"), 5, true);
    ASSERT_TRUE(open(QStringLiteral("corvane://corvane/homeindex")));
    EXPECT_EQ(view->url().scheme(), "corvane");
    EXPECT_NE(view->url().host(), "corvane") << "a generated page, not the action link";
    // complete is also true for an image that failed to load, so this only waits; the natural
    // widths below show whether the pictures arrived, as a broken one has 0.
    ASSERT_TRUE(webtest::waitUntil(
        [&] { return js("Array.from(document.images).every(i => i.complete)").toBool(); }));
    EXPECT_EQ(js("document.scripts.length").toInt(), 0);
    EXPECT_EQ(js("document.title").toString(), "Library") << "the title's script did not run";
    // The markup comes back from the attribute exactly as it was set, so it was escaped once,
    // neither lost nor escaped twice.
    EXPECT_EQ(js("document.images[0].title").toString(), "<script>document.title='owned'</script>");
    EXPECT_EQ(js("document.images[0].naturalWidth").toInt(), 40) << "the cover is served";
    // Serving the cover leaves a PNG named after the identity in the media cache folder, so an
    // identity with path parts must not get as far as a file name.
    EXPECT_TRUE(QFile::exists(MediaCacheFile::folder() + "/bookcover_" + md5 + ".png"));
    EXPECT_EQ(js("document.images[1].getAttribute('src')").toString(), "bookcover_blank.png")
        << "a bad identity names no file of its own: the blank cover shows";
    EXPECT_EQ(js("document.images[1].naturalWidth").toInt(), HomePageBuilder::kBlankCoverSize.width())
        << "no broken picture";
}

// Asks webViewShouldStartLoad directly with each link. The answer is false in each row, since
// these links are actions and not pages to load; what differs is whether a notification goes out.
TEST_F(CvUIWebViewTest, BookAndDeviceLinksActOnlyForClicksOnOurOwnPages)
{
    const QVariantList three { QVariantMap { { "name", "a" } }, QVariantMap { { "name", "b" } },
        QVariantMap { { "name", "c" } } };
    // The view learns the devices from this post, so it has to come before the friend links: with
    // three devices 2 is accepted, while 5, -1 and x are refused.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kBonjourServicesUpdate, nullptr, { { "services", three } });
    // One of our own pages must be showing, otherwise even a genuine click posts nothing, as the
    // loopback test shows.
    ASSERT_TRUE(open(QStringLiteral("corvane://corvane/homeindex")));
    struct Case
    {
        const char *why;
        QString link;
        WebNavigationType type;
        QString posted; // empty: nothing
    };
    // The first two rows use the same link on the same page and differ only in the navigation
    // type, so the type alone decides between them.
    const Case kCases[] = {
        { "a click on our page opens the book", "corvane://corvane/book/" + hexIdentity(3),
            WebNavigationType::LinkClicked, "openBookByInfo" },
        { "a script on our page cannot open it", "corvane://corvane/book/" + hexIdentity(3),
            WebNavigationType::Other, "" },
        { "a listed device connects", "corvane://corvane/friend/2", WebNavigationType::LinkClicked,
            "ConnectToBonjourService" },
        { "index 5 of 3 devices", "corvane://corvane/friend/5", WebNavigationType::LinkClicked, "" },
        { "index -1", "corvane://corvane/friend/-1", WebNavigationType::LinkClicked, "" },
        { "not a number", "corvane://corvane/friend/x", WebNavigationType::LinkClicked, "" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        Posts posts({ "openBookByInfo", "ConnectToBonjourService" });
        EXPECT_FALSE(view->webViewShouldStartLoad(view.get(), QUrl(c.link), c.type)) << "never loaded";
        // Has to stop the test, because seen[0] is read next and would be out of range if nothing
        // had been posted.
        ASSERT_EQ(posts.seen.size(), c.posted.isEmpty() ? 0 : 1);
        if (!c.posted.isEmpty())
            EXPECT_EQ(posts.seen[0].first, c.posted);
    }
    // Repeats the accepted click to look at its payload: the identity from the end of the link,
    // and clearhis set to false.
    Posts posts({ "openBookByInfo" });
    view->webViewShouldStartLoad(
        view.get(), QUrl("corvane://corvane/book/" + hexIdentity(3)), WebNavigationType::LinkClicked);
    ASSERT_EQ(posts.seen.size(), 1);
    EXPECT_EQ(posts.seen[0].second.value("bookmd5"), hexIdentity(3));
    EXPECT_EQ(posts.seen[0].second.value("clearhis"), false);
}

// The link is well formed and the type is a click; what differs is the page, which comes over HTTP
// and has no load token. The click is tried twice, once by script in the page and once by asking
// the view directly with LinkClicked.
TEST_F(CvUIWebViewTest, ABookLinkOnALoopbackPageDoesNothing)
{
    webtest::LocalHttpServer server([](const webtest::HttpRequest &) {
        return webtest::HttpReply::ok("text/html",
            "<html><body><a id=l "
            "href='corvane://corvane/book/00000000000000000000000000000003'>x</a></body></html>");
    });
    const QUrl page(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    view->loadRequest(page);
    // Compares the address instead of using open(), which waits for a token that such a page does
    // not get.
    ASSERT_TRUE(webtest::waitUntil([&] { return view->url() == page && !view->isLoading(); }, 60000));
    EXPECT_TRUE(view->loadToken().isEmpty());
    Posts posts({ "openBookByInfo" });
    js("document.getElementById('l').click()");
    QUrl link("corvane://corvane/book/00000000000000000000000000000003");
    EXPECT_FALSE(view->webViewShouldStartLoad(view.get(), link, WebNavigationType::LinkClicked));
    // The condition is never met, so the wait lasts the full 300 ms; that something does not
    // arrive can only be shown by giving it time.
    webtest::waitUntil([] { return false; }, 300); // let a wrongly taken click arrive
    EXPECT_EQ(posts.seen.size(), 0);
    EXPECT_EQ(view->url(), page) << "the page stays";
}

// The rows run in order on one view: the close leaves no address, then a good one is set, and then
// a bad one must not leave the good one in use. Where there is no usable address our own devices
// page comes instead, with no device link on it.
TEST_F(CvUIWebViewTest, TheDevicesLinkShowsThePeersPageOnlyForAnAddressLiteral)
{
    struct Case
    {
        const char *why;
        QString ip;
        bool peerPage;
    };
    const Case kCases[] = {
        { "no connected device: our devices page", "", false },
        { "a connected IPv4 peer", "192.0.2.7", true },
        { "a host name with a path is not an address", "evil/x", false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        if (c.ip.isEmpty())
            fnd::NotificationCenter::defaultCenter().post(notif::kBonjourConnectionClose, nullptr);
        else
            fnd::NotificationCenter::defaultCenter().post(
                notif::kBonjourConnectionOpen, nullptr, { { "IP", c.ip } });
        // Filled in with evil/x, the text would parse as host evil with a path beginning x:8080,
        // so the peer would choose both host and path. Accepting nothing but an address literal
        // rules that out.
        const QUrl peer(QStringLiteral("http://%1:8080/corvane_home.html").arg(c.ip));
        if (c.peerPage) {
            // Only the start of the request is awaited, seen by its registered download delegate.
            // The address is from a range reserved for documentation, so no answer is to be
            // expected.
            view->loadRequest(QUrl(QStringLiteral("corvane://corvane/friendsindex")));
            EXPECT_TRUE(
                webtest::waitUntil([&] { return TKAURLProtocol::hasDownloadDelegateForRequest(peer); }));
        } else {
            ASSERT_TRUE(open(QStringLiteral("corvane://corvane/friendsindex")));
            EXPECT_EQ(js("document.title").toString(), "Nearby devices");
            EXPECT_EQ(js("document.querySelectorAll('td a').length").toInt(), 0);
        }
    }
}

// Each row runs one download through a substituted transfer that writes body into the folder it is
// given. A book is placed only if its type is accepted and the whole of the expected length has
// arrived; it then gets a free name and the observer is told once.
TEST_F(CvUIWebViewTest, DownloadsTakeBooksOnlyWholeAndUnderAFreeName)
{
    const QString docs = fnd::StandardFolders::documentsFolder();
    QDir().mkpath(docs);
    const QByteArray old = "%PDF-1.4 the book already in the library";
    // Book.PDF is taken, so the next free name is Book (2).PDF. Only a leftover sidecar exists
    // under that name, and it must neither block the name nor stay beside the new book.
    webtest::writeFile(docs + "/Book.PDF", old);
    webtest::writeFile(docs + "/Book (2).PDF.md5", "stale sidecar of a file that is gone");
    struct Case
    {
        const char *why;
        QString name;
        QByteArray body; // empty: the transfer fails
        qint64 expected;
        bool transferred;
        QString placed; // empty: nothing in the library
        bool alert;
    };
    const QByteArray pdf = "%PDF-1.4 a downloaded book, whole";
    // pdf has 33 bytes and the short file only the first 10, which still begin like a PDF, so the
    // length is what gives it away. The zip row expects no alert, as it is turned down before it
    // starts and has not failed.
    const Case kCases[] = {
        { "a capital PDF extension proceeds, beside the book of the same name", "Book.PDF", pdf, pdf.size(),
            true, "Book (2).PDF", false },
        { "a zip is stopped before any transfer", "archive.zip", pdf, pdf.size(), false, "", false },
        { "a short file is not a book", "short.pdf", pdf.left(10), pdf.size(), true, "", true },
        { "a failed transfer", "gone.epub", QByteArray(), 100, true, "", true },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        observer.reported.clear();
        // Taken anew for each row, because the first one adds a book and removes the sidecar.
        const QStringList before = QDir(docs).entryList(QDir::Files);
        int transfers = 0;
        // The lambda refers to c and transfers of this row, so it may run only until the row ends;
        // the next row replaces it and TearDown clears the last one. A failed transfer is
        // expressed by leaving filePath empty.
        TKADownloadDialog::setTransfer(
            [&](ui::WebView &, const ui::WebDownloadCandidate &candidate, const QString &folder) {
                ++transfers;
                TKADownloadDialog::Outcome outcome;
                outcome.expectedBytes = c.expected;
                if (!c.body.isEmpty()) {
                    outcome.filePath = folder + "/" + candidate.safeName;
                    webtest::writeFile(outcome.filePath, c.body);
                }
                return outcome;
            });
        ui::WebDownloadCandidate candidate { QUrl("https://books.example/x"), "application/octet-stream",
            c.name, c.expected };
        // On screen, so that a failure can be told.
        auto window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
        window->addSubview(view);
        // True means that the view has taken charge of the file, not that a book will follow: the
        // zip row returns true as well.
        ASSERT_TRUE(view->presentDownloadDialog(candidate));
        QCoreApplication::sendPostedEvents(); // the download runs on the next pass
        EXPECT_EQ(transfers, c.transferred ? 1 : 0);
        EXPECT_EQ(
            labelsIn(*window).contains(QCoreApplication::translate("Localizable", "CannotDownload")), c.alert)
            << "a failed download is told";
        // The view is used again in the next row, while the window goes away with this one, and
        // any alert shown in it too.
        view->removeFromSuperview();
        if (c.placed.isEmpty()) {
            EXPECT_EQ(QDir(docs).entryList(QDir::Files), before) << "the library is unchanged";
            EXPECT_TRUE(observer.reported.isEmpty());
            continue;
        }
        QFile placed(docs + "/" + c.placed);
        ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
        EXPECT_EQ(placed.readAll(), c.body);
        EXPECT_FALSE(QFile::exists(identitySidecarPath(placed.fileName()))) << "the stale sidecar is gone";
        EXPECT_EQ(observer.reported, QStringList { BookFileMD5(placed.fileName()).left(32) })
            << "the first part's hash of the book in the library";
        QFile kept(docs + "/Book.PDF");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), old) << "a download never replaces a library file";
    }
    // Covers the rejected short file as well as the placed book, since the transfer wrote both to
    // disk.
    EXPECT_TRUE(QDir(fnd::StandardFolders::temporaryFolder())
                    .entryList({ "*.pdf", "*.PDF", "*.epub" }, QDir::Files)
                    .isEmpty())
        << "the transfer's copy is removed";
}

// The URL and the name both end in pdf, yet the content type decides, and without regard to case:
// TEXT/XML and image/BMP count as shown types too. False means that no download is begun.
TEST_F(CvUIWebViewTest, PagesOfShownTypesAreNotTakenAsDownloads)
{
    for (const char *type : { "text/html", "TEXT/XML", "image/png", "image/BMP" }) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(view->presentDownloadDialog({ QUrl("https://x.example/a.pdf"), type, "a.pdf", 10 }));
    }
}

// The view does not reload by itself but posts RefreshHomeWebView, a name the root's observer
// table has a handler for. The view is in no window here, so its own hidden flag is what turns the
// post off.
TEST_F(CvUIWebViewTest, SharingChangesAndNewCoversAskForAReloadOnlyWhileTheViewShows)
{
    struct Case
    {
        const char *why;
        const char *name;
        QVariantMap info;
    };
    const Case kCases[] = {
        { "a device connected", "BonjourConnectionOpen", { { "IP", "192.0.2.1" } } },
        { "a device went", "BonjourConnectionClose", {} },
        { "the device list changed", "BonjourServicesUpdate", { { "services", QVariantList {} } } },
        { "new covers", "RefreshBookThumbmails", {} },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        for (bool hidden : { false, true }) {
            view->setHidden(hidden);
            // Built after setHidden, so a post caused by the change of visibility itself would not
            // be counted.
            Posts posts({ "RefreshHomeWebView" });
            fnd::NotificationCenter::defaultCenter().post(QString::fromLatin1(c.name), nullptr, c.info);
            EXPECT_EQ(posts.count("RefreshHomeWebView"), hidden ? 0 : 1);
        }
    }
}
