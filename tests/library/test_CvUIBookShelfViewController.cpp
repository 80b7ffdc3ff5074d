// The home shelf as one screen: its columns under the layout rules, the tabs and what each puts in
// the content panel, the category panel, and the coalesced refresh.
#include "LibraryHostFakes.h"
#include "library/CvBookTagViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUIHashtagViewController.h"
#include "library/CvUITopicSelectController.h"
#include "library/CvUITopicSwitchController.h"
#include "library/LibraryNotifications.h"
#include "library/ShelfHost.h"
#include "model/AppStoreServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/TabBar.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"
#include "review/CvUIHomeNotesController.h"
#include "review/ReviewNotifications.h"
#include "support/TestHome.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Runs the home shelf in a window against a fake host, under a clock that the tests move by hand.
// SetUp builds the shelf and hands it its list controllers and host. show() puts it on screen,
// which starts it on the stored tab, and settle() lays it out and lets its delayed loads run. The
// tests then drive it by tab, notification or direct call and read the result from the view tree,
// the stored defaults and the host. Some call TearDown and SetUp themselves to get a fresh shelf,
// so the two must stay repeatable as a pair.
class Shelf : public testing::Test
{
protected:
    void SetUp() override
    {
        // The services and the clock are in place before the shelf is made, and both stored keys
        // are removed, so no earlier test or case decides the starting tab or the cloud item.
        // m_host is a member that lives on through a TearDown and SetUp pair, and nothing here
        // clears the count requests it has gathered.
        AppStoreServices::setCurrent(&m_services);
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        defaults().removeObjectForKey(CvUIBookShelfViewController::kShelfIndexKey);
        defaults().removeObjectForKey(CvUIBookShelfViewController::kUseICloudSyncKey);
        m_shelf = std::make_shared<CvUIBookShelfViewController>();
        m_shelf->fBooksController = std::make_shared<CvUITopicSwitchController>();
        m_shelf->fTopicsController = std::make_shared<CvUITopicSelectController>();
        m_shelf->fNotesController = std::make_shared<CvUIHomeNotesController>();
        m_shelf->fTagsController = std::make_shared<CvBookTagViewController>();
        m_host.hashtags = std::make_shared<CvUIHashtagViewController>();
        m_shelf->setHost(&m_host);
        m_switches = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kSwitchBar, nullptr, [this](const fnd::Notification &) { ++m_switchBars; });
    }
    void TearDown() override
    {
        // The guard turns a second call in a row into a no-op. Delayed calls are cancelled by the
        // shelf's address, so that has to happen while m_shelf still holds the object.
        if (!m_shelf)
            return;
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_switches);
        m_shelf->setHost(nullptr);
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(m_shelf.get()));
        m_window.reset();
        m_shelf.reset();
        m_host.dropbox.reset();
        fnd::Clock::setSystem();
        AppStoreServices::setCurrent(nullptr);
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }

    // The shelf over a window of `size`, started (its stored tab chosen) and laid out.
    CvUIBookShelfViewController &show(QSizeF size = { 1200, 800 })
    {
        m_window = std::make_shared<ui::Window>(QRectF(QPointF(0, 0), size));
        m_shelf->view()->setFrame(m_window->bounds());
        m_window->addSubview(m_shelf->sharedView());
        m_shelf->viewWillAppear(false);
        settle();
        return *m_shelf;
    }
    void settle()
    {
        // Marking the view first makes layoutIfNeeded do its work even if nothing has changed
        // since the last pass. Moving the clock by the notes list's load delay means that calls
        // due within that time have run when settle() returns.
        m_shelf->view()->setNeedsLayout();
        m_shelf->view()->layoutIfNeeded();
        m_shelf->viewWillLayoutSubviews();
        fnd::Clock::advance(CvUIBookShelfViewController::kNotesLoadDelayMs);
    }
    // The list whose view shows in the content panel, in front.
    ui::View *front() const
    {
        // Later subviews lie over earlier ones, so the last is the one in front. An empty panel
        // gives null, which fails a comparison instead of crashing it.
        const auto subs = m_shelf->topicsPanel()->subviews();
        return subs.isEmpty() ? nullptr : subs.last().get();
    }

    // Declared before the host, the shelf and the window, so it is destroyed after them.
    AppStoreServices m_services { QString::fromStdString(vltest::makeTempDir("shelf")) };
    vltest::FakeShelfHost m_host;
    std::shared_ptr<CvUIBookShelfViewController> m_shelf;
    std::shared_ptr<ui::Window> m_window;
    quint64 m_switches = 0;
    int m_switchBars = 0;
};

} // namespace

TEST_F(Shelf, TheColumnsFollowTheWidthAndHeightOfThePane)
{
    // The sizes lie on either side of two limits: 639 and 640 wide, 369 and 370 high. At 639 the
    // panel is 639 - 150 = 489 wide, at 640 it is 640 - 216 = 424, and at 1200 by 369 it gets all
    // 1200.
    const struct
    {
        QSizeF size;
        qreal side;
        bool help, support;
        qreal alpha;
        const char *why;
    } kCases[] = {
        { { 639, 800 }, 150, false, true, 1, "narrow: a 150-point column without the help button" },
        { { 640, 800 }, 216, true, true, 1, "640 wide: the full column and its help button" },
        { { 1200, 369 }, 0, true, false, 0,
            "low: transparent bars, no support button, the panel takes it all" },
        { { 1200, 370 }, 216, true, true, 1, "370 high: as wide" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Each row needs a newly started shelf. On the first pass this throws away the one that
        // gtest's own SetUp call made.
        TearDown();
        SetUp();
        CvUIBookShelfViewController &shelf = show(c.size);
        // The button's own hidden flag goes by the width: in the 369-high case it is still not
        // hidden, although the bars are transparent.
        EXPECT_EQ(shelf.helpButton()->isHidden(), !c.help);
        EXPECT_EQ(m_host.supportHidden, !c.support);
        EXPECT_EQ(shelf.topicsPanel()->frame(),
            QRectF(c.side, CvUIBookShelfViewController::kTabBarHeight, c.size.width() - c.side,
                c.size.height() - CvUIBookShelfViewController::kTabBarHeight));
        EXPECT_EQ(shelf.tabBar()->frame(),
            QRectF(0, 0, c.size.width(), CvUIBookShelfViewController::kTabBarHeight));
        for (ui::View *bar : { shelf.mainBar(), shelf.hashtagsBar(), shelf.editBar() })
            EXPECT_EQ(bar->alpha(), c.alpha);
        // With no column there is no position to check; the alpha of 0 is what hides the bars.
        // With a 216 column the category panel spans 0 to 216, the navigation column starts at
        // -216 and the edit bar at 216, the panel's own left edge.
        if (c.side > 0) {
            EXPECT_EQ(shelf.hashtagsBar()->frame().x(), 0) << "the category panel takes the column";
            EXPECT_EQ(shelf.hashtagsBar()->frame().width(), c.side);
            EXPECT_EQ(shelf.mainBar()->frame().x(), -c.side) << "the navigation column stays out to the left";
            EXPECT_EQ(shelf.editBar()->frame().x(), c.side) << "the edit bar lies under the panel";
        }
    }
}

TEST_F(Shelf, EachTabPutsItsListInThePanel)
{
    const struct
    {
        QVariant stored;
        int index;
        const char *tab; // the selected tab item's title key, or none
        const char *why;
    } kCases[] = {
        { QVariant(), 1, "Books", "no stored tab: the books" },
        { 0, 0, nullptr, "0: the Dropbox home" },
        { 2, 2, "Ridovezuzes", "2: the notebooks" },
        { 4, 4, nullptr, "4: the notes list, no tab item selected" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        TearDown();
        SetUp();
        // An invalid QVariant leaves the key absent, which differs from a stored 0: absent opens
        // tab 1, while 0 opens the Dropbox home.
        if (c.stored.isValid())
            defaults().setInteger(c.stored.toInt(), CvUIBookShelfViewController::kShelfIndexKey);
        CvUIBookShelfViewController &shelf = show();
        EXPECT_EQ(shelf.currentHomeIndex(), c.index);
        ui::TabBarItem *selected = shelf.tabBar()->selectedItem();
        // c.tab only says whether an item should be selected. Which one follows from the index: 1
        // is bookBarItem, 2 is boardsBarItem.
        if (c.tab)
            EXPECT_TRUE(selected && selected == (c.index == 1 ? shelf.bookBarItem() : shelf.boardsBarItem()));
        else
            EXPECT_EQ(selected, nullptr);
        ui::View *books = shelf.fBooksController->view();
        // Other lists are stacked over the grid and do not replace it, which is why case 1 finds
        // the grid itself in front.
        EXPECT_EQ(books->superview(), shelf.topicsPanel()) << "the book grid stays at the back";
        EXPECT_EQ(books->frame(), shelf.topicsPanel()->bounds());
        switch (c.index) {
        case 0:
            // TearDown empties this pointer and SetUp does not fill it, so a value here was made
            // while this shelf was starting. The check is fatal because the next line dereferences
            // it.
            ASSERT_NE(m_host.dropbox, nullptr);
            EXPECT_EQ(front(), m_host.dropbox->view());
            EXPECT_TRUE(shelf.hashtagsPane()->subviews().isEmpty()) << "no category list";
            break;
        case 1:
            EXPECT_EQ(front(), books);
            break;
        case 2:
            EXPECT_EQ(front(), shelf.fTopicsController->view());
            EXPECT_FALSE(shelf.fTopicsController->isPicker()) << "the chooser shows its grid of cards";
            break;
        case 4:
            EXPECT_EQ(front(), shelf.fNotesController->view());
            EXPECT_EQ(m_host.hashtags->view()->superview(), shelf.hashtagsPane()) << "the hashtags beside it";
            break;
        }
        // Tabs 1 and 2 share the tag tree. Tab 4 fills the same pane with the hashtags, and tab 0
        // leaves it empty.
        if (c.index == 1 || c.index == 2)
            EXPECT_EQ(shelf.fTagsController->view()->superview(), shelf.hashtagsPane())
                << "the tag tree beside it";
    }
}

TEST_F(Shelf, TabsSwitchListsAndChoosingTheSameTabPostsNothing)
{
    CvUIBookShelfViewController &shelf = show();
    ASSERT_EQ(shelf.currentHomeIndex(), 1);
    // Starting the shelf may already have posted, so the count begins here.
    m_switchBars = 0;
    shelf.selectIndex(1);
    EXPECT_EQ(m_switchBars, 0) << "the same tab again: the edit bar is not told";
    // SetUp removed the key and a missing value reads as 0, so a 1 proves that the index was
    // written since.
    EXPECT_EQ(defaults().objectForKey(CvUIBookShelfViewController::kShelfIndexKey).toInt(), 1);

    shelf.tabBar()->setSelectedItem(nullptr);
    const QRectF notebooks = shelf.tabBar()->frameForItem(shelf.boardsBarItem());
    // A null view converts to window coordinates, which beginTouch works in. The touch ends at the
    // same point 0.05 s later, so the choice comes through the bar's own touch handling and not
    // from a direct chooseTabItem call.
    const QPointF at = shelf.tabBar()->convertPointTo(notebooks.center(), nullptr);
    const double t = 10;
    const int touch = m_window->beginTouch(at, t);
    m_window->endTouch(touch, at, t + 0.05);
    settle();
    EXPECT_EQ(shelf.currentHomeIndex(), 2) << "a click on the Notebooks tab";
    EXPECT_EQ(m_switchBars, 1) << "the edit bar closes";
    EXPECT_EQ(front(), shelf.fTopicsController->view());
    EXPECT_EQ(defaults().objectForKey(CvUIBookShelfViewController::kShelfIndexKey).toInt(), 2);

    // Index 3 brings up the same notes list that a stored index of 4 does.
    shelf.chooseTabItem(shelf.tagsBarItem());
    settle();
    EXPECT_EQ(shelf.currentHomeIndex(), 3);
    EXPECT_EQ(front(), shelf.fNotesController->view());
    EXPECT_EQ(shelf.fTopicsController->view()->superview(), nullptr) << "the chooser left the panel";
}

TEST_F(Shelf, WithoutCloudSyncTheTabBarHasThreeItemsAndTheCloudItemNeverStaysSelected)
{
    CvUIBookShelfViewController &shelf = show();
    EXPECT_EQ(shelf.tabBar()->items().size(), 3);
    TearDown();
    SetUp();
    // Set after SetUp, which removes the key, and before show(), which starts the shelf. TearDown
    // leaves it stored; the next SetUp clears it.
    defaults().setBool(true, CvUIBookShelfViewController::kUseICloudSyncKey);
    CvUIBookShelfViewController &synced = show();
    ASSERT_EQ(synced.tabBar()->items().size(), 4);
    int manages = 0;
    // The handler refers to the local counter, so it must be removed before the function returns.
    // The fatal check above comes before the registration, so its early return leaves no handler
    // behind.
    const quint64 id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kICloudManage, nullptr, [&](const fnd::Notification &) { ++manages; });
    synced.chooseTabItem(synced.cloudBarItem());
    EXPECT_EQ(synced.tabBar()->selectedItem(), synced.bookBarItem()) << "the books tab stays selected";
    EXPECT_EQ(manages, 1) << "the cloud dialog is asked for";
    EXPECT_EQ(synced.currentHomeIndex(), 1);
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
}

TEST_F(Shelf, RefreshesInABurstLoadOnceAndNothingLoadsUnderTheWorkspace)
{
    CvUIBookShelfViewController &shelf = show();
    shelf.selectIndex(2);
    settle();
    // Taking the view out by hand gives a sign to watch: a reload puts it back, so its superview
    // tells whether one has run.
    shelf.fTopicsController->view()->removeFromSuperview();
    for (int i = 0; i < 3; ++i) {
        // With D for the reload delay, the calls come at 0, D/2 and D and the checks at D/2, D and
        // 3D/2. A wait counted from the first call would end at D and fail the second check, so
        // each call has to restart it. The last wait ends at 2D, which the advance after the loop
        // passes.
        shelf.refreshHome();
        fnd::Clock::advance(CvUIBookShelfViewController::kReloadDelayMs / 2);
        EXPECT_EQ(shelf.fTopicsController->view()->superview(), nullptr) << "nothing reloads within 0.05 s";
    }
    fnd::Clock::advance(CvUIBookShelfViewController::kReloadDelayMs);
    EXPECT_EQ(shelf.fTopicsController->view()->superview(), shelf.topicsPanel()) << "the last one reloads";

    m_host.workspace = true;
    // Taken out again, so that a reload that ignored the host's workspace flag would put it back
    // and fail the check.
    shelf.fTopicsController->view()->removeFromSuperview();
    shelf.reloadTopics();
    EXPECT_EQ(shelf.fTopicsController->view()->superview(), nullptr)
        << "under the workspace nothing is shown";
}

TEST_F(Shelf, TheDueCountShowsAsOneBadgeBesideTheNotesTab)
{
    CvUIBookShelfViewController &shelf = show();
    // counts holds the callbacks the shelf passed when it asked for the number of due cards, and
    // the test answers by calling one. The check is fatal because back() on an empty container is
    // undefined.
    ASSERT_FALSE(m_host.counts.empty()) << "the start counts the due cards";
    // Looks for badges by type among the direct subviews, so a leftover one is found even when
    // badge() points to a newer one.
    const auto badges = [&] {
        int n = 0;
        for (const auto &sub : shelf.view()->subviews())
            n += dynamic_cast<ui::BadgeView *>(sub.get()) != nullptr;
        return n;
    };
    // The 0 between 7 and 12 checks that the badge goes away and can then be made again.
    const struct
    {
        int count;
        const char *text; // none: no badge
    } kCases[] = { { 0, nullptr }, { 7, "7" }, { 0, nullptr }, { 12, "12" } };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.count);
        m_host.counts.back()(c.count);
        EXPECT_EQ(shelf.dueCount(), c.count);
        if (!c.text) {
            EXPECT_EQ(shelf.badge(), nullptr);
            EXPECT_EQ(badges(), 0);
            continue;
        }
        ASSERT_NE(shelf.badge(), nullptr);
        EXPECT_EQ(shelf.badge()->text(), c.text);
        ui::View *item = shelf.tabBar()->viewForItem(shelf.tagsBarItem());
        ASSERT_NE(item, nullptr);
        // The tab's view sits inside the tab bar and the badge in the shelf's view, so the
        // rectangle is converted to the shelf's coordinates before the two are compared.
        const QRectF notes = item->convertRectTo(item->bounds(), shelf.view());
        EXPECT_EQ(shelf.badge()->frame().x(), notes.right() - CvUIBookShelfViewController::kBadgeInset);
        EXPECT_EQ(shelf.badge()->frame().y(), notes.top());
        // The badge lies over the tab's right end, so taking touches would keep them from the tab
        // beneath.
        EXPECT_FALSE(shelf.badge()->isUserInteractionEnabled());
    }
    // Two counts in quick succession leave one badge.
    fnd::NotificationCenter::defaultCenter().post(notif::kRecalcDueCount, nullptr);
    fnd::NotificationCenter::defaultCenter().post(notif::kRecalcDueCount, nullptr);
    // The start and the two posts make at least three requests, so the last two callbacks belong
    // to the posts. They are answered in the order asked, 3 and then 4, and the 4 must replace the
    // 3 without adding a second badge.
    ASSERT_GE(m_host.counts.size(), 3u);
    m_host.counts[m_host.counts.size() - 2](3);
    m_host.counts.back()(4);
    EXPECT_EQ(badges(), 1);
    EXPECT_EQ(shelf.badge()->text(), "4");
}
