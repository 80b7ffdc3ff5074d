// The library's book grid: which books it shows in which order (one fixture store, each order),
// publishing a large library in steps on the fake clock, and renaming a book.
#include "BookGridFixture.h"
#include "LibraryHostFakes.h"

#include "base/InterfaceTheme.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "library/BookGridHeader.h"
#include "library/BookTitleEditView.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUIUserSwitchController.h"
#include "library/LibraryNotifications.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvTopic.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TextField.h"

#include <QCoreApplication>

using namespace vltest;

namespace {

// Fixture with a small library in which each sort order gives a different sequence. addTopic takes
// the id, the book, the last visit and the creation date, and {} leaves a date out.
class BookGrid : public BookGridFixture
{
protected:
    // Books: A (visited long ago, oldest notebook newest), B (the current notebook's book), C
    // (never visited), D (a short and a long identity), E (titled in its settings).
    void makeLibrary()
    {
        // File names run against the order of the letters, so a name sort cannot pass by keeping
        // the order of insertion.
        addBook(md5Of("A"), "zebra.pdf");
        addBook(md5Of("B"), "mango.pdf");
        addBook(md5Of("C"), "apple.epub");
        addBook(md5Of("D"), "kiwi.pdf", longMd5Of("D"));
        addBook(md5Of("E"), "file-of-e.pdf");
        // The title in the settings takes the place of the file name: E sorts as "Banana" and not
        // as "file-of-e".
        addConfig(md5Of("E"), "Banana");
        addTopic("a1", md5Of("A"), day(50), day(40));
        addTopic("a2", md5Of("A"), day(60), day(45));
        addTopic("b1", md5Of("B"), day(10), day(5));
        // B's visits are the oldest of all dated ones, so only its being the current notebook's
        // book can bring it to the front.
        addTopic("b2", md5Of("B"), day(20), day(6));
        addTopic("c1", md5Of("C"), {}, day(30));
        addTopic("d1", md5Of("D"), day(30), day(1));
        // d1 names the book by its short identity and d2 by its long one, so grouping has to
        // recognise both as the same book.
        addTopic("d2", longMd5Of("D"), day(40), day(2));
        addTopic("e1", md5Of("E"), day(35), {});
        save();
    }
};

TEST_F(BookGrid, OrdersBooksByRecentUseNameOrDate)
{
    makeLibrary();
    // By latest visit, after B, come A (60), D (40), E (35) and C (none). By oldest creation date
    // come A (40), C (30), B (5), D (1) and E (none). The name order ignores case, since "Banana"
    // stands after "apple".
    const struct
    {
        CvUITopicSwitchController::BookSort sort;
        QStringList books; // by their first notebook
        const char *why;
    } kCases[] = {
        { CvUITopicSwitchController::BookSort::Recent, { "b1", "a2", "d2", "e1", "c1" },
            "the current notebook's book first whatever its dates, then by the latest visit, never-visited "
            "books last; in a book the current notebook first" },
        { CvUITopicSwitchController::BookSort::Name, { "c1", "e1", "d2", "b1", "a2" },
            "apple, Banana (settings title), kiwi (both identities), mango, zebra" },
        { CvUITopicSwitchController::BookSort::Date, { "a2", "c1", "b1", "d2", "e1" },
            "by the oldest notebook's creation date, newest first; no date counts as the epoch" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Sort order and current notebook are both read while loading, so they are set before
        // loadTopics.
        setSort(c.sort);
        grid().setCurrentTopic("b1");
        grid().loadTopics({});
        // Each book is named by its first notebook, so one list checks the order of the books and
        // also which notebook leads each of them. A is seen as a2, visited on day 60 against day
        // 50 for a1.
        QStringList firsts;
        for (int i = 0; i < grid().books().size(); ++i)
            firsts.append(notebooksOf(i).first());
        EXPECT_EQ(firsts, c.books);
    }
}

TEST_F(BookGrid, KeepsABooksNotebooksTogetherNewestVisitFirst)
{
    makeLibrary();
    grid().setCurrentTopic("b1");
    grid().loadTopics({});
    // Fatal, because the lines below index into the books.
    ASSERT_EQ(grid().books().size(), 5);
    // b1 was visited on day 10 and b2 on day 20, so by visits alone b2 would lead.
    EXPECT_EQ(notebooksOf(0), QStringList({ "b1", "b2" })) << "the current notebook leads its book";
    EXPECT_EQ(notebooksOf(1), QStringList({ "a2", "a1" }));
    EXPECT_EQ(notebooksOf(2), QStringList({ "d2", "d1" }))
        << "a short and a long identity of one book form one group";
    EXPECT_EQ(grid().books().at(2).localbookmd5, longMd5Of("D")) << "the group carries the long identity";
}

TEST_F(BookGrid, PublishesALargeLibraryInStepsAtBookBoundaries)
{
    // Visits are spaced 50 days per book, giving X days 0 to 39, Y 50 to 89 and Z 100 to 139. The
    // ranges do not overlap, so the order of the books is clear.
    for (const char *name : { "X", "Y", "Z" }) {
        addBook(md5Of(name), QString(name) + ".pdf");
        for (int i = 0; i < 40; ++i)
            addTopic(QStringLiteral("%1%2").arg(name).arg(i), md5Of(name), day(i + (name[0] - 'X') * 50));
    }
    save();
    const int height = grid().loadTopics({});
    // The height covers the whole library at once, though only part of it is published. The first
    // notebook of each book counts 140 and each further one 46: 420 + 117 * 46 = 5802.
    EXPECT_EQ(height, 3 * 140 + (120 - 3) * 46);
    // A step ends only at the end of a book. After one book 40 entries are gathered, which is not
    // over 50, and after the second there are 80, so two whole books come out.
    EXPECT_EQ(grid().books().size(), 2) << "two books published when more than 50 entries gathered";
    EXPECT_EQ(grid().topicInfoList().size(), 80);
    advance(90);
    EXPECT_EQ(grid().books().size(), 2) << "the next step waits 0.1 s";
    advance(20);
    EXPECT_EQ(grid().books().size(), 3);
    EXPECT_EQ(grid().topicInfoList().size(), 120);
    // offset and count mark the book's run in topicInfoList: the third book starts after the 80
    // entries already published and holds the last 40.
    EXPECT_EQ(grid().books().at(2).offset, 80);
    EXPECT_EQ(grid().books().at(2).count, 40);

    // A new load drops the old load's pending steps.
    grid().loadTopics({});
    ASSERT_EQ(grid().books().size(), 2);
    // This load finds nothing while the step for the third book is still waiting. If that step
    // survived, a book would turn up within the 300 ms.
    grid().loadTopics(QStringLiteral("no such notebook"));
    advance(300);
    EXPECT_TRUE(grid().books().isEmpty());
    EXPECT_TRUE(grid().topicInfoList().isEmpty());
}

TEST_F(BookGrid, RenamesABookAndTheNotebooksWithItsDefaultTitle)
{
    addBook(md5Of("R"), "rivers.pdf");
    addConfig(md5Of("R"), "Rivers");
    const QString prefix = QCoreApplication::translate("Localizable", "DefaultTopicPrefix");
    // A default title is the translated prefix plus the book's title. r1 has that form and r2 does
    // not, so only r1 is tied to the book's name.
    addTopic("r1", md5Of("R"), day(1), day(1), prefix + "Rivers");
    addTopic("r2", md5Of("R"), day(2), day(1), "My own title");
    save();
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto book = tool->getBookFromMd5(md5Of("R"));
    int posted = 0;
    // Counts the announcements of a change. The handler refers to a local variable, so it is
    // removed again within the test.
    const auto observer = fnd::NotificationCenter::defaultCenter().addHandler(
        QStringLiteral("BookMetaDirty"), nullptr, [&](const fnd::Notification &) { ++posted; });

    grid().setTitle("Rivers", book);
    EXPECT_EQ(posted, 0) << "its own title changes nothing";
    // An unchanged title must not mark the notebook for syncing either, not just stay silent.
    EXPECT_FALSE(tool->getTopicFromId("r1")->boolValue(attr::kSyncdirty));

    grid().setTitle("Great Rivers", book);
    EXPECT_EQ(posted, 1);
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);

    // Read back from the store file: the rename is on disk.
    EXPECT_EQ(rows("SELECT topicid, title, syncdirty FROM e_Topic ORDER BY topicid"),
        QStringList({ "r1|" + prefix + "Great Rivers|1", "r2|My own title|~" }))
        << "only the notebook with the old default title follows, marked dirty";
    // The new title goes into the existing settings row of the book; no second row appears.
    EXPECT_EQ(rows("SELECT title FROM e_BookConfig"), QStringList({ "Great Rivers" }));
}

// Adds what opening needs: a fake host that keeps the display mode and the sheets, the notebook
// list controller, and a record of each request to open a notebook.
class OpeningBooks : public BookGrid
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the grid gets its host and list before any book
        // can be tapped.
        BookGrid::SetUp();
        grid().setGridHost(&m_host);
        grid().setUserSwitchController(m_list);
        // Each request is kept as "topicid@bookmd5", so one string checks the notebook and the
        // book sent with it.
        m_observer = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kChangeCurrentTopic, nullptr, [this](const fnd::Notification &n) {
                opened.append(n.userInfo().value("topicid").toString() + "@"
                    + n.userInfo().value("bookmd5").toString());
            });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is removed before the rest is taken down.
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
        BookGrid::TearDown();
    }
    // A tap on the cover of the item.
    void tapBook(int item) { tap(centreOf(*cellAt(item)->imageView())); }

    FakeBookGridHost m_host;
    // Shared with the grid, so a test can compare the sheet the host received with this very
    // controller.
    std::shared_ptr<CvUIUserSwitchController> m_list = std::make_shared<CvUIUserSwitchController>();
    fnd::NotificationCenter::ObserverId m_observer {};
    QStringList opened;
};

TEST_F(OpeningBooks, OneNotebookOpensAtOnceSeveralOfferTheList)
{
    addBook(md5Of("one"), "a-one.pdf");
    addTopic("only", md5Of("one"), day(1));
    addBook(md5Of("two"), "b-two.pdf");
    addTopic("first", md5Of("two"), day(1));
    addTopic("second", md5Of("two"), day(2));
    save();
    // The window's size matters below: it limits the height of the sheet.
    show(300);

    tapBook(0);
    EXPECT_EQ(opened, QStringList({ "only@" + md5Of("one") }));
    EXPECT_EQ(m_host.displayMode, 2) << "the document alone";
    EXPECT_EQ(m_host.sheet, nullptr);
    // Opening leaves no item selected in the grid.
    EXPECT_TRUE(grid().collectionView()->indexPathsForSelectedItems().isEmpty());

    // Reset so that the next check shows that offering the list leaves the display mode alone.
    // Only opening a notebook changes it.
    m_host.displayMode = 0;
    opened.clear();
    ui::ViewController importHolder; // what the note import's chooser left behind
    // The list controller is reused, so a holder from earlier use may still be set. Offering the
    // sheet has to clear it.
    m_list->setHolderController(&importHolder);
    tapBook(1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(m_host.displayMode, 0);
    ASSERT_EQ(m_host.sheet, m_list);
    // The two rows want 320, but the window of 300 allows 300 - 20 = 280. The preferred size below
    // keeps the full 320.
    EXPECT_EQ(m_host.sheetRect, QRectF(0, 0, 440, 280)) << "two rows of 160, at most the window less 20";
    EXPECT_EQ(m_list->preferredContentSize(), QSizeF(440, 320));
    EXPECT_EQ(m_list->title(), QCoreApplication::translate("Localizable", "SelectBoard"));
    // Newest visit first: day 2 before day 1.
    EXPECT_EQ(m_list->topics(), QStringList({ "second", "first" }));
    EXPECT_EQ(m_list->holderController(), nullptr) << "the sheet closes through the shell alone";
    // The list decides on its close button when it appears, so that call is made by hand before
    // the button is read.
    m_list->viewWillAppear(false);
    EXPECT_TRUE(m_list->dismissButton()->imageForState(ui::ControlStateNormal).isNull())
        << "no close cross of its own";
}

TEST_F(OpeningBooks, AnOnlyHiddenNotebookIsShownAgainAndOpened)
{
    addBook(md5Of("h"), "hidden.pdf");
    // A history date is what marks a notebook as hidden.
    addTopic("hid", md5Of("h"), day(1))->setValue(attr::kHistorydate, day(1));
    save();
    show(300);
    ASSERT_EQ(grid().books().size(), 1) << "hidden notebooks are listed";
    tapBook(0);
    EXPECT_EQ(opened, QStringList({ "hid@" + md5Of("h") }));
    // "~" stands for a null column: opening removed the history date in the store and not only in
    // memory.
    EXPECT_EQ(rows("SELECT historydate FROM e_Topic WHERE topicid = 'hid'"), QStringList({ "~" }));
}

TEST_F(OpeningBooks, EditModeOnlySelectsCloudModeOpensNothing)
{
    addBook(md5Of("e"), "e.pdf");
    addTopic("te", md5Of("e"), day(1));
    save();
    show(300);
    QVariantList selection;
    // The notification carries the complete selection each time, so the handler replaces the list
    // instead of adding to it.
    const auto observer = fnd::NotificationCenter::defaultCenter().addHandler(
        QStringLiteral("UpdateShelfEditSelection"), nullptr,
        [&](const fnd::Notification &n) { selection = n.userInfo().value("selection").toList(); });
    grid().setEditing(true);
    tapBook(0);
    EXPECT_TRUE(opened.isEmpty());
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_EQ(selection.size(), 1);
    // The selection holds book records and not notebooks, so it is compared by the book's md5.
    EXPECT_EQ(selection.first().value<store::RecordPtr>()->value(attr::kMd5).toString(), md5Of("e"));
    tapBook(0);
    EXPECT_TRUE(selection.isEmpty()) << "a second tap deselects";
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);

    // Edit mode is left first, so the next tap tests the cloud setting mode alone.
    grid().setEditing(false);
    grid().cloudSetting();
    tapBook(0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(m_host.sheet, nullptr);
}

TEST_F(OpeningBooks, ABookWithNoRecordOpensNothing)
{
    addBook(md5Of("g"), "gone.pdf");
    addTopic("tg", md5Of("g"), day(1));
    save();
    show(300);
    // The book goes away after the grid was loaded, so item 0 still stands for it while the store
    // has no record behind it.
    context()->deleteObject(CvModelTool::sharedInstance()->getBookFromMd5(md5Of("g")));
    save();
    // Called directly instead of through a tap, so the check does not depend on the cell after the
    // record is gone.
    grid().openBookAt(0);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BookGrid, HeaderFitsTheWidths)
{
    // The sort width is the view less 292/700 of it, at most 300, and centred: 300 - 125.14 =
    // 174.86 at x 62.57, while 900 would give 524.57 and is cut to 300. searchRight is the view's
    // width less 47, so 500 gives 453.
    const struct
    {
        qreal view, root;
        bool cloud, edit;
        QRectF sort;
        qreal searchRight;
        const char *why;
    } kCases[] = {
        { 500, 800, true, true, QRectF(104.29, 8, 291.43, 29), 453,
            "a middle width: 500 * 292 / 700 kept free" },
        { 900, 900, true, true, QRectF(300, 8, 300, 29), 853, "a wide view: segments at most 300 wide" },
        { 300, 360, false, false, QRectF(62.57, 8, 174.86, 29), 253,
            "narrow: no cloud button, no edit button" },
    };
    // Loads the view, so that the header exists before the loop uses it.
    grid().view();
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        grid().view()->setFrame(QRectF(0, 0, c.view, 300));
        BookGridHeader *header = grid().header();
        // The header takes the view's width and the root's width separately. The cases differ in
        // both, as with 500 inside 800.
        header->layout(c.view, c.root);
        EXPECT_EQ(!header->cloudBtn()->isHidden(), c.cloud);
        EXPECT_EQ(!header->editBtn()->isHidden(), c.edit);
        const QRectF sort = header->sortSegment()->frame();
        EXPECT_NEAR(sort.x(), c.sort.x(), 0.01);
        EXPECT_NEAR(sort.width(), c.sort.width(), 0.01);
        EXPECT_EQ(header->searchBar()->frame().right(), c.searchRight)
            << "the search bar ends at the add button";
        EXPECT_EQ(header->searchBar()->frame().left(), 0);
    }
}

TEST_F(BookGrid, TypingSearchesAfterAPauseAndSortsKeepTheSearch)
{
    addBook(md5Of("s"), "s.pdf");
    addTopic("Rivers of Europe", md5Of("s"), day(1));
    addBook(md5Of("t"), "t.pdf");
    addTopic("Mountains", md5Of("t"), day(2));
    save();
    grid().view();
    grid().loadTopics({});
    ASSERT_EQ(grid().books().size(), 2);
    // Matching ignores case: "river" finds "Rivers of Europe".
    grid().header()->searchBar()->setText("river");
    // 390 ms is just short of the pause, and the 20 ms that follow take it to 410.
    advance(390);
    EXPECT_EQ(grid().books().size(), 2) << "no search before 0.4 s without a keystroke";
    advance(20);
    ASSERT_EQ(grid().books().size(), 1);
    EXPECT_EQ(notebooksOf(0), QStringList({ "Rivers of Europe" }));

    // Segment 1 belongs to the name order, and the same number is what ends up in the defaults
    // below.
    grid().header()->sortSegment()->setSelectedSegmentIndex(1);
    grid().updateSort(CvUITopicSwitchController::BookSort::Name);
    EXPECT_EQ(
        fnd::UserDefaults::standardUserDefaults().integerForKey(CvUITopicSwitchController::kSortKey), 1);
    // Sorting loads the books again. The text typed before has to go into that load, or both books
    // would return.
    EXPECT_EQ(grid().books().size(), 1) << "the search stays";
}

TEST_F(OpeningBooks, EditButtonEntersAndLeavesEditMode)
{
    addBook(md5Of("e"), "e.pdf");
    addTopic("te", md5Of("e"), day(1));
    save();
    show(300);
    QList<QVariant> modes;
    int categoriesClosed = 0;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Keeps each editmode value in order, so a missing or doubled announcement would show.
    const auto a = center.addHandler(QStringLiteral("SwitchBar"), nullptr,
        [&](const fnd::Notification &n) { modes.append(n.userInfo().value("editmode")); });
    const auto b = center.addHandler(
        QStringLiteral("CloseCategory"), nullptr, [&](const fnd::Notification &) { ++categoriesClosed; });
    // Starts in cloud setting mode on purpose, to see that entering edit mode ends it.
    grid().cloudSetting();
    tap(centreOf(*grid().header()->editBtn()));
    EXPECT_TRUE(grid().isEditing());
    EXPECT_FALSE(grid().cloudSettingMode()) << "edit mode ends cloud setting mode";
    EXPECT_TRUE(grid().header()->cloudBtn()->isHidden());
    EXPECT_EQ(grid().header()->editBtn()->titleForState(ui::ControlStateNormal),
        QCoreApplication::translate("Localizable", "Done"));
    // The same button leaves the mode again, and the cloud button it had hidden comes back.
    tap(centreOf(*grid().header()->editBtn()));
    EXPECT_FALSE(grid().isEditing());
    EXPECT_FALSE(grid().header()->cloudBtn()->isHidden());
    EXPECT_EQ(modes, QList<QVariant>({ true, false }));
    // Both taps ask for the category list to close: one on entering and one on leaving.
    EXPECT_EQ(categoriesClosed, 2);
    // Both handlers refer to local variables, so they are removed before the test ends.
    center.removeObserverById(a);
    center.removeObserverById(b);

    tap(centreOf(*grid().header()->addBtn()));
    EXPECT_EQ(m_host.addBookOffers, 1);
}

TEST_F(OpeningBooks, ShelfRequestsRenameReloadAndCloseTheSheet)
{
    addBook(md5Of("p"), "p.pdf");
    addTopic("p1", md5Of("p"), day(1));
    addTopic("p2", md5Of("p"), day(2));
    // Only q gets a cover. p starts without one, so the cover it is given later can be seen to
    // arrive.
    addBook(md5Of("q"), "q.pdf", {}, Qt::blue);
    addTopic("q1", md5Of("q"), day(1));
    save();
    show(600);
    auto &center = fnd::NotificationCenter::defaultCenter();
    CvModelTool *tool = CvModelTool::sharedInstance();

    // The shelf's edit bar renames book q: its cell's title editor opens.
    center.post(notif::kRenameShelfItem, nullptr,
        { { "item", QVariant::fromValue(store::RecordPtr(tool->getBookFromMd5(md5Of("q")))) } });
    BookTitleEditView *editor = nullptr;
    // The editor is placed directly in the grid's view, so a search by type among the subviews
    // finds it.
    for (const auto &v : grid().view()->subviews())
        if (auto *e = dynamic_cast<BookTitleEditView *>(v.get()))
            editor = e;
    ASSERT_NE(editor, nullptr);
    // The editor offers the file name "q.pdf" without its ending.
    EXPECT_EQ(editor->textView()->text(), "q");
    // A touch on the veil ends the edit and takes the editor away.
    tap(QPointF(490, 590));
    for (const auto &v : grid().view()->subviews())
        EXPECT_EQ(dynamic_cast<BookTitleEditView *>(v.get()), nullptr);

    // New covers show after "RefreshBookThumbmails".
    EXPECT_TRUE(cellAt(0)->imageView()->image().isNull());
    tool->getBookFromMd5(md5Of("p"))
        ->setValue(attr::kThumbnail, QVariant::fromValue(fnd::PngImage(png(Qt::red))));
    // The picture is stored first and announced afterwards. The cell shows nothing new before it
    // is told to refresh.
    save();
    center.post(notif::kRefreshBookThumbmails, nullptr);
    EXPECT_FALSE(cellAt(0)->imageView()->image().isNull());

    // The list sheet goes away once the list chose a notebook.
    tapBook(0);
    // Book p has two notebooks, so the tap offers the list. Fatal, because the next check would
    // mean nothing without a sheet.
    ASSERT_NE(m_host.sheet, nullptr);
    center.post(notif::kCloseTopicSwitchPopover, nullptr);
    EXPECT_EQ(m_host.sheet, nullptr);
}

} // namespace

TEST_F(OpeningBooks, TheShelfCountsTheOpenBooksNotebookAndFollowsTheTheme)
{
    makeLibrary();
    // b1's book has the oldest visits, so in this order only an open notebook can move it to the
    // front.
    setSort(CvUITopicSwitchController::BookSort::Recent);
    const auto shelf = std::make_shared<CvUIBookShelfViewController>();
    // Creates the grid, so that m_grid is set when the shelf receives it on the next line.
    grid();
    shelf->fBooksController = m_grid;
    shelf->goBook();
    // With this text in force only the mango book would be listed. Five books below show that the
    // search was dropped.
    grid().header()->searchBar()->setText("mango");

    // The library page is drawn again while the reader holds the book of b1.
    m_host.openTopic = "b1";
    shelf->refreshHome();
    // The shelf reloads after a delay, so the clock is moved by exactly that time before the books
    // are read.
    fnd::Clock::advance(CvUIBookShelfViewController::kReloadDelayMs);
    QStringList firsts;
    for (int i = 0; i < grid().books().size(); ++i)
        firsts.append(notebooksOf(i).first());
    EXPECT_EQ(firsts, QStringList({ "b1", "a2", "d2", "e1", "c1" })) << "the open book first, then by visit";
    EXPECT_TRUE(grid().header()->searchBar()->text().isEmpty()) << "the search is let go";
    EXPECT_EQ(grid().collectionView()->backgroundColor(), toQColor(InterfaceTheme::defaultNotebookColor()));

    // A theme change recolours the grid and its header.
    const QColor before = toQColor(InterfaceTheme::defaultNotebookColor());
    // The theme is shared by the whole process, so the default is set again at the end for the
    // tests that follow.
    InterfaceTheme::setCurrentTheme("Gray", nullptr);
    const QColor notebook = toQColor(InterfaceTheme::defaultNotebookColor());
    // Fatal, because with equal colours the checks below would pass even if nothing was repainted.
    ASSERT_NE(notebook, before) << "the gray theme has its own notebook colour";
    EXPECT_EQ(grid().collectionView()->backgroundColor(), notebook);
    EXPECT_EQ(grid().header()->lineView()->backgroundColor(), notebook);
    EXPECT_EQ(grid().view()->backgroundColor(), toQColor(InterfaceTheme::defaultBackgroundColor()));
    EXPECT_EQ(
        grid().header()->line()->backgroundColor(), toQColor(InterfaceTheme::defaultOutlineSeparatorColor()));
    InterfaceTheme::setCurrentTheme("Default", nullptr);
}

TEST_F(OpeningBooks, ASendRequestShowsTheSendSheetUntilTheNotebookIsSent)
{
    makeLibrary();
    show(300);
    // Notes at the moment of the notification whether a send sheet is up. Looking only afterwards
    // could not tell which came first.
    QStringList heard;
    auto &center = fnd::NotificationCenter::defaultCenter();
    const auto observer
        = center.addHandler(notif::kClearCloudSetting, nullptr, [&](const fnd::Notification &) {
              heard.append("ClearCloudSetting with "
                  + (m_host.sharing.isEmpty() ? QString("no sheet") : m_host.sharing));
          });
    // The request names the notebook by id, and the host's sharing field then holds that id as
    // long as the sheet is up.
    center.post(notif::kEvernoteShareTopic, nullptr,
        { { "sender", QVariant() }, { "arrow", 3 }, { "topic", QStringLiteral("b2") } });
    EXPECT_EQ(heard, QStringList({ "ClearCloudSetting with no sheet" })) << "the cloud settings close first";
    EXPECT_EQ(m_host.sharing, "b2") << "the send sheet shows for the notebook";
    // Posted once the sending is done, and it takes the sheet down without naming the notebook.
    center.post(notif::kClearNotebookShare, nullptr);
    EXPECT_TRUE(m_host.sharing.isEmpty()) << "sent: the sheet goes away";
    center.removeObserverById(observer);
}
