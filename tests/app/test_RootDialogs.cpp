// The root's dialogs in-process over a touch window on manual clocks: the import popover of the
// add button, the walk-through start, closing presented dialogs, saving with the wait display,
// the account notices, and the Dropbox and Evernote dialogs with signed-out engines (a test
// switch links a Dropbox account); then, in a launched application, a sign-out notice switching an
// open preferences window to its Cloud pane. The dialogs are also run on their own against
// stand-ins of the root.
#include "LaunchedApp.h"
#include "RootStandIns.h"
#include "RootTestSupport.h"
#include "app/AppDelegate.h"
#include "app/AppMenuBar.h"
#include "app/AppNotifications.h"
#include "app/CvUIProgressDisplay.h"
#include "app/PreferencesWindowController.h"
#include "app/RootDialogs.h"
#include "app/RootPopoverSlot.h"
#include "app/RovudozevAppDelegate.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIPopoverController.h"
#include "exchange/CvUIFileImportViewController.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/Window.h"
#include "reader/ReaderNotifications.h"
#include "support/WaitUntil.h"
#include "sync/dropbox/DropboxFolderListController.h"
#include "sync/dropbox/DropboxSettingsController.h"
#include "sync/evernote/EvernoteSettingsController.h"

#include <QApplication>
#include <QMainWindow>

namespace {

// Runs the dialogs inside a complete root, with sync engines owned by the fixture and a counter in
// place of the preferences window.
class RootDialogsTest : public roottest::RootFixture
{
protected:
    void SetUp() override
    {
        RootFixture::SetUp();
        window = rootInWindow();
        // The add button shows whatever menu was set here; without one it opens no popover.
        root->dialogs().setImportMenu(std::make_shared<CvUIFileImportViewController>());
        RootDialogs::Services s;
        // The services hand out pointers to the fixture's members, so they must not be called once
        // the fixture is gone.
        s.dropbox = [this] { return &dropbox; };
        s.evernote = [this] { return &evernote; };
        // Only counts the request; no window opens in these tests.
        s.openPreferences = [this] { ++preferencesOpened; };
        root->dialogs().setServices(s);
        trace.clear();
    }
    void TearDown() override
    {
        // Closed first, while the window and the root it is shown over still exist.
        root->dismissPopover();
        window.reset();
        RootFixture::TearDown();
        // The animation clock is shared by the whole process, so manual mode must not carry over
        // into later tests.
        ui::AnimationClock::shared().setManual(false);
    }
    // Lets animations finish.
    void settle() { ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 2); }
    // The frame is in the root view's coordinates, which lets a test work out the arrow tip
    // directly from the numbers it passes.
    std::shared_ptr<ui::View> senderAt(const QRectF &frame)
    {
        auto v = std::make_shared<ui::View>(frame);
        root->view()->addSubview(v);
        return v;
    }
    // Null when no Dropbox dialog is open, since casting a null pointer gives null. It is looked
    // up afresh on each call because closing the dialog clears the field behind it.
    ui::NavigationController *home() const
    {
        return dynamic_cast<ui::NavigationController *>(root->dialogs().open().dropboxHomeController.get());
    }

    std::shared_ptr<ui::Window> window;
    // Signed out until a test links an account.
    DropboxSyncManager dropbox;
    EverNoteSyncManager evernote;
    int preferencesOpened = 0;
};

// The theme's page colour converted to the type that views report, so that the two can be
// compared.
QColor pageColor()
{
    return toQColor(InterfaceTheme::defaultBookPageColor());
}

} // namespace

TEST_F(RootDialogsTest, AddBookTwiceLeavesOnePopoverAtTheSecondSender)
{
    auto first = senderAt(QRectF(100, 100, 40, 40));
    auto second = senderAt(QRectF(600, 100, 40, 40));
    root->addBook(first.get());
    // Holding a shared pointer keeps the first popover alive after it is replaced. Its visibility
    // can then still be read, and the second popover cannot reuse its address and upset the
    // comparison below.
    std::shared_ptr<CvUIPopoverController> firstPopover = root->popovers().current();
    ASSERT_TRUE(firstPopover);
    root->addBook(second.get());
    ASSERT_TRUE(root->popovers().current());
    EXPECT_NE(root->popovers().current(), firstPopover);
    EXPECT_FALSE(firstPopover->isPopoverVisible()) << "the first one closed";
    EXPECT_TRUE(root->popovers().current()->isPopoverVisible());
    EXPECT_EQ(root->popovers().current()->popoverPreferContentSize(), QSizeF(240, 160));
    const ui::PopoverPlacement &placement = root->popovers().current()->popover()->placement();
    EXPECT_EQ(placement.arrowDirection, ui::PopoverArrowDirectionUp);
    // The middle of the second sender: 600 plus half of its 40 points. The first sender would have
    // given 120.
    EXPECT_DOUBLE_EQ(placement.arrowTip.x(), 620) << "anchored at the second sender";
    EXPECT_EQ(root->dialogs().importMenu()->view()->backgroundColor(), pageColor());

    // The library's bottom "+": no room below, so the menu shows above it, whole.
    const QRectF bounds = root->view()->bounds();
    // The sender's top is 40 points above the bottom edge and it is 40 high, so it ends exactly at
    // that edge.
    root->addBook(senderAt(QRectF(20, bounds.height() - 40, 40, 40)).get());
    ASSERT_TRUE(root->popovers().current());
    EXPECT_EQ(
        root->popovers().current()->popover()->placement().arrowDirection, ui::PopoverArrowDirectionDown);
    EXPECT_TRUE(root->popovers().current()->isPopoverVisible());
}

TEST_F(RootDialogsTest, WalkThroughClosesThePopoverAtOnceAndStartsAfterItsDelay)
{
    root->addBook(senderAt(QRectF(100, 100, 40, 40)).get());
    std::shared_ptr<CvUIPopoverController> open = root->popovers().current();
    // Counted on this root's own pending call: a root another test left behind may hear the post too.
    const void *dialogs = &root->dialogs();
    // The delay is given in seconds while the clock counts milliseconds: 3 becomes 3000, so the
    // call is still pending at 2999 and runs with the one after.
    fnd::NotificationCenter::defaultCenter().post(notif::kAppWalkThrough, nullptr, { { "delay", 3 } });
    EXPECT_FALSE(root->popovers().current());
    EXPECT_FALSE(open->isPopoverVisible());
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(dialogs), 1);
    fnd::Clock::advance(2999);
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(dialogs), 1) << "not before 3 s";
    // Read just before the last millisecond, so that a rise can only come from the call that falls
    // due then. The check asks for more rather than exactly one more, because another root may
    // have heard the post as well.
    const int imports = services.quickGuideImports;
    fnd::Clock::advance(1);
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(dialogs), 0);
    EXPECT_GT(services.quickGuideImports, imports) << "the walk-through imports the quick guide";
    fnd::NotificationCenter::defaultCenter().post(notif::kAppWalkThrough);
    // Advancing by zero runs what is already due without letting time pass.
    fnd::Clock::advance(0);
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(dialogs), 0) << "no delay: at once";
}

TEST_F(RootDialogsTest, DismissModalClearsTheDialogFieldsAndPostsAfterTheDismissal)
{
    // The fields get plain controllers that are not the presented dialog, so the test shows that
    // all five are cleared whatever is on screen.
    root->dialogs().open().settingController = std::make_shared<ui::ViewController>();
    root->dialogs().open().dropboxHomeController = std::make_shared<ui::ViewController>();
    root->dialogs().open().dropboxSettingController = std::make_shared<ui::ViewController>();
    root->dialogs().open().dropboxFolderController = std::make_shared<ui::ViewController>();
    root->dialogs().open().evernoteSettingController = std::make_shared<ui::ViewController>();
    auto dialog = std::make_shared<ui::ViewController>();
    dialog->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    root->presentViewController(dialog, false);
    int posts = 0;
    const quint64 id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kRefreshStatusBarPos, root.get(), [&posts](const fnd::Notification &) { ++posts; });
    // Two stages follow: the fields are empty as soon as this returns, but the notification waits
    // until the dismissal animation has run, which settle() brings about.
    root->dismissModalViewController();
    EXPECT_FALSE(root->dialogs().open().settingController || root->dialogs().open().dropboxHomeController
        || root->dialogs().open().dropboxSettingController || root->dialogs().open().dropboxFolderController
        || root->dialogs().open().evernoteSettingController);
    EXPECT_EQ(posts, 0) << "not before the dismissal finished";
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(posts, 1);
    // The handler holds a reference to the local counter, so it has to be removed before the test
    // returns.
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
}

TEST_F(RootDialogsTest, SavingWithTheWaitDisplaySavesThenStopsIt)
{
    // Left unsaved, so there is a change for the save below to write.
    insert("Topic", { { "topicid", "T-pending" } });
    root->waitHUD(root->view(), false, "Updating");
    ASSERT_TRUE(root->progressDisplay()->HUD());
    root->savedb_waiting();
    EXPECT_FALSE(root->progressDisplay()->HUD());
    store::StoreError error;
    // A second coordinator is opened on the same store file with the same model. The count then
    // comes from the file, not from objects the first context still holds in memory.
    const auto coordinator
        = store::StoreCoordinator::open(m_store->managedObjectModel(), m_store->storePath(), {}, &error);
    ASSERT_TRUE(coordinator) << error.message.toStdString();
    store::Context reopened(coordinator, store::Context::MergePolicy::StoreWins);
    EXPECT_EQ(reopened.count(store::FetchRequest("Topic")), 1) << "the pending change is on disk";
}

TEST_F(RootDialogsTest, AccountNoticesAskForTheCloudPaneAndSettingOpensPreferences)
{
    QStringList indexes;
    // Gathers the pane name out of each request, so the check covers the number of requests as
    // well as what they ask for.
    const quint64 id
        = fnd::NotificationCenter::defaultCenter().addHandler(notif::kRefreshQuickDialog, root.get(),
            [&indexes](const fnd::Notification &n) { indexes << n.userInfo().value("index").toString(); });
    for (const char *notice : { "EvernoteAuthenticated", "EvernoteLogout", "DropboxLogout" })
        fnd::NotificationCenter::defaultCenter().post(QString::fromLatin1(notice));
    // One request for each notice, none dropped and none doubled.
    EXPECT_EQ(indexes, (QStringList { "cloudSetting", "cloudSetting", "cloudSetting" }));
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    root->setting(nullptr);
    // Exactly one also shows that the three notices before it did not open the preferences by
    // themselves; only the setting action does.
    EXPECT_EQ(preferencesOpened, 1);
}

TEST_F(RootDialogsTest, DropboxHomeOpensTheAccountScreenAloneOrPushesTheBrowserLater)
{
    struct Case
    {
        const char *account; // linked account's user name; empty: none
        // Controllers in the dialog once the push delay is over: the account screen, plus the
        // browser when it was pushed.
        int stackAfterDelay;
        const char *why;
    };
    const Case cases[] = {
        { "", 1, "signed out: the account screen alone" },
        { "ada", 2, "linked: the folder browser is pushed 0.2 s later" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Linked before the dialog is asked for, so the account state is in place whenever the
        // dialog looks at it.
        dropbox.linkAccountForTesting(c.account);
        fnd::NotificationCenter::defaultCenter().post(notif::kDropboxSelect);
        ASSERT_TRUE(home());
        EXPECT_EQ(root->presentedViewController(), home());
        EXPECT_EQ(home()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
        // Moves the animation clock only. The delayed push runs on fnd::Clock, so it is still
        // pending after this, as the check at 199 ms confirms.
        settle();
        EXPECT_EQ(home()->view()->frame().size(), RootDialogs::kDropboxSize);
        auto *settings = dynamic_cast<DropboxSettingsController *>(
            root->dialogs().open().dropboxSettingController.get());
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->preferredContentSize(), RootDialogs::kDropboxSize)
            << "500 x 600 over the library";
        ASSERT_EQ(settings->navigationItem()->rightBarButtonItems().size(), 1);
        EXPECT_EQ(settings->navigationItem()->rightBarButtonItems().at(0)->title(), "Done");
        // One millisecond short of the 0.2 s delay; the single step further down completes the
        // 200.
        fnd::Clock::advance(199);
        EXPECT_EQ(home()->viewControllers().size(), 1);
        fnd::Clock::advance(1);
        // The push has only started at this point, and its animation needs the other clock to
        // move.
        settle();
        EXPECT_EQ(home()->viewControllers().size(), c.stackAfterDelay);
        if (c.stackAfterDelay == 2) {
            // The field and the top of the stack must be the same object, since later steps reach
            // the browser through either.
            EXPECT_EQ(home()->topViewController(), root->dialogs().open().dropboxFolderController.get());
            EXPECT_EQ(home()->topViewController()->title(), "Dropbox");
        }
        // The Done button closes the dialog.
        root->dismissModalViewController();
        settle();
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // Cleared so that the next case starts without a dialog, and home() cannot return the one
        // from this round.
        EXPECT_FALSE(root->dialogs().open().dropboxHomeController);
    }
    // Leaves the engine signed out.
    dropbox.linkAccountForTesting({});
}

TEST_F(RootDialogsTest, PushDropboxFolderListNeedsAnAccountAndStartsAgainAtTheRoot)
{
    // Opened while signed out, so the stack holds the account screen alone. fnd::Clock is not
    // advanced in this test, so changes to the stack come from the notification and the pushes
    // below, not from the delayed push.
    root->dropboxHome(nullptr);
    settle();
    fnd::NotificationCenter::defaultCenter().post("PushDropboxFolderList");
    EXPECT_EQ(home()->viewControllers().size(), 1) << "no account: nothing happens";
    dropbox.linkAccountForTesting("ada");
    // Two browsers are stacked by hand to stand for a user who has gone down into a folder:
    // account screen, /Books, /Books/Old.
    home()->pushViewController(
        std::make_shared<DropboxFolderListController>(nullptr, nullptr, "/Books"), false);
    home()->pushViewController(
        std::make_shared<DropboxFolderListController>(nullptr, nullptr, "/Books/Old"), false);
    ASSERT_EQ(home()->viewControllers().size(), 3);
    fnd::NotificationCenter::defaultCenter().post("PushDropboxFolderList");
    settle();
    // Three controllers become two: both old browsers are popped before the new one goes on.
    // Pushing without popping would give four.
    ASSERT_EQ(home()->viewControllers().size(), 2) << "back to the account screen, then a fresh browser";
    auto *fresh = dynamic_cast<DropboxFolderListController *>(home()->topViewController());
    ASSERT_TRUE(fresh);
    // The new browser does not take over the folder the user was in.
    EXPECT_EQ(fresh->path(), "/");
    // The field follows the new browser; left alone, it would not match what is on screen.
    EXPECT_EQ(root->dialogs().open().dropboxFolderController.get(), fresh);
    EXPECT_EQ(fresh->preferredContentSize(), RootDialogs::kDropboxSize);
    dropbox.linkAccountForTesting({});
}

TEST_F(RootDialogsTest, DropboxExportWithoutAPopoverStillClosesTheDialog)
{
    root->dropboxHome(nullptr);
    settle();
    ASSERT_TRUE(root->presentedViewController());
    // Makes sure that the export notice finds no popover to close, which must not keep it from
    // closing the dialog.
    ASSERT_FALSE(root->popovers().current());
    fnd::NotificationCenter::defaultCenter().post("DropboxExport");
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(root->dialogs().open().dropboxHomeController);
}

TEST_F(RootDialogsTest, EvernoteChoosersAreCentredDialogsOnTheAccountScreenWhileSignedOut)
{
    struct Case
    {
        const char *notification;
        // Whether the notification names the view it came from; without one the chooser must still
        // open.
        bool withSender;
        QSizeF size;
        // The export chooser is stored in the fields and the import one is not, so closing the
        // dialog fields reaches only the former.
        bool kept; // in the root's dialog fields
        bool closeButton;
        const char *why;
    };
    const Case cases[] = {
        { "EvernoteExportSelect", true, QSizeF(400, 400), true, true, "export: a Close button, fields kept" },
        { "BookImportFromEvernote", false, QSizeF(500, 500), false, false,
            "import without sender: zero rect" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Low on the left, far from the root's middle, so a popover anchored at the sender could
        // not pass for a centred one.
        auto sender = senderAt(QRectF(50, 700, 40, 40));
        QVariantMap info;
        if (c.withSender)
            info.insert("sender", QVariant::fromValue(static_cast<ui::View *>(sender.get())));
        // The sender goes in as a plain ui::View pointer, because the receiver has to ask the
        // variant for exactly the type that was stored.
        fnd::NotificationCenter::defaultCenter().post(QString::fromLatin1(c.notification), nullptr, info);
        ASSERT_TRUE(root->popovers().current());
        EXPECT_EQ(root->popovers().current()->mode(), CvUIPopoverController::Mode::Package);
        EXPECT_TRUE(root->popovers().current()->preferDialogPresent());
        EXPECT_EQ(root->popovers().current()->popoverPreferContentSize(), c.size);
        const ui::PopoverPlacement &placement = root->popovers().current()->popover()->placement();
        EXPECT_EQ(placement.arrowDirection, ui::PopoverArrowDirectionUnknown) << "centred, no arrow";
        // The middle of a 1200 x 800 root, with and without a sender.
        EXPECT_EQ(placement.contentFrame.center(), QPointF(600, 400));
        auto *navigation
            = dynamic_cast<ui::NavigationController *>(root->popovers().current()->contentViewController());
        ASSERT_TRUE(navigation);
        EXPECT_EQ(navigation->view()->backgroundColor(), pageColor());
        ASSERT_EQ(navigation->viewControllers().size(), 1);
        auto *settings = dynamic_cast<EvernoteSettingsController *>(navigation->topViewController());
        ASSERT_TRUE(settings);
        EXPECT_EQ(bool(root->dialogs().open().evernoteSettingController), c.kept);
        EXPECT_EQ(settings->navigationItem()->leftBarButtonItems().size(), c.closeButton ? 1 : 0);
        // The same controller class serves both choosers, and this mode tells them apart: on for
        // the import, off for the export.
        EXPECT_EQ(settings->importBookMode(), !c.kept);
        // Gives a delayed load a full second to happen before checking that none did.
        fnd::Clock::advance(1000);
        EXPECT_EQ(trace.count("EvernoteSettingsController::loadChooser"), 0) << "signed out: no chooser";
        // Closing by a click outside forgets the popover and the dialog fields.
        CvUIPopoverController *open = root->popovers().current().get();
        // Calls the handler that a click outside would reach, with the popover that is still in
        // the slot.
        root->dialogs().popoverControllerDidDismissPopover(*open);
        // Queued events are run before the slot is checked, so a release that is posted to the
        // event loop counts as well as one done inside the handler.
        QCoreApplication::processEvents();
        EXPECT_FALSE(root->popovers().current());
        EXPECT_FALSE(
            root->dialogs().open().evernoteSettingController || root->dialogs().open().dropboxHomeController);
    }
    // Opens the chooser again, this time without user info, so that there is one for the export's
    // end to close.
    fnd::NotificationCenter::defaultCenter().post("EvernoteExportSelect");
    fnd::NotificationCenter::defaultCenter().post("EvernoteExport");
    EXPECT_FALSE(root->popovers().current()) << "the export's end closes the chooser";
}

// Goes through a real application launch, since the notice has to travel from the root to a window
// that the menu bar owns.
TEST(RootDialogsLaunched, SigningOutSwitchesAnOpenPreferencesWindowToTheCloudPane)
{
    const launchedapp::FirstStartPromptsSeen promptsSeen;
    QMainWindow window;
    // The window takes ownership of the host widget. The delegate is declared after the window and
    // so is destroyed first, while the host it was given still exists.
    auto *host = new ui::HostWidget(&window);
    window.setCentralWidget(host);
    // A fresh temporary folder keeps the launch away from existing data.
    AppDelegate delegate(&window, host, QString::fromStdString(vltest::makeTempDir("data")));
    delegate.applicationDidFinishLaunching();
    // The root controller may not exist yet when the launch call returns, so the test waits up to
    // 10 seconds. The application object is checked first because it too may still be null.
    ASSERT_TRUE(vltest::waitUntil(
        [&delegate] { return delegate.rovudozevApp() && delegate.rovudozevApp()->rootController(); }, 10000));
    // Searches the top-level widgets by object name and counts only a visible one, so a window
    // that exists but is hidden does not pass as shown.
    auto preferencesShown = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "Preferences" && w->isVisible())
                return true;
        return false;
    };
    // The first notice comes before a preferences window has been opened: it may switch an open
    // window but must not bring one up.
    fnd::NotificationCenter::defaultCenter().post("DropboxLogout");
    EXPECT_FALSE(preferencesShown()) << "with no preferences window open nothing shows";
    delegate.menuBar()->openPreferences();
    PreferencesWindowController *prefs = delegate.menuBar()->preferencesWindowController();
    // Starting on pane 0 makes the change to 1 below the work of the notice, not the pane the
    // window opened with.
    ASSERT_EQ(prefs->selectedIndex(), 0);
    fnd::NotificationCenter::defaultCenter().post("DropboxLogout");
    EXPECT_EQ(prefs->selectedIndex(), 1) << "the Cloud pane";
    EXPECT_TRUE(preferencesShown());
    delegate.requestQuit();
}

namespace {

// The dialogs on their own: a plain controller in a 1000 x 700 window stands for the root (what it
// presents and its popover are what the user sees), the import menu is whatever the case sets,
// and the library's page is built into the stand-in root's view for its Dropbox button.
class RootDialogsOnItsOwn : public rootstandin::LoneRootFixture
{
protected:
    // Builds what the dialogs stand on before the dialogs themselves: clock, window, root view,
    // then the library page.
    void SetUp() override
    {
        LoneRootFixture::SetUp();
        ui::AnimationClock::shared().setManual(true);
        // A fixed start time, so that animations do not depend on when the test runs.
        ui::AnimationClock::shared().setTime(100);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 700));
        window->setRootViewController(panes.root);
        panes.root->view()->setFrame(window->bounds());
        library.page.build(*panes.root->view());
        // A fatal failure in the set-up keeps the test body from running without the button.
        ASSERT_TRUE(library.page.dropboxButton());
        dialogs = std::make_unique<RootDialogs>(panes, library, popovers);
        // No preferences service is given, as no test on this fixture uses the setting action.
        RootDialogs::Services s;
        s.dropbox = [this] { return &dropbox; };
        s.evernote = [this] { return &evernote; };
        dialogs->setServices(s);
    }
    void TearDown() override
    {
        dialogs->dismissPopover();
        dialogs.reset();
        window.reset();
        LoneRootFixture::TearDown();
        ui::AnimationClock::shared().setManual(false);
    }
    // Steps the animation clock alone; delayed calls such as the browser push need fnd::Clock
    // advanced separately.
    void settle() { ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 2); }
    ui::NavigationController *home() const
    {
        return dynamic_cast<ui::NavigationController *>(dialogs->open().dropboxHomeController.get());
    }

    rootstandin::Panes panes;
    rootstandin::Library library;
    // Owned by the fixture and shared with the dialogs, so a test can see what is open without
    // asking them.
    RootPopoverSlot popovers;
    std::shared_ptr<ui::Window> window;
    DropboxSyncManager dropbox;
    EverNoteSyncManager evernote;
    // Declared last, after the objects handed to its constructor, so it would be destroyed before
    // them even without the explicit reset.
    std::unique_ptr<RootDialogs> dialogs;
};

TEST_F(RootDialogsOnItsOwn, TheImportMenuPointsUpAtItsSenderInTheRootAndShowsNothingBeforeTheLaunchMadeIt)
{
    auto sender = std::make_shared<ui::View>(QRectF(300, 200, 40, 40));
    panes.root->view()->addSubview(sender);
    // Asked for before a menu has been set, which must end quietly with the slot still empty.
    dialogs->addBook(sender.get());
    EXPECT_TRUE(popovers.isEmpty()) << "no import menu yet: nothing to show";

    dialogs->setImportMenu(std::make_shared<CvUIFileImportViewController>());
    dialogs->addBook(sender.get());
    ASSERT_FALSE(popovers.isEmpty());
    EXPECT_TRUE(popovers.current()->isPopoverVisible());
    // The popover shows the very menu that was set, not a copy or a new one.
    EXPECT_EQ(popovers.current()->contentViewController(), dialogs->importMenu().get());
    EXPECT_EQ(popovers.current()->popoverPreferContentSize(), RootDialogs::kImportMenuSize);
    const ui::PopoverPlacement &placement = popovers.current()->popover()->placement();
    EXPECT_EQ(placement.arrowDirection, ui::PopoverArrowDirectionUp);
    // The sender's left edge at 300 plus half its width of 40.
    EXPECT_DOUBLE_EQ(placement.arrowTip.x(), 320) << "no shelf: anchored in the root's view";
    EXPECT_EQ(dialogs->importMenu()->view()->backgroundColor(), pageColor());
}

TEST_F(
    RootDialogsOnItsOwn, TheDropboxDialogShowsOnTheRootPushesTheBrowserOnlyWhenLinkedAndClosesWithItsFields)
{
    struct Case
    {
        const char *account; // the linked account's user name; empty: none
        int stackAfterDelay;
        const char *why;
    };
    const Case kCases[] = {
        { "", 1, "signed out: the account screen alone" },
        { "ada", 2, "linked: the folder browser 0.2 s later" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        dropbox.linkAccountForTesting(c.account);
        // Calls the dialogs directly where the test with the full root posts a notification, so no
        // wiring of the root takes part.
        dialogs->dropboxSelect();
        ASSERT_TRUE(home());
        EXPECT_EQ(panes.root->presentedViewController(), home());
        settle();
        EXPECT_EQ(home()->view()->frame().size(), RootDialogs::kDropboxSize);
        // Only the state after the whole delay matters here; the exact moment of the push is
        // checked with the full root.
        fnd::Clock::advance(RootDialogs::kPushDelayMs);
        settle();
        EXPECT_EQ(home()->viewControllers().size(), c.stackAfterDelay);

        // Counted afresh for each case, with the handler removed inside the loop, so a handler
        // from the first case cannot add to the second or write to a counter that is gone.
        int statusPosts = 0;
        const quint64 id = fnd::NotificationCenter::defaultCenter().addHandler(notif::kRefreshStatusBarPos,
            panes.root.get(), [&statusPosts](const fnd::Notification &) { ++statusPosts; });
        dialogs->dismissModalViewController();
        // Checked before the animation runs: the fields are dropped when the dismissal starts, not
        // when it ends.
        EXPECT_FALSE(dialogs->open().dropboxHomeController || dialogs->open().dropboxSettingController
            || dialogs->open().dropboxFolderController);
        settle();
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        EXPECT_EQ(panes.root->presentedViewController(), nullptr);
        EXPECT_EQ(statusPosts, 1) << "the root lays out again once the dialog is gone";
    }
    dropbox.linkAccountForTesting({});
}

TEST_F(RootDialogsOnItsOwn, TheEvernoteChoosersAreCentredInTheRootAndAClickOutsideForgetsThem)
{
    struct Case
    {
        // A pointer to the member function that opens the chooser, so both choosers go through the
        // same steps.
        void (RootDialogs::*open)(ui::View *);
        QSizeF size;
        bool kept; // in the dialog fields
        const char *why;
    };
    const Case kCases[] = {
        { &RootDialogs::evernoteExportSelect, RootDialogs::kEvernoteExportSize, true, "the export chooser" },
        { &RootDialogs::bookImportFromEvernote, RootDialogs::kEvernoteImportSize, false, "the book import" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        (dialogs.get()->*c.open)(nullptr);
        // Both are opened with a null sender, which must not stop the popover from showing.
        ASSERT_FALSE(popovers.isEmpty());
        EXPECT_EQ(popovers.current()->popoverPreferContentSize(), c.size);
        // Half of the 1000 x 700 window, which the root's view fills.
        EXPECT_EQ(popovers.current()->popover()->placement().contentFrame.center(), QPointF(500, 350))
            << "centred in the root";
        EXPECT_EQ(bool(dialogs->open().evernoteSettingController), c.kept);
        // Stands for the click outside. The slot has to be empty afterwards, or the next case
        // would start with this popover still in it.
        dialogs->popoverControllerDidDismissPopover(*popovers.current());
        QCoreApplication::processEvents();
        EXPECT_TRUE(popovers.isEmpty());
        EXPECT_FALSE(dialogs->open().evernoteSettingController || dialogs->open().dropboxHomeController);
    }
}

} // namespace
