// The browser overlay of the root: its start address, where it goes, closing with the address
// kept, the books it downloads, and the rich viewer that keeps it away.
#include "RootStandIns.h"
#include "RootTestSupport.h"

#include "app/CvUIProgressDisplay.h"
#include "app/CvUIWebView.h"
#include "app/RootBrowserOverlay.h"
#include "app/RootLibraryPage.h"
#include "app/RootPopoverSlot.h"
#include "app/RootRichViews.h"
#include "epub/CIALBrowserObserver.h"
#include "epub/CIALBrowserViewController.h"
#include "model/ModelNotifications.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/RichViewController.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "support/FakeNoteLineLink.h"

#include <QCoreApplication>

namespace {

using roottest::RootFixture;

const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
// The name under which a page load appears in the trace. It has to match the traced text exactly,
// because a count of zero would also result from a misspelt name.
const QString kLoad = QStringLiteral("CIALBrowserViewController::loadURL:");

// Drives the overlay through the root: requests go out as notifications and the views are laid out
// in a window, since the regions are compared in points of the root's view.
class RootBrowserOverlayTest : public RootFixture
{
protected:
    void SetUp() override
    {
        RootFixture::SetUp();
        // The address kept by an earlier close lives in the defaults and decides where the next
        // browser starts. It is removed here and again at the end, so that a first use really is
        // one and no other test inherits the address.
        defaults().removeObjectForKey(RootBrowserOverlay::kDownloadUrlKey);
        window = rootInWindow();
        // The workspace over the root: the reader pane on the left 800 points, its note line the
        // right 200 of those.
        ui::View *study = root->ridovezuzeController()->view();
        study->setFrame(root->view()->bounds());
        root->view()->addSubview(root->ridovezuzeController()->sharedView());
        root->detailController()->view()->setFrame(QRectF(0, 0, 800, 800));
        study->addSubview(root->detailController()->sharedView());
        // The note line's root holds its 24-point pane switch left of the cards' view.
        root->detailController()->view()->addSubview(
            root->detailController()->fNoteLineController->sharedView());
        // The line spans 576 to 800, and its first 24 points hold the pane switch, so the cards
        // begin at 600 and are 200 wide. That is the region expected below for mode 2.
        root->detailController()->fNoteLineController->view()->setFrame(QRectF(576, 0, 224, 800));
        // A reader without a book is handed to the pane directly, so the tests have one to cover
        // and to notify without opening a document.
        reader = std::make_shared<BookViewController>();
        root->detailController()->setBookViewController(reader);
        trace.clear();
    }
    void TearDown() override
    {
        window.reset();
        defaults().removeObjectForKey(RootBrowserOverlay::kDownloadUrlKey);
        RootFixture::TearDown();
    }
    void showWorkspace(bool shows) { root->ridovezuzeController()->view()->setHidden(!shows); }
    void post(const QString &name, const QVariantMap &info = {})
    {
        fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    // Delayed calls and animations run on separate clocks, one in milliseconds and one in seconds,
    // and both must move together. The division by 1000.0 keeps fractions: 1 ms becomes 0.001,
    // where a whole-number division would give 0.
    void advance(qint64 ms)
    {
        fnd::Clock::advance(ms);
        ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + ms / 1000.0);
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BookViewController> reader;
};

TEST_F(RootBrowserOverlayTest, TheStartAddressIsTheRequestsThenTheLastClosedThenTheDefaultPage)
{
    showWorkspace(false);
    post(notif::kWebDownload);
    ASSERT_TRUE(root->browserOverlay().browser());
    EXPECT_EQ(root->browserOverlay().browser()->url(), RootBrowserOverlay::kDefaultStartPage) << "first use";
    EXPECT_EQ(root->browserOverlay().browser()->controllerThatObserves(), root.get());
    EXPECT_FALSE(root->browserOverlay().browser()->enableWebDownload()) << "no downloads unless asked";

    // Moves on from the start page, so that the close has to keep the address the browser is at
    // and not the one it was opened with.
    root->browserOverlay().browser()->loadURL(QUrl("https://example.org/reading"));
    post(notif::kStopWebDownload);
    post(notif::kWebDownload);
    EXPECT_EQ(root->browserOverlay().browser()->url(), QUrl("https://example.org/reading"))
        << "the last close's";

    // A request's own address goes before the kept one, here while a browser is already open.
    // Downloads follow the flag of the request, and the earlier requests left it out and got none.
    post(notif::kWebDownload, { { "url", "https://example.org/asked" }, { "enableFileDownload", true } });
    EXPECT_EQ(root->browserOverlay().browser()->url(), QUrl("https://example.org/asked"));
    EXPECT_TRUE(root->browserOverlay().browser()->enableWebDownload());
}

TEST_F(RootBrowserOverlayTest, TheRegionFollowsTheModeOverTheWorkspaceAndIsTheRootOverTheLibrary)
{
    // With a reader pane 800 wide, a margin of 40 leaves 760 for the browser when the request
    // gives no mode and the pane is in note mode.
    services.margin = 40;
    struct Case
    {
        const char *why;
        bool workspace;
        int notemode;
        // An invalid value leaves the key out of the request altogether, which is a case of its
        // own and not the same as mode 0.
        QVariant mode;
        QRectF region;
    };
    const Case kCases[] = {
        { "over the library the whole root, whatever the mode", false, 1, 2, { 0, 0, 1200, 800 } },
        { "no mode in note mode leaves the margin uncovered", true, 1, {}, { 0, 0, 760, 800 } },
        { "mode 1 covers the margin too", true, 1, 1, { 0, 0, 800, 800 } },
        { "no margin shown: the whole reader pane", true, 0, {}, { 0, 0, 800, 800 } },
        { "mode 2 covers the note line", true, 1, 2, { 600, 0, 200, 800 } },
    };
    // The active reader is shared by the whole process. It is set for the length of the loop and
    // cleared after it, so no later test finds this reader there.
    ActiveReader::setReader(reader);
    // In the pane's note line's place: counts the reader's hand-overs.
    const auto line = std::make_shared<vltest::FakeNoteLineLink>();
    line->installOn(*reader);
    auto &notelines = line->updates;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        showWorkspace(c.workspace);
        root->detailController()->setNotemode(c.notemode);
        QVariantMap info;
        if (c.mode.isValid())
            info.insert("mode", c.mode);
        // Cleared right before the request, so the count below belongs to this opening and not to
        // the change of mode just above or to the case before.
        notelines.clear();
        post(notif::kWebDownload, info);
        ui::View *view = root->browserOverlay().browser()->view();
        // The frame is compared before the clock moves: it already holds the place the slide ends
        // at, and the animation merely leads there.
        EXPECT_EQ(view->frame(), c.region);
        EXPECT_EQ(view->superview(), root->view());
        EXPECT_EQ(view->layer()->shadowOpacity(), c.workspace ? 0.5 : 0.0) << "a shadow beside the document";
        advance(1000);
        // One hand-over needs both the workspace and note mode. The library case has note mode 1
        // but no workspace, and the fourth case has the workspace but note mode 0, so both expect
        // 0 and the other three expect 1.
        EXPECT_EQ(notelines.size(), c.workspace && c.notemode ? 1 : 0) << "a note line shown makes room";
    }
    ActiveReader::setReader(nullptr);
}

TEST_F(RootBrowserOverlayTest, ClosingKeepsTheAddressAndClearsOnlyTheBrowserItClosed)
{
    showWorkspace(false);
    post(notif::kStopWebDownload); // nothing open: nothing changes
    // A close with nothing open must not write an empty address, because the key would then exist
    // and be the next start address in place of the default page.
    EXPECT_FALSE(defaults().objectForKey(RootBrowserOverlay::kDownloadUrlKey).isValid());

    post(notif::kWebDownload, { { "url", "https://example.org/a" } });
    // Kept in a variable, because the overlay moves on to the next browser and the view of this
    // one is still looked at afterwards.
    auto first = root->browserOverlay().browser();
    post(notif::kStopWebDownload);
    EXPECT_EQ(defaults().stringForKey(RootBrowserOverlay::kDownloadUrlKey), "https://example.org/a");
    EXPECT_EQ(first->view()->frame(), QRectF(0, 800, 1200, 800)) << "slides down by its height";
    advance(RootBrowserOverlay::kClearDelayMs - 1);
    EXPECT_EQ(first->view()->superview(), root->view());
    post(notif::kWebDownload); // opened during the slide
    auto second = root->browserOverlay().browser();
    EXPECT_EQ(first->view()->superview(), nullptr) << "a new browser replaces the old one at once";
    // Now the clearing that the first close had scheduled comes due, while the overlay already
    // holds the second browser. It must compare before it clears, or it would take away a browser
    // that was never closed.
    advance(1);
    EXPECT_EQ(root->browserOverlay().browser(), second) << "the browser opened meanwhile stays";
    post(notif::kStopWebDownload);
    advance(RootBrowserOverlay::kClearDelayMs);
    EXPECT_EQ(root->browserOverlay().browser(), nullptr);
    EXPECT_EQ(second->view()->superview(), nullptr);
}

TEST_F(RootBrowserOverlayTest, WithTheRichViewerOpenNothingShows)
{
    showWorkspace(false);
    post(notif::kWebDownload);
    auto earlier = root->browserOverlay().browser();
    earlier->view()->removeFromSuperview(); // no viewer opens over a browser on screen
    root->richViews().open({ { "html", "<p>note</p>" } });
    ASSERT_TRUE(root->richViews().viewerOnScreen());
    // Puts the old browser's view back by hand, so that it and the rich viewer are on screen
    // together when the next request comes in.
    root->view()->addSubview(earlier->sharedView());
    trace.clear();
    post(notif::kWebDownload, { { "url", "https://example.org/b" } });
    EXPECT_EQ(earlier->view()->superview(), nullptr) << "the earlier browser's view went";
    EXPECT_EQ(root->browserOverlay().browser(), earlier) << "no new browser";
    // The trace was cleared just before the request, so zero means that the new address was loaded
    // nowhere, not even into the browser that was kept.
    EXPECT_EQ(trace.count(kLoad), 0);
}

TEST_F(RootBrowserOverlayTest, AHeldBookIsRefusedToTheHomeViewWithAMessageLaterAndTheBrowserMayGoOn)
{
    showWorkspace(false);
    insert(QStringLiteral("Book"), { { "md5", kMd5 }, { "file", "held.pdf" } });
    post(notif::kWebDownload);
    CIALBrowserViewController &browser = *root->browserOverlay().browser();
    EXPECT_TRUE(root->webViewWillDownloadFile(browser, kMd5)) << "the browser's own ask is never refused";

    root->view(); // the home web view exists
    ASSERT_TRUE(root->libraryPage().webView());
    // Who asks decides the answer: for the home view the library is searched for the key, and for
    // the browser, in the call further up, it makes no difference that the book is held.
    EXPECT_TRUE(root->webViewWillDownloadFile(
        *root->libraryPage().webView(), QStringLiteral("ffffffffffffffffffffffffffffffff")))
        << "a book the library lacks";
    EXPECT_FALSE(root->webViewWillDownloadFile(*root->libraryPage().webView(), kMd5));
    // The refusal is returned at once and the message follows after the delay. One millisecond
    // before it the window must still show none.
    advance(RootBrowserOverlay::kBookExistDelayMs - 1);
    EXPECT_FALSE(ui::ProgressHud::HUDForView(window.get()));
    advance(1);
    ui::ProgressHud *hud = ui::ProgressHud::HUDForView(window.get());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), QCoreApplication::translate("Localizable", "BookExistPropmt"));
    advance(1200 + 1000); // its 1.2 s and the fade
    EXPECT_FALSE(ui::ProgressHud::HUDForView(window.get()));
}

TEST_F(RootBrowserOverlayTest, AFinishedDownloadGoesToTheLibraryRebuildsItAndOpensTheBookASecondLater)
{
    showWorkspace(true);
    int wentHome = 0;
    // Stands in for the way home: it counts the calls and hides the workspace, so the root is over
    // the library when the rest of the download is handled.
    root->setGoRootInner([&] {
        ++wentHome;
        showWorkspace(false);
    });
    post(notif::kWebDownload);
    // The file has to be in place before the download is reported, because the report itself
    // rebuilds the library and is expected to find it. The open that follows goes by the key that
    // was reported.
    addBookFile(QStringLiteral("downloaded.pdf"));
    root->webViewDownloadOK(*root->browserOverlay().browser(), kMd5);
    EXPECT_EQ(wentHome, 1);
    EXPECT_TRUE(libraryHolds(QStringLiteral("downloaded.pdf"))) << "the new file gets its record now";
    EXPECT_TRUE(readerBook().isEmpty());
    advance(999);
    EXPECT_TRUE(readerBook().isEmpty());
    advance(1);
    EXPECT_EQ(readerBook(), kMd5) << "the book opens a second later";

    showWorkspace(false); // the open book showed it again
    root->webViewDownloadOK(*root->browserOverlay().browser(), kMd5); // from the library: no way home
    EXPECT_EQ(wentHome, 1);
}

} // namespace

namespace {

// The overlay on its own: a plain controller in a 1200 x 800 window stands for the root, the
// stand-in library keeps what a download asked of it, and the rich viewer covers the root when
// the case says so. The browser asks nothing of its observer here.
struct SilentDownloads : CIALBrowserObserver
{
    std::optional<QRectF> browserRegion(CIALBrowserViewController &, Region) override { return std::nullopt; }
    bool webViewWillDownloadFile(CIALBrowserViewController &, const QString &) override
    {
        // The failure is recorded without leaving the function, so a value still has to be
        // returned. The tests below call the overlay directly, and a call that arrives here came
        // from the browser unasked.
        ADD_FAILURE() << "the browser asked about a download";
        return false;
    }
    void webViewDownloadOK(CIALBrowserViewController &, const QString &) override
    {
        ADD_FAILURE() << "the browser reported a download";
    }
};

class RootBrowserOverlayOnItsOwn : public rootstandin::LoneRootFixture
{
protected:
    void SetUp() override
    {
        LoneRootFixture::SetUp();
        defaults().removeObjectForKey(RootBrowserOverlay::kDownloadUrlKey);
        // The clock is set to manual before any view is animated, so a slide moves when a test
        // advances it and not with real time. The tests use differences alone, so the start value
        // has no effect on them.
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().setTime(100);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
        window->setRootViewController(panes.root);
        panes.root->view()->setFrame(window->bounds());
        overlay = std::make_unique<RootBrowserOverlay>(
            RootBrowserOverlay::Root { panes, overlays, library, progress, downloads, popovers });
    }
    void TearDown() override
    {
        overlay.reset();
        panes.workspace.reset();
        window.reset();
        defaults().removeObjectForKey(RootBrowserOverlay::kDownloadUrlKey);
        LoneRootFixture::TearDown();
    }
    void advance(qint64 ms)
    {
        fnd::Clock::advance(ms);
        ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + ms / 1000.0);
        window->layoutIfNeeded();
    }
    // Makes a new workspace on every call, so a case starts with nothing but the visibility it
    // asks for. There is no reader pane here.
    void setWorkspaceShows(bool shows)
    {
        panes.workspace = std::make_shared<CvUIRidovezuzeController>();
        panes.workspace->view()->setHidden(!shows);
    }

    rootstandin::Panes panes;
    rootstandin::Overlays overlays;
    rootstandin::Library library;
    // The window is looked up when the display asks for it and not when this member is made: at
    // that point the pointer is still empty, and SetUp fills it later.
    CvUIProgressDisplay progress { [this] { return static_cast<ui::View *>(window.get()); } };
    SilentDownloads downloads;
    RootPopoverSlot popovers;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<RootBrowserOverlay> overlay;
};

TEST_F(RootBrowserOverlayOnItsOwn, TheBrowserSlidesUpOverTheLibraryUnlessTheRichViewerShowsAndKeepsItsAddress)
{
    struct Case
    {
        const char *why;
        bool richViewer;
    };
    const Case kCases[] = {
        { "over the library the browser fills the root", false },
        { "the rich viewer on screen: no browser", true },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // Set before the request, because the overlay looks for a viewer as it opens. The first
        // case ends with its browser closed and forgotten, so the empty browser expected in the
        // second can only mean that none was made.
        overlays.richViewer = c.richViewer;
        overlay->open({ { "url", "https://example.org/a" } });
        if (c.richViewer) {
            EXPECT_FALSE(overlay->browser());
            EXPECT_FALSE(overlay->onScreen());
            continue;
        }
        ASSERT_TRUE(overlay->browser());
        const auto browser = overlay->browser();
        // Lets the slide up finish before the close, so the close starts from a browser at rest
        // that fills the root.
        advance(1000);
        EXPECT_TRUE(overlay->onScreen());
        EXPECT_EQ(browser->view()->frame(), QRectF(0, 0, 1200, 800));
        overlay->close();
        EXPECT_EQ(defaults().stringForKey(RootBrowserOverlay::kDownloadUrlKey), "https://example.org/a")
            << "the next start address";
        advance(RootBrowserOverlay::kClearDelayMs);
        EXPECT_FALSE(overlay->browser()) << "forgotten once it slid down";
        EXPECT_EQ(browser->view()->superview(), nullptr);
    }
}

TEST_F(RootBrowserOverlayOnItsOwn, AHeldBookIsRefusedOnlyToTheHomeViewAndADownloadedBookOpensFromTheLibrary)
{
    insert(QStringLiteral("Book"), { { "md5", kMd5 }, { "file", "held.pdf" } });
    const QString unknown = QStringLiteral("ffffffffffffffffffffffffffffffff");
    // The first argument tells whether the home view asks. The three calls take the combinations
    // that matter: not the home view with a held book, the home view with an unknown one, and the
    // home view with a held one.
    EXPECT_TRUE(overlay->webViewWillDownloadFile(false, kMd5)) << "the browser's own ask is never refused";
    EXPECT_TRUE(overlay->webViewWillDownloadFile(true, unknown)) << "a book the library lacks";
    EXPECT_FALSE(overlay->webViewWillDownloadFile(true, kMd5)) << "a book the library holds";

    struct Case
    {
        const char *why;
        bool workspaceShows;
        int backToLibrary;
    };
    const Case kCases[] = {
        { "from the workspace the root goes back to the library first", true, 1 },
        { "from the library it stays", false, 0 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        setWorkspaceShows(c.workspaceShows);
        // The counters and the request gather over the fixture's life, so they go back to nothing
        // before each case. Otherwise the second case would count two rescans.
        library.backToLibrary = library.rescans = 0;
        library.pendingOpen.clear();
        overlay->webViewDownloadOK(unknown);
        EXPECT_EQ(library.backToLibrary, c.backToLibrary);
        EXPECT_EQ(library.rescans, 1) << "the new file gets its record at once";
        // The whole map is compared, so an extra key would fail too. It holds no delaytime, which
        // the book opening takes as a wait of one second.
        EXPECT_EQ(library.pendingOpen, (QVariantMap { { "bookmd5", unknown }, { "clearhis", false } }));
    }
}

} // namespace
