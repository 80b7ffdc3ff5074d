// The notebook list of a book: its rows (own notebooks newest visit first, then the notebooks
// using the book), what a tap does in each mode, the map pictures, a new notebook, and the rows'
// commands (rename, delete, clone) read back from the store.
#include "BookGridFixture.h"
#include "LibraryHostFakes.h"

#include "base/views/CvUIPopoverController.h"
#include "library/CvUIUserSwitchController.h"
#include "library/CvUserTableViewCell.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookListHost.h"
#include "library/NotebookTitleEditView.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/EverNoteSyncManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"

#include <QDir>

namespace vltest {
namespace {

// Overriding userInfo() alone makes this service count as signed in, the first of the two
// conditions under which the list takes in linked notebooks.
class SignedInNoteService : public EverNoteSyncManager
{
public:
    std::optional<QVariantMap> userInfo() const override { return QVariantMap { { "username", "reader" } }; }
};

// Holds one list controller and its fake host. A test writes notebooks and notes, calls save(),
// shows the list with showList(), and then reads the result from the rows, from the topic ids,
// from SQL on the store, or from the notifications collected in posted.
class NotebookList : public BookGridFixture
{
protected:
    void SetUp() override
    {
        BookGridFixture::SetUp();
        m_list->setHost(&m_host);
        // One handler sorts the notifications by name and writes three kinds into posted, leaving
        // out the others. The strings keep their order of arrival, so a single comparison checks
        // content and sequence. A switch to notebook a becomes "ChangeCurrentTopic:a@" followed by
        // the book's md5.
        m_observer = fnd::NotificationCenter::defaultCenter().addHandler(
            QString(), nullptr, [this](const fnd::Notification &n) {
                if (n.name() == notif::kChangeCurrentTopic)
                    posted.append("ChangeCurrentTopic:" + n.userInfo().value("topicid").toString() + "@"
                        + n.userInfo().value("bookmd5").toString());
                else if (n.name() == notif::kCloseTopicSwitchPopover
                    || n.name() == notif::kRefreshHomeWebView)
                    posted.append(n.name());
            });
    }
    // The order matters. The handler captures this fixture, so it goes first; the base fixture is
    // taken down last, after the list that works on its store.
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
        // Delayed calls are found by the list's address, so they must be cancelled while m_list
        // still holds it; after reset() the pointer would be null.
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(m_list.get()));
        m_list.reset();
        // A service registered by a test is a local of the test body and is gone by now, so the
        // registration must not outlive the test.
        AppStoreServices::current()->setEvernoteSyncManager(nullptr);
        BookGridFixture::TearDown();
    }

    // The list of `md5` in a window, as the library's chooser or the reader pane's manager shows it.
    void showList(const QString &md5, bool edit = false)
    {
        ui::AnimationClock::shared().setManual(true);
        // On a repeated call the list is still showing in the previous window. It is taken out
        // with a complete disappearance first, so that begin and end calls stay paired before
        // m_window is replaced.
        if (m_list->isAppeared()) {
            m_list->beginAppearanceTransition(false, false);
            m_list->view()->removeFromSuperview();
            m_list->endAppearanceTransition();
        }
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 900));
        // The modes are set before updateDB() and before the appearance, so the rows are built for
        // the right mode from the start. Import mode is forced off here, so a test of that mode
        // cannot use this function.
        m_list->setEditMode(edit);
        m_list->setImportNotesMode(false);
        m_list->updateDB(md5);
        // The width of 440 enters the expected size of the map pictures, so changing it changes
        // that expectation too.
        m_list->view()->setFrame(QRectF(0, 0, 440, 800));
        m_list->beginAppearanceTransition(true, false);
        m_window->addSubview(m_list->sharedView());
        m_list->endAppearanceTransition();
        // Layout is requested directly, so the table has its rows when the function returns.
        m_list->viewWillLayoutSubviews();
        m_list->tableView()->layoutSubviews();
    }
    // Lays the table out first, so a row changed by a reload is current. The cast is unchecked:
    // the indexes must name a row that the table is showing. Fetch the cell again after a reload
    // instead of keeping the pointer.
    CvUserTableViewCell *row(int section, int item)
    {
        m_list->tableView()->layoutSubviews();
        return static_cast<CvUserTableViewCell *>(
            m_list->tableView()->cellForRowAtIndexPath({ section, item }));
    }
    // Gives the text of the first badge that is not hidden. A row without a visible badge gives an
    // empty string.
    QString badgeOf(CvUserTableViewCell *cell)
    {
        for (const ui::ViewPtr &sub : cell->noteCountView()->subviews())
            if (const auto *badge = dynamic_cast<const ui::BadgeView *>(sub.get());
                badge && !badge->isHidden())
                return badge->text();
        return {};
    }
    // The result is in the coordinates of m_window, as the tests pass it to tap(), so showList()
    // must have run before.
    QPointF rowCentre(int section, int item)
    {
        ui::TableView *table = m_list->tableView();
        return table->convertRectTo(table->rectForRowAtIndexPath({ section, item }), m_window.get()).center();
    }
    // Sends the button's action directly, without a touch travelling through the window, so it
    // does not prove that the button can be reached by a tap.
    void press(ui::Button *button) { button->sendActionsForControlEvents(ui::ControlEventTouchUpInside); }

    // Declared before m_list, which is given its address in SetUp(); members are destroyed in
    // reverse order, so the host outlives the list.
    FakeNotebookListHost m_host;
    std::shared_ptr<CvUIUserSwitchController> m_list = std::make_shared<CvUIUserSwitchController>();
    fnd::NotificationCenter::ObserverId m_observer {};
    QStringList posted;
};

TEST_F(NotebookList, RowsListTheBooksNotebooksWithTitlesAndCounts)
{
    const QString md5 = md5Of("rivers");
    addBook(md5, "rivers.pdf");
    addTopic("old", md5, day(1), day(1), "Old notes");
    addTopic("new", md5, day(5), day(2), "New notes");
    // Its days are the latest of all, so it would stand first if it were let in. Its absence while
    // signed out therefore comes from the filter and not from the order.
    auto linked = addTopic("linked", md5, day(9), day(3), "Linked");
    linked->setValue(attr::kIslink, true);
    // This notebook belongs to another book and only names this one in its book list, which puts
    // it into refTopics() and the second section.
    auto other = addTopic("other", md5Of("lakes"), day(2), day(2), "Lakes and rivers");
    other->setValue(attr::kBooklist, md5);
    addNote("n1", "old", md5);
    addNote("n2", "old", md5);
    addNote("n3", "old", md5, "n1"); // a member of n1's group
    addNote("n4", "new", md5);
    save();
    showList(md5);

    EXPECT_EQ(m_list->topics(), QStringList({ "new", "old" }))
        << "newest visit first, no linked notebook signed out";
    EXPECT_EQ(m_list->refTopics(), QStringList({ "other" }));
    ASSERT_EQ(m_list->tableView()->numberOfSections(), 2);
    EXPECT_EQ(m_list->tableView()->rectForRowAtIndexPath({ 0, 0 }).height(), 160);
    EXPECT_EQ(row(0, 0)->textLabel()->text(), "New notes");
    EXPECT_EQ(badgeOf(row(0, 1)), "2") << "the grouped note is not counted";
    EXPECT_EQ(row(1, 0)->textLabel()->text(), "Lakes and rivers");
    EXPECT_EQ(row(0, 0)->accessoryType(), ui::TableViewCell::AccessoryType::DisclosureIndicator);
    EXPECT_TRUE(row(0, 0)->menuBtn()->isHidden());
    // All four notes are counted here, n3 included, across both notebooks. The badge of "old"
    // differs: it shows 2 for its three notes because n3 sits in the group of n1.
    EXPECT_EQ(CvUIUserSwitchController::getNoteCount(QString()), 4) << "no notebook: every note";

    // A signed-in note service lists its linked notebooks that it knows.
    SignedInNoteService service;
    // Signing in does not change the rows by itself; the test calls updateDB() again to have the
    // notebooks chosen anew.
    AppStoreServices::current()->setEvernoteSyncManager(&service);
    m_list->updateDB(md5);
    EXPECT_EQ(m_list->topics(), QStringList({ "new", "old" })) << "a linked notebook without its service id";
    // The second condition: a linked notebook also needs its service id. The value is set without
    // a save, so updateDB() has to see the changed object and not just the stored row.
    linked->setValue(attr::kEvernoteid, "guid-1");
    m_list->updateDB(md5);
    EXPECT_EQ(m_list->topics(), QStringList({ "linked", "new", "old" }));
}

// Both modes are tried on the same row. As posted is not cleared in between, anything sent in
// manage mode would also spoil the final comparison.
TEST_F(NotebookList, ATapSwitchesToTheNotebookOnlyOutsideManageMode)
{
    const QString md5 = md5Of("rivers");
    addBook(md5, "rivers.pdf");
    addTopic("a", md5, day(1));
    addTopic("b", md5, day(2));
    save();

    showList(md5, true);
    EXPECT_FALSE(row(0, 0)->menuBtn()->isHidden()) << "manage mode: the row's commands";
    EXPECT_FALSE(row(0, 0)->cloneBtn()->isHidden());
    ui::Button *clone = row(0, 0)->cloneBtn();
    // The label gets its final bounds in the button's layout, and the truncation check below
    // measures against those bounds.
    clone->layoutSubviews();
    EXPECT_EQ(clone->titleLabel()->text(), QCoreApplication::translate("Localizable", "CloneNotebook"));
    EXPECT_FALSE(clone->titleLabel()->isTruncated(clone->titleLabel()->bounds().size()))
        << "the button's word shows whole";
    EXPECT_FALSE(m_list->barBack()->isHidden());
    EXPECT_EQ(m_list->tableView()->frame().top(), 44) << "the band keeps the top";
    // Notebook b was visited on day 2 and a on day 1, so row 1 is a.
    tap(rowCentre(0, 1));
    EXPECT_TRUE(posted.isEmpty()) << "manage mode: a tap opens nothing";

    showList(md5, false);
    tap(rowCentre(0, 1));
    // The switch must be announced before the request to close the popover.
    EXPECT_EQ(posted, QStringList({ "ChangeCurrentTopic:a@" + md5, "CloseTopicSwitchPopover" }));
}

// Import mode turns the question round: it offers notebooks with notes in the given books, as
// sources for the current notebook.
TEST_F(NotebookList, ImportModeOffersTheOtherNotebooksAndWaitsForAChoice)
{
    const QString md5 = md5Of("rivers");
    addBook(md5, "rivers.pdf");
    addTopic("mine", md5, day(1));
    // Notebooks a and b belong to other books, but each holds a note in this one, which is what
    // gets them offered. The notebook "mine" also has such a note and is left out only because it
    // is the current one.
    addTopic("a", md5Of("x"), day(1));
    addTopic("b", md5Of("y"), day(1));
    addNote("m1", "mine", md5);
    addNote("a1", "a", md5);
    addNote("b1", "b", md5);
    save();
    // The view is loaded directly because showList() would switch import mode off again.
    m_list->view();
    m_list->setImportNotesMode(true);
    m_list->setCurrTopic("mine");
    // The button is in place before the list is filled, so the check below can see that filling
    // the list without a selection disables it.
    auto import = ui::BarButtonItem::withTitle("Import", ui::BarButtonItem::Style::Plain, {});
    m_list->navigationItem()->setRightBarButtonItem(import);
    m_list->updateDBFromBookList({ md5 });
    EXPECT_TRUE(m_list->topics().isEmpty());
    QStringList offered = m_list->refTopics();
    // Both notebooks have the same day, so their order is not part of what is tested.
    offered.sort();
    EXPECT_EQ(offered, QStringList({ "a", "b" })) << "the notebook notes go into is never offered";
    EXPECT_FALSE(import->isEnabled());
    m_list->setSelectedTopics({ "b" });
    EXPECT_TRUE(import->isEnabled());
    EXPECT_EQ(m_list->selectedTopics(), QStringList({ "b" }));
    m_list->setSelectedTopics({});
    EXPECT_FALSE(import->isEnabled());
}

// Follows one picture through its life: dropped while the list is in no window, kept once shown,
// reused on reload, and asked for anew after the list has gone and come back.
TEST_F(NotebookList, MapPicturesAreKeptWhileShownAndDrawnAgainOnReturn)
{
    const QString md5 = md5Of("rivers");
    addBook(md5, "rivers.pdf");
    addTopic("a", md5, day(2));
    addTopic("b", md5, day(1));
    save();

    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    m_list->view();
    m_list->saveMindMapThumbnail({ { "topicid", "a" }, { "image", picture } });
    showList(md5);
    EXPECT_TRUE(m_list->cachedThumbnail("a").isNull()) << "a picture for a list in no window is dropped";
    // A row may ask more than once during repeated layouts. Removing duplicates keeps the first of
    // each, so the order of the rows is still checked.
    m_host.asked.removeDuplicates();
    ASSERT_EQ(m_host.asked, QStringList({ "a", "b" }));
    // The width is the view's 440 less 140, doubled: 600 by 200.
    EXPECT_EQ(m_host.askedSize, QSizeF((440 - 140) * 2, 200));
    EXPECT_EQ(m_host.askedZoom, 0.3);

    // The list is now in a window, so the same call that was dropped before keeps the picture and
    // puts it on the row of b.
    m_list->saveMindMapThumbnail({ { "topicid", "b" }, { "image", picture } });
    EXPECT_EQ(row(0, 1)->boardThumb()->image().size(), QSizeF(20, 10));
    EXPECT_TRUE(row(0, 0)->boardThumb()->image().isNull()) << "other rows are untouched";
    // The record is emptied before the reload, so what it holds afterwards was asked for by the
    // reload alone. Only a is still without a picture.
    m_host.asked.clear();
    m_list->tableView()->reloadData();
    m_list->tableView()->layoutSubviews();
    m_host.asked.removeDuplicates();
    EXPECT_EQ(m_host.asked, QStringList({ "a" })) << "a kept picture is not drawn again";

    // The list disappears and appears again without leaving its window, so it is the appearance
    // cycle that discards the kept picture of b.
    m_list->beginAppearanceTransition(false, false);
    m_list->endAppearanceTransition();
    m_host.asked.clear();
    m_list->beginAppearanceTransition(true, false);
    m_list->endAppearanceTransition();
    m_list->tableView()->layoutSubviews();
    m_host.asked.removeDuplicates();
    EXPECT_EQ(m_host.asked, QStringList({ "a", "b" })) << "shown again, every picture is drawn again";
}

TEST_F(NotebookList, ANewNotebookNeedsATitleAndComesFirst)
{
    const QString md5 = md5Of("rivers");
    // This book is added with a colour, unlike those of the other tests; the new notebook's
    // thumbnails column is expected to be filled below.
    addBook(md5, "rivers.pdf", {}, Qt::blue);
    addTopic("a", md5, day(1));
    save();
    showList(md5, true);
    EXPECT_FALSE(m_list->createBtn()->isHidden());
    press(m_list->createBtn());
    ui::AlertController *alert = m_list->alert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->isVisible());
    EXPECT_FALSE(alert->buttonAtIndex(1)->isEnabled()) << "no empty title";
    alert->setTextFieldText(0, "Field notes");
    // The text was set by code and not typed, so the button's state is asked for again by hand.
    alert->refreshFirstOtherButton();
    EXPECT_TRUE(alert->buttonAtIndex(1)->isEnabled());
    // Button 1 confirms here; dismissing with it is what creates the notebook.
    alert->dismissWithButtonIndex(1);

    ASSERT_EQ(m_list->topics().size(), 2);
    const QString made = m_list->topics().first();
    EXPECT_NE(made, "a") << "the new notebook is listed first";
    // The columns come back joined by bars. The first 1 is the mark for a pending sync, the second
    // the result of IS NOT NULL.
    EXPECT_EQ(
        rows("SELECT title, localbookmd5, syncdirty, thumbnails IS NOT NULL FROM e_Topic WHERE topicid = '"
            + made.toUtf8() + "'"),
        QStringList({ "Field notes|" + md5 + "|1|1" }));
    EXPECT_TRUE(posted.contains("RefreshHomeWebView"));

    // A book that is not in the library gets no new notebook.
    showList(md5Of("gone"), true);
    EXPECT_TRUE(m_list->createBtn()->isHidden());
}

// Covers both refusals first, then a cancelled deletion, then one carried out, checking the store
// after each stage.
TEST_F(NotebookList, DeletingRefusesTheOnlyAndTheOpenNotebookAndRecordsTheDeletion)
{
    const QString md5 = md5Of("rivers");
    addBook(md5, "rivers.pdf");
    // The sole notebook of its book, for the refusal to delete the last one.
    addTopic("only", md5Of("lakes"), day(1));
    addTopic("a", md5, day(3));
    addTopic("b", md5, day(2));
    addTopic("open", md5, day(1));
    addNote("n1", "b", md5);
    // An earlier deletion is already on record, so the test can tell appending to the list from
    // overwriting it.
    auto setting = CvModelTool::sharedInstance()->getSetting();
    setting->setUistatus({ { "deltopics", QVariantList { "earlier" } } });
    save();
    // The fake host now names this notebook as the one open in the pane, which makes it
    // undeletable although its book has others.
    m_host.pane = "open";

    struct Case
    {
        QString book;
        int row;
        bool asks;
    };
    // Row 0 of the lakes book is its only notebook. In the rivers book the visits on days 3, 2 and
    // 1 give a, b, open, so row 2 is the open one. Both cases get the same message.
    for (const Case &c : { Case { md5Of("lakes"), 0, false }, Case { md5, 2, false } }) {
        showList(c.book, true);
        row(0, c.row)->delNotebook();
        ASSERT_NE(m_list->alert(), nullptr);
        EXPECT_EQ(
            m_list->alert()->message(), QCoreApplication::translate("Localizable", "CannotDeleteCurrent"))
            << c.book.toStdString();
        m_list->alert()->dismissWithButtonIndex(0);
    }
    EXPECT_EQ(rows("SELECT count(*) FROM e_Topic"), QStringList({ "4" })) << "nothing deleted";

    showList(md5, true);
    // Confirms that row 1 is b before anything is deleted through that index.
    ASSERT_EQ(m_list->topics(), QStringList({ "a", "b", "open" }));
    row(0, 1)->delNotebook();
    ASSERT_NE(m_list->alert(), nullptr);
    m_list->alert()->dismissWithButtonIndex(1); // Cancel
    EXPECT_EQ(rows("SELECT count(*) FROM e_Topic"), QStringList({ "4" }));
    row(0, 1)->delNotebook();
    // Button 0 carries out the deletion in this alert, whereas the alert for a new notebook
    // confirms with button 1.
    m_list->alert()->dismissWithButtonIndex(0);
    EXPECT_EQ(rows("SELECT topicid FROM e_Topic ORDER BY topicid"), QStringList({ "a", "only", "open" }));
    EXPECT_EQ(rows("SELECT count(*) FROM e_BookNote"), QStringList({ "0" })) << "its notes go with it";
    EXPECT_EQ(CvModelTool::sharedInstance()->getSetting()->uistatus().value("deltopics").toStringList(),
        QStringList({ "earlier", "b" }));
    // The store has already lost the notebook while the list still holds three ids; the row leaves
    // only when time moves on.
    EXPECT_EQ(m_list->topics().size(), 3) << "the row stays for a moment";
    advance(250);
    EXPECT_EQ(m_list->topics(), QStringList({ "a", "open" }));
}

TEST_F(NotebookList, RenamingInPlaceStoresANewTitleOnly)
{
    const QString md5 = md5Of("rivers");
    addBook(md5, "rivers.pdf");
    addTopic("a", md5, day(1), day(1), "Same");
    save();
    showList(md5, true);
    row(0, 0)->renameNotebookTitle();
    NotebookTitleEditView *editor = nullptr;
    // The editor has no accessor used here, so it is looked for by type among the direct subviews
    // of the list's view.
    for (const ui::ViewPtr &sub : m_list->view()->subviews())
        if (auto *e = dynamic_cast<NotebookTitleEditView *>(sub.get()))
            editor = e;
    ASSERT_NE(editor, nullptr) << "the editor lies over the list";
    EXPECT_EQ(editor->textView()->text(), "Same");
    // The large bottom inset gives the table extra room to scroll during editing; it must be back
    // to 0 once editing ends.
    EXPECT_EQ(m_list->tableView()->contentInset().bottom, 1000);

    // The unchanged title must stop before the store: no notification is sent, and syncdirty keeps
    // the value it had, where a real rename sets it to 1.
    row(0, 0)->setTitle("Same");
    EXPECT_TRUE(posted.isEmpty()) << "its own title again changes nothing";
    EXPECT_EQ(rows("SELECT title, syncdirty FROM e_Topic"), QStringList({ "Same|~" }));

    editor->textView()->setText("Deltas");
    editor->textView()->resignFirstResponder();
    // The end of editing is reported to the delegate directly. The rename has to be stored and
    // announced exactly once.
    editor->textView()->delegate()->textFieldDidEndEditing(editor->textView());
    EXPECT_EQ(rows("SELECT title, syncdirty FROM e_Topic"), QStringList({ "Deltas|1" }));
    EXPECT_EQ(posted, QStringList({ "RefreshHomeWebView" }));
    EXPECT_EQ(m_list->tableView()->contentInset().bottom, 0);
}

// Follows a clone from the package file it is written to into the live store, then tries a second
// clone, a clone of a clone, and a failure.
TEST_F(NotebookList, EachCloneIsANewNotebookTitledWithItsTime)
{
    const QString md5 = md5Of("rivers");
    addBook(md5, "rivers.pdf");
    addTopic("a", md5, day(1), day(1), "Rivers");
    addNote("n1", "a", md5);
    save();
    showList(md5, true);

    const QDir temporary(fnd::StandardFolders::temporaryFolder());
    // Reads the folder anew on each call, so the counts below show the packages present at that
    // moment.
    const auto packages = [&] { return temporary.entryList({ "*.vellorances" }, QDir::Files, QDir::Name); };
    ASSERT_TRUE(packages().isEmpty());
    // The clock is fixed because the title carries the time: 10:00:00 on 1 May 2026 becomes
    // "(2026-05-01-10-00-00)".
    fnd::Clock::setManual(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0)));
    row(0, 0)->cloneNotebook();

    // The package is a sound store holding the one copy, under new ids and in sync mode 1.
    ASSERT_EQ(packages().size(), 1);
    EXPECT_TRUE(packages().first().startsWith("a_")) << "named by the notebook cloned";
    const QString package = temporary.filePath(packages().first());
    EXPECT_EQ(rows("PRAGMA integrity_check", package), QStringList({ "ok" }));
    const QStringList copied = rows("SELECT topicid, syncmode, title FROM e_Topic", package);
    ASSERT_EQ(copied.size(), 1) << "one notebook row";
    // The id is generated, so it is taken from the first field of the row; the remaining fields
    // are compared as one string.
    const QString copyId = copied.first().section('|', 0, 0);
    EXPECT_NE(copyId, "a");
    EXPECT_EQ(copied.first().section('|', 1), "1|Rivers(2026-05-01-10-00-00)");
    const QStringList packagedNotes = rows("SELECT noteid, topicid FROM e_BookNote", package);
    ASSERT_EQ(packagedNotes.size(), 1);
    EXPECT_NE(packagedNotes.first().section('|', 0, 0), "n1") << "a new note id";
    EXPECT_EQ(packagedNotes.first().section('|', 1), copyId);
    // The live store after the import: sound, the copy and its note under their new ids.
    EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList({ "ok" }));
    // Looking up the package's id in the live store shows that the import keeps the ids made for
    // the package and does not make new ones.
    EXPECT_EQ(
        rows("SELECT syncmode FROM e_Topic WHERE topicid = '" + copyId.toUtf8() + "'"), QStringList({ "1" }));
    EXPECT_EQ(rows("SELECT noteid FROM e_BookNote WHERE topicid = '" + copyId.toUtf8() + "'"),
        QStringList({ packagedNotes.first().section('|', 0, 0) }));

    // Seven seconds later, so the second title ends in 07 and the two clones can be told apart.
    fnd::Clock::setManual(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 7)));
    row(0, 0)->cloneNotebook();
    EXPECT_EQ(packages().size(), 2) << "each clone through a package of its own";
    const QStringList titles = rows("SELECT title FROM e_Topic ORDER BY title");
    ASSERT_EQ(titles.size(), 3) << "two clones";
    EXPECT_TRUE(titles.at(1).startsWith("Rivers(2026-05-01-10-00-")) << titles.at(1).toStdString();
    EXPECT_NE(titles.at(1), titles.at(2)) << "each with the time of its cloning";
    // The original n1 and one copy for each of the two clones make three.
    EXPECT_EQ(rows("SELECT count(DISTINCT noteid) FROM e_BookNote"), QStringList({ "3" })) << "new note ids";
    EXPECT_EQ(m_list->topics().size(), 3);

    // A clone of a clone replaces the time stamp.
    const auto clones = CvModelTool::sharedInstance()->getTopicsOfBook(md5);
    QString clone;
    // Titles are sorted, so index 0 is the original "Rivers" and index 1 the clone with the
    // earlier time. Its generated id is found through that title.
    for (const auto &t : clones)
        if (t->title() == titles.at(1))
            clone = t->topicid();
    ASSERT_FALSE(clone.isEmpty());
    fnd::Clock::setManual(QDateTime(QDate(2026, 6, 2), QTime(8, 0, 0)));
    const int at = int(m_list->topics().indexOf(clone));
    ASSERT_GE(at, 0);
    row(0, at)->cloneNotebook();
    // The pattern has no wildcards and so must match the whole title: a second stamp added after
    // the first one would give a count of 0.
    EXPECT_EQ(rows("SELECT count(*) FROM e_Topic WHERE title LIKE 'Rivers(2026-06-02-08-00-00)'"),
        QStringList({ "1" }));

    // With no temporary folder nothing is added and the user is told.
    const QString tmp = fnd::StandardFolders::cacheFolder() + "/tmp";
    QDir(tmp).removeRecursively();
    // A plain file now takes the place of the folder, so the folder cannot be created again under
    // that name.
    QFile blocker(tmp);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    posted.clear();
    row(0, 0)->cloneNotebook();
    // The original and the three clones made above; the failed attempt adds nothing.
    EXPECT_EQ(rows("SELECT count(*) FROM e_Topic"), QStringList({ "4" }));
    ASSERT_NE(m_list->alert(), nullptr);
    EXPECT_EQ(m_list->alert()->message(), QCoreApplication::translate("Localizable", "CloneNotebookFailed"));
    EXPECT_TRUE(posted.isEmpty()) << "no notebook is announced";
    // The blocking file is removed so that the folder can be created again after this test.
    QFile::remove(tmp);
}

} // namespace
} // namespace vltest
