// The root view controller in-process: its observer table, the provisional layout, the button
// colours, the first-start mark and the cloud key-value items on a fake clock, the keyboard state,
// and background and foreground against the sharing stand-ins (read from the call trace).
#include "RootTestSupport.h"

#include "app/CvUIRootObserverTable.h"
#include "app/CvUIRootViewController.h"
#include "app/CvUIWebView.h"
#include "app/KeyCommandDispatcher.h"
#include "app/RootCloudItems.h"
#include "app/RootLibraryPage.h"
#include "app/RootLibraryScanner.h"
#include "app/RootSharing.h"
#include "base/AppServices.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "epub/EPubWebView.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Keyboard.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/FakeAppServices.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Store = fnd::UbiquitousKeyValueStore;

// The shared defaults outlive each test, so a value written by one test is still there for the
// next; Root removes the three cloud-item keys for that reason.
fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// Puts the process-wide clock on a fixed time for one test; from then on time moves only through
// Clock::advance. The destructor gives the system clock back even when an ASSERT leaves the test
// early. Declare it before Root, so that the delays set while the view loads count on the manual
// clock and the root is destroyed first.
class ManualClock
{
public:
    ManualClock() { fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)); }
    ~ManualClock() { fnd::Clock::setSystem(); }
};

// The shell services, not started until the test says so.
struct FakeServices : vltest::FakeAppServices
{
    // The root polls this flag, so a test decides with it when the waiting calls may go on.
    FakeServices() { started = false; }
};

// Counts UpdateTagRootLinks posts.
struct TagLinkPosts
{
    // The handler keeps the address of this object, so a TagLinkPosts must stay where it was
    // built; the destructor removes the handler by its id before count goes away. Posts made
    // before it exists are not counted, which lets a test finish its set-up first.
    TagLinkPosts()
    {
        id = fnd::NotificationCenter::defaultCenter().addHandler(
            "UpdateTagRootLinks", nullptr, [this](const fnd::Notification &) { ++count; });
    }
    ~TagLinkPosts() { fnd::NotificationCenter::defaultCenter().removeObserverById(id); }
    quint64 id = 0;
    int count = 0;
};

// A root with its view loaded at `size`, a hidden study workspace and a fresh defaults state.
struct Root
{
    // The steps depend on their order. The keys go first, because loading a view while the
    // app-started mark is present schedules no first-start check. The panes must be set before
    // ridovezuzeController() is asked for its view, and the frame must be in place before view()
    // loads the view, since the provisional layout is taken from it.
    explicit Root(const QSizeF &size = { 1200, 800 })
        : root(std::make_shared<CvUIRootViewController>())
    {
        for (const QString &key : { RootCloudItems::kAppStartedKey, RootCloudItems::kRootTagLinksKey,
                 RootCloudItems::kHiddenBooksKey })
            defaults().removeObjectForKey(key);
        root->setPanes({ std::make_shared<CvUIRidovezuzeController>(), nullptr, nullptr });
        // Changed root tags are announced only while this workspace is hidden, so the hidden state
        // stands for the library being on screen.
        root->ridovezuzeController()->view()->setHidden(true);
        root->setInitialFrame(QRectF(QPointF(0, 0), size));
        root->view();
    }
    std::shared_ptr<CvUIRootViewController> root;
};

// The table is compared row by row with the literal list, so a row that is moved, renamed or added
// fails here and the list must be changed with it. Behaviour is checked for the last row alone,
// the key-value store's, by posting a change first from a foreign sender and then from the default
// store.
TEST(RootObservers, TheFortyOneHandlersAreRegisteredInOrderAndOnlyTheDefaultStoresChangesAreCopied)
{
    struct Row
    {
        QString notification;
        const char *handler;
    };
    const Row expected[] = {
        { "ClearContentsView", "ClearContentsView:" },
        { "UpgradeComments", "UpgradeComments:" },
        { "UpdateHashtags", "UpdateHashtags:" },
        { ui::Keyboard::kWillShowName, "keyboardWillShow:" },
        { ui::Keyboard::kDidHideName, "keyboardDidHide:" },
        { "CreateDraggingAtPoint", "createDraggingAtPoint:" },
        { "RefreshStatusBarPos", "viewWillLayoutSubviews" },
        { "ShowHUD", "ShowHUD:" },
        { "WaitHUD", "WaitHUD:" },
        { "StopWaitHUD", "StopWaitHUD:" },
        { "CloseRichView", "CloseRichView:" },
        { "OpenRichView", "OpenRichView:" },
        { "SetHomeWebViewURL", "SetHomeWebViewURL:" },
        { "RefreshHomeWebView", "RefreshHomeWebView:" },
        { ui::BackgroundMonitor::kDidEnterBackgroundName, "applicationDidEnterBackground:" },
        { ui::BackgroundMonitor::kWillEnterForegroundName, "applicationWillEnterForeground:" },
        { "ShareNotebookWithBonjour", "ShareNotebookWithBonjour:" },
        { "ShareNotebooksWithBonjour", "ShareNotebooksWithBonjour:" },
        { "AppWalkThrough", "AppWalkThrough:" },
        { "DropboxSelect", "DropboxSelect:" },
        { "WebDownload", "WebDownload:" },
        { "StopBookSummary", "StopBookSummary:" },
        { "BookSummary", "BookSummary:" },
        { "StopWebDownload", "StopWebDownload:" },
        { "RefreshTheme", "RefreshTheme:" },
        { "PopulateShelf", "PopulateShelf:" },
        { "SwitchTag", "SwitchTag:" },
        { "ShelfEditTags", "ShelfEditTags:" },
        { "PushDropboxFolderList", "PushDropboxFolderList:" },
        { "PopDropboxFolderList", "PopDropboxFolderList:" },
        { "DropboxExport", "DropboxExport:" },
        { "EvernoteExport", "EvernoteExport:" },
        { "DropboxExportSelect", "DropboxExportSelect:" },
        { "EvernoteExportSelect", "EvernoteExportSelect:" },
        { "BookImportFromEvernote", "BookImportFromEvernote:" },
        { "EvernoteAuthenticated", "EvernoteAuthenticated:" },
        { "EvernoteLogout", "EvernoteLogout:" },
        { "DropboxLogout", "DropboxLogout:" },
        { "RenderRichView", "RenderRichView:" },
        { "UpdateBooks", "updateBooks:" },
        { Store::kDidChangeExternallyName, "updateKVStoreItems:" },
    };
    const auto &table = CvUIRootObserverTable::rows();
    // Must stop the test on a mismatch, because the loop runs to table.size() and would read past
    // expected if the table were longer.
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected[i].handler);
        EXPECT_EQ(table[i].notification, expected[i].notification) << "registration order";
        EXPECT_EQ(table[i].handler, expected[i].handler);
    }
    // The handlers are seen by what they do, in their own tests (the sharing ones in the
    // sharing connection's: without a peer nothing is written).
    Root r;
    // Only the default store's changes are observed: another store's change copies nothing.
    const QString links = RootCloudItems::kRootTagLinksKey;
    // The two sides hold different values, so the default tells whether a copy took place: it
    // stays "local" or turns to "cloud".
    defaults().setObject("local", links);
    Store::defaultStore().setString("cloud", links);
    // Only the address matters: it serves as a sender that is not the default store.
    int otherStore = 0;
    // Names the same reason and key as the store's own post below, which leaves the sender as the
    // difference that keeps the value from being copied.
    fnd::NotificationCenter::defaultCenter().post(Store::kDidChangeExternallyName, &otherStore,
        { { Store::kChangeReasonKey, int(Store::ChangeReason::ServerChange) },
            { Store::kChangedKeysKey, QStringList { links } } });
    EXPECT_EQ(defaults().stringForKey(links), "local");
    Store::defaultStore().postExternalChange(Store::ChangeReason::ServerChange, { links });
    EXPECT_EQ(defaults().stringForKey(links), "cloud") << "the default store's change is copied";
}

// The books pane gets the second half of the longer side and the full length of the other; 800 by
// 800 is split by height. The frames inside the pane are in its own coordinates, so the borders
// start at 0 whichever side the pane is on.
TEST(RootConstruction, ProvisionalLayoutFollowsTheLongerSide)
{
    struct Case
    {
        QSizeF size;
        QRectF pane, table;
        const char *why;
    };
    // The table keeps 8 free at the left, right and bottom and 34 at the top. For 1200 by 800 the
    // pane is 600 by 800, so the table is 600 - 8 - 8 = 584 wide and 800 - 34 - 8 = 758 high; for
    // the square the height is 400 - 42 = 358.
    const Case cases[] = {
        { { 1200, 800 }, { 600, 0, 600, 800 }, { 8, 34, 584, 758 },
            "wider than tall: books pane on the right" },
        { { 800, 1200 }, { 0, 600, 800, 600 }, { 8, 34, 784, 558 }, "taller than wide: books pane below" },
        { { 800, 800 }, { 0, 400, 800, 400 }, { 8, 34, 784, 358 }, "square counts as tall" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Root r(c.size);
        CvUIRootViewController &root = *r.root;
        EXPECT_EQ(root.libraryPage().booksPane()->frame(), c.pane);
        EXPECT_EQ(root.libraryPage().noteTable()->frame(), c.table);
        EXPECT_EQ(root.libraryPage().webView()->frame(), c.table)
            << "the home web view takes the notes table's place";
        EXPECT_EQ(root.libraryPage().webView()->layer()->borderWidth(), 1);
        EXPECT_TRUE(root.libraryPage().webView()->scalesPageToFit());
        EXPECT_EQ(root.libraryPage().horizontalBorder()->frame(), QRectF(0, 0, c.pane.width(), 1));
        EXPECT_EQ(root.libraryPage().verticalBorder()->frame(), QRectF(0, 0, 1, c.pane.height()));
        // The bar's height is not pinned down here: only its lower edge and its width are tied to
        // the pane.
        const QRectF bar = root.libraryPage().toolBar()->frame();
        EXPECT_EQ(bar.bottom(), c.pane.height()) << "the tool bar is docked at the pane's bottom";
        EXPECT_EQ(bar.width(), c.pane.width());
        EXPECT_EQ(root.libraryPage().toolBarBorder()->frame(), QRectF(0, 0, bar.width(), 1));
        // Taking first() needs a list that is not empty, so this has to stop the test.
        ASSERT_FALSE(root.view()->subviews().isEmpty());
        EXPECT_EQ(root.view()->subviews().first().get(), root.libraryScanner().coverView())
            << "the cover view lies at index 0";
        // The right edge is at -778 + 768 = -10, so the cover view lies wholly to the left of the
        // root's visible area, with the same frame for all three root sizes.
        EXPECT_EQ(root.libraryScanner().coverView()->frame(), QRectF(-778, 0, 768, 1024));
    }
}

TEST(RootConstruction, HighlightedTitlesMixThirtyPercentTintWithWhiteKeepingTheTintsAlpha)
{
    struct Case
    {
        RgbaColor tint, expected;
        const char *why;
    };
    const Case cases[] = {
        { { 0, 0, 0, 1 }, { 0.7, 0.7, 0.7, 1 }, "black becomes 70 % white" },
        { { 1, 0.5, 0, 0.4 }, { 1, 0.85, 0.7, 0.4 }, "each channel on its own; alpha kept, not mixed" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const RgbaColor got = CvThemeColors::highlighted(c.tint);
        EXPECT_NEAR(got.red, c.expected.red, 1e-9);
        EXPECT_NEAR(got.green, c.expected.green, 1e-9);
        EXPECT_NEAR(got.blue, c.expected.blue, 1e-9);
        // Compared exactly, unlike the channels, because the alpha is passed on and not
        // calculated, so no rounding can creep in.
        EXPECT_EQ(got.alpha, c.expected.alpha);
    }
    // The formula alone is not enough: the two shelf buttons must also use it, on the default
    // tint, for their highlighted titles.
    Root r;
    const QColor want = toQColor(CvThemeColors::highlighted(InterfaceTheme::defaultTintColor()));
    EXPECT_EQ(r.root->libraryPage().tagsButton()->titleColorForState(ui::ControlStateHighlighted), want);
    EXPECT_EQ(r.root->libraryPage().editShelfButton()->titleColorForState(ui::ControlStateHighlighted), want);
}

// Counted from the loading of the view, the first check falls at 1000 ms and finds the application
// not started; then one follows every 200 ms. The 600 ms step ends on the check at 1600 and
// started turns true just after it, so 1799 still shows nothing and the check at 1800 writes the
// mark.
TEST(RootConstruction, FirstStartIsMarkedOnceAfterOneSecondAndOnlyOnceTheAppStarted)
{
    ManualClock clock;
    FakeServices services;
    Root r;
    // The raw address is the key under which this root's delayed calls are counted.
    const void *root = r.root.get();
    fnd::Clock::advance(999);
    EXPECT_FALSE(defaults().objectForKey(RootCloudItems::kAppStartedKey).isValid());
    fnd::Clock::advance(1);
    EXPECT_FALSE(defaults().objectForKey(RootCloudItems::kAppStartedKey).isValid())
        << "not before the application delegate reports its start";
    fnd::Clock::advance(600);
    services.started = true;
    fnd::Clock::advance(199);
    EXPECT_FALSE(defaults().boolForKey(RootCloudItems::kAppStartedKey)) << "polled every 0.2 s";
    fnd::Clock::advance(1);
    EXPECT_TRUE(defaults().boolForKey(RootCloudItems::kAppStartedKey));
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(root), 0) << "written once, nothing more scheduled";

    // A second root on a profile that has the mark schedules nothing.
    auto again = std::make_shared<CvUIRootViewController>();
    // Built without Root, whose constructor would remove the mark that the first root has just
    // written. Loading the view is the step that would schedule the check.
    again->view();
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(again.get()), 0);
}

TEST(RootKeyboard, ANativeEditorGainingAndLosingTypingSetsAndClearsKeyboardShowing)
{
    Root r;
    // Its address alone identifies the editor. The began and ended calls must name the same one,
    // and the ended call also leaves the shared keyboard state clear for later tests.
    int editor = 0;
    ui::Keyboard::shared().editorBegan(&editor);
    EXPECT_TRUE(r.root->keyCommandDispatcher().keyboardShowing());
    ui::Keyboard::shared().editorEnded(&editor);
    EXPECT_FALSE(r.root->keyCommandDispatcher().keyboardShowing());
}

TEST(RootSharing, TheLoadedRootListensAndTheBackgroundStopsAndRestartsTheListener)
{
    Root r;
    ASSERT_TRUE(r.root->sharing().isStarted());
    // The same listener object is read before, during and after the background, so stopping and
    // restarting must keep it alive. A port of 0 means that it does not listen; after the return a
    // port above 0 is enough, not necessarily the former one.
    services::BonjourListener *listener = r.root->sharing().connection().listener();
    ASSERT_TRUE(listener);
    EXPECT_GT(listener->port(), 0);
    // The two monitor notifications are posted by hand, which drives the root's handlers without
    // the process really changing state.
    fnd::NotificationCenter::defaultCenter().post(ui::BackgroundMonitor::kDidEnterBackgroundName);
    EXPECT_EQ(listener->port(), 0) << "no connections taken in the background";
    fnd::NotificationCenter::defaultCenter().post(ui::BackgroundMonitor::kWillEnterForegroundName);
    EXPECT_GT(listener->port(), 0);
}

// Each row sets local and cloud values, posts one change and reads the defaults back. InitialSync
// passes no keys and takes over only values that are not empty, so a new, empty cloud store cannot
// wipe the local ones. ServerChange copies the keys it names, empty or not, and a change without a
// reason is dropped.
TEST(RootKeyValueItems, InitialSyncKeepsLocalValuesOverEmptyCloudValuesAndChangedKeysCopyExactly)
{
    ManualClock clock;
    FakeServices services;
    services.started = true;
    Store &store = Store::defaultStore();
    const QString links = RootCloudItems::kRootTagLinksKey;
    const QString hidden = RootCloudItems::kHiddenBooksKey;
    struct Case
    {
        // An empty optional selects the post that carries no reason at all.
        std::optional<Store::ChangeReason> reason;
        QStringList keys;
        QString cloudLinks; // null: removed from the store
        QByteArray cloudHidden;
        QVariant wantLinks, wantHidden; // the defaults afterwards (local: "local", "L")
        // The clock is not advanced in this test, so only posts made inside the call are counted.
        // The ServerChange row with both keys therefore expects 0: that announcement comes from a
        // later poll.
        int posts; // UpdateTagRootLinks at once
        const char *why;
    };
    const Case cases[] = {
        { Store::ChangeReason::InitialSync, {}, "", {}, "local", QByteArray("L"), 0,
            "an empty cloud store copies and posts nothing" },
        { Store::ChangeReason::InitialSync, {}, "t1,t2", "H", "t1,t2", QByteArray("H"), 1,
            "an initial value is copied and announced at once" },
        { Store::ChangeReason::ServerChange, { links, hidden }, "", {}, "", QByteArray(), 0,
            "a changed key is copied even when empty" },
        { Store::ChangeReason::ServerChange, { "other" }, "t9", "X", "local", QByteArray("L"), 0,
            "other keys are ignored" },
        { std::nullopt, { links }, "t9", {}, "local", QByteArray("L"), 0, "no reason: nothing happens" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Has to come before the local values, since its constructor removes both keys from the
        // defaults.
        Root r;
        defaults().setObject("local", links);
        defaults().setObject(QByteArray("L"), hidden);
        // The default store is shared by all rows, so both items are set each time. The literal ""
        // gives a QString that is empty but not null, so those rows store an empty string and do
        // not remove the key.
        c.cloudLinks.isNull() ? store.removeObjectForKey(links) : store.setString(c.cloudLinks, links);
        store.setData(c.cloudHidden, hidden);
        // Built after the set-up, so that count starts at the change itself.
        TagLinkPosts posts;
        if (c.reason)
            store.postExternalChange(*c.reason, c.keys);
        else
            store.postExternalChangeWithoutReason(c.keys);
        EXPECT_EQ(defaults().objectForKey(links), c.wantLinks);
        EXPECT_EQ(defaults().objectForKey(hidden), c.wantHidden);
        EXPECT_EQ(posts.count, c.posts);
    }
}

// Separates copying from announcing: the default is updated at once, even before the start, while
// the UpdateTagRootLinks post waits for the application. started turns true at 1000 ms; at 1199
// nothing has come, and the poll at 1200 posts once. The second change shows that a visible study
// workspace holds the post back.
TEST(RootKeyValueItems, ChangedRootTagsAreAnnouncedAfterTheStartAndOnlyWhileTheLibraryShows)
{
    ManualClock clock;
    FakeServices services;
    Root r;
    Store::defaultStore().setString("t1", RootCloudItems::kRootTagLinksKey);
    TagLinkPosts posts;
    Store::defaultStore().postExternalChange(
        Store::ChangeReason::ServerChange, { RootCloudItems::kRootTagLinksKey });
    EXPECT_EQ(defaults().stringForKey(RootCloudItems::kRootTagLinksKey), "t1");
    fnd::Clock::advance(1000);
    EXPECT_EQ(posts.count, 0) << "not before the application started";
    services.started = true;
    fnd::Clock::advance(199);
    EXPECT_EQ(posts.count, 0) << "polled every 0.2 s";
    fnd::Clock::advance(1);
    EXPECT_EQ(posts.count, 1);

    r.root->ridovezuzeController()->view()->setHidden(false);
    Store::defaultStore().postExternalChange(
        Store::ChangeReason::ServerChange, { RootCloudItems::kRootTagLinksKey });
    // A full second spans five polls of 200 ms, so a post that was merely late would still be
    // seen.
    fnd::Clock::advance(1000);
    EXPECT_EQ(posts.count, 1) << "the study workspace shows: the default changes, nothing is posted";
}

} // namespace
