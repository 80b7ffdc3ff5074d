// The notebook chooser: loading in steps, search, its tool line for the widths, the grid's taps in
// its modes, what its cells show, copying into a notebook, making, merging and deleting notebooks,
// renaming in place and the sync-mode switch. Stores are read back with SQLite.
#include "BookGridFixture.h"
#include "LibraryHostFakes.h"

#include "base/views/FUISegmentedControl.h"
#include "library/BookGridHeader.h"
#include "library/CvTopicCollectionViewCell.h"
#include "library/CvTopicSelectTableViewCell.h"
#include "library/CvUITopicSelectController.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookSyncSwitch.h"
#include "library/TitleEditOverlay.h"
#include "model/CvBookNote.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"

#include <QCryptographicHash>
#include <QDir>

using namespace vltest;

namespace {

// A note-service engine whose sign-in succeeds.
class NoteServiceSigningIn : public EverNoteSyncManager
{
public:
    // Answers empty until signedIn is set, so a caller that asks for the account first takes its
    // signed-out path.
    std::optional<QVariantMap> userInfo() const override
    {
        return signedIn ? std::optional<QVariantMap>(QVariantMap { { "username", "reader" } }) : std::nullopt;
    }
    // The flag is set before done runs, so the block already finds the account signed in.
    // Everything happens inside the call, and a test can check the outcome on its next line.
    void authenticateWithBlock(std::function<void()> done) override
    {
        signedIn = true;
        done();
    }
    bool signedIn = false;
};

// Fixture that drives one chooser controller against fake hosts and sync engines. SetUp wires the
// fakes and starts recording notifications. A test then fills the store, picks the mode through
// the controller's setters and calls showChooser, and afterwards reads controller, cells, store
// rows or posted.
class Chooser : public BookGridFixture
{
protected:
    void SetUp() override
    {
        BookGridFixture::SetUp();
        // The sort order and the iCloud flag live in the user defaults, which outlast a single
        // test, so both are reset before the controller is used.
        fnd::UserDefaults::standardUserDefaults().setObject(QVariant(), CvUITopicSelectController::kSortKey);
        fnd::UserDefaults::standardUserDefaults().setBool(false, "corvane_useicloudsync");
        m_services.setDropboxSyncManager(&m_dropbox);
        m_services.setEvernoteSyncManager(&m_evernote);
        chooser().setGridHost(&m_grid);
        chooser().setListHost(&m_list);
        chooser().setCloudHost(&m_cloud);
        // Each heard notification becomes "name|topicid". One posted without a topic id still gets
        // the bar, which is why expected entries such as the dismissal end in "|".
        auto &center = fnd::NotificationCenter::defaultCenter();
        for (const QString &name : { notif::kChangeCurrentTopic, notif::kRefreshAfterDBChange,
                 notif::kOpenBookDigestView, notif::kPopulateShelf, notif::kDismissClone })
            m_observers << center.addHandler(name, nullptr, [this, name](const fnd::Notification &n) {
                posted << name + "|" + n.userInfo().value("topicid").toString();
            });
    }
    // The observers go first because their handlers capture this fixture. The controller's delayed
    // calls are cancelled while it still exists, then the window and the controller are released,
    // and the base fixture is taken down last.
    void TearDown() override
    {
        for (auto id : m_observers)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        // Delayed calls are found by the controller's address, so this has to come before the
        // reset that frees it.
        if (m_chooser)
            fnd::DelayedCalls::cancelAll(static_cast<const void *>(m_chooser.get()));
        m_chooserWindow.reset();
        m_chooser.reset();
        fnd::UserDefaults::standardUserDefaults().setObject(QVariant(), "corvane_useicloudsync");
        BookGridFixture::TearDown();
    }

    // Made on first use and kept until TearDown. SetUp already calls this, so in a test body the
    // controller exists and has its hosts.
    CvUITopicSelectController &chooser()
    {
        if (!m_chooser)
            m_chooser = std::make_shared<CvUITopicSelectController>();
        return *m_chooser;
    }
    // The chooser in a window `width` wide, shown for its mode and loaded.
    void showChooser(qreal width = 680, qreal height = 700)
    {
        // With the animation clock on manual, animations do not advance by themselves while a test
        // looks at frames and cells.
        ui::AnimationClock::shared().setManual(true);
        m_chooserWindow = std::make_shared<ui::Window>(QRectF(0, 0, width, height));
        // The inherited window pointer shares ownership of this window, so both pointers follow
        // when a test shows the chooser again at another width.
        m_window = m_chooserWindow;
        chooser().view()->setFrame(m_chooserWindow->bounds());
        m_chooserWindow->addSubview(chooser().sharedView());
        // The order matters: the mode set before this call decides between grid and list, then the
        // entries are loaded, and only then is the layout run for them.
        chooser().viewWillAppear(false);
        chooser().loadTopics({});
        chooser().viewWillLayoutSubviews();
        // Laying out the shown view builds its cells. Without this pass card() and row() would
        // have no cells to return.
        if (chooser().showsGrid())
            chooser().collectionView()->layoutSubviews();
        else
            chooser().tableView()->layoutSubviews();
    }
    // Reads m_chooser directly because a const method cannot call chooser(), which may create the
    // controller. It gives the ids published so far, not those of steps still waiting.
    QStringList listed() const
    {
        QStringList out;
        for (const QVariantMap &e : m_chooser->entries())
            out << e.value("topicid").toString();
        return out;
    }
    // For the grid modes. The cast is unchecked and the result is null when the grid has no cell
    // at that item, so pass an item that is laid out.
    CvTopicCollectionViewCell *card(int item)
    {
        return static_cast<CvTopicCollectionViewCell *>(
            chooser().collectionView()->cellForItemAtIndexPath({ 0, item }));
    }
    // The counterpart of card() for the list mode, with the same condition: the row must be laid
    // out.
    CvTopicSelectTableViewCell *row(int section, int r)
    {
        return static_cast<CvTopicSelectTableViewCell *>(
            chooser().tableView()->cellForRowAtIndexPath({ section, r }));
    }
    std::shared_ptr<CvBookNote> note(const QString &id)
    {
        return CvModelTool::sharedInstance()->getNoteFromId(id);
    }
    // Presses the button of the alert the chooser shows now.
    void answer(int button)
    {
        // A fatal assertion in a helper leaves only the helper. After a missing alert the test
        // body goes on with its own checks.
        ASSERT_NE(chooser().alert(), nullptr);
        chooser().alert()->dismissWithButtonIndex(button);
        // Work that the dismissal queued on the event loop runs here, before the caller reads the
        // store.
        QCoreApplication::processEvents();
    }

    std::shared_ptr<CvUITopicSelectController> m_chooser;
    std::shared_ptr<ui::Window> m_chooserWindow;
    // The controller holds plain pointers to these fakes. They are declared after m_chooser and so
    // would be destroyed before it. The reset in TearDown is what lets the controller go first.
    FakeBookGridHost m_grid;
    FakeNotebookListHost m_list;
    FakeBookCloudHost m_cloud;
    DropboxSyncManager m_dropbox;
    NoteServiceSigningIn m_evernote;
    QList<fnd::NotificationCenter::ObserverId> m_observers;
    // Kept in posting order, so tests can compare the whole list. They clear it between steps to
    // see only what the next step posts.
    QStringList posted;
};

} // namespace

TEST_F(Chooser, PublishesInStepsAndSearchesOnceTypingPauses)
{
    EXPECT_EQ(chooser().loadTopics({}), 0) << "an empty library";
    EXPECT_TRUE(chooser().bookGroups().isEmpty());

    // Each notebook gets a book of its own, so groups and entries have equal counts. Ids are
    // padded to three digits, which makes number 7 "t007", and its title alone contains "ab".
    for (int i = 0; i < 120; ++i) {
        const QString book = md5Of(QString::number(i));
        addBook(book, QStringLiteral("b%1.pdf").arg(i));
        addTopic(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')), book, day(i), day(i),
            i == 7 ? QStringLiteral("abacus") : QStringLiteral("notebook %1").arg(i));
    }
    save();
    // The return value counts the whole result at once, although the entries are published in
    // parts.
    EXPECT_EQ(chooser().loadTopics({}), 120);
    // A step ends as soon as more than 50 entries are gathered, here at the 51st. The 120
    // notebooks therefore appear as 51, then 102, then 120.
    EXPECT_EQ(chooser().entries().size(), 51);
    advance(90);
    EXPECT_EQ(chooser().entries().size(), 51) << "the next step waits 0.1 s";
    // 90 + 20 = 110 ms, just past the pause between steps.
    advance(20);
    EXPECT_EQ(chooser().entries().size(), 102);
    advance(110);
    EXPECT_EQ(chooser().entries().size(), 120);
    EXPECT_EQ(chooser().bookGroups().size(), 120);

    // "a", then "b" 0.3 s later: one search, 0.4 s after the "b".
    chooser().view();
    // Typing on the search bar starts the wait. The view was loaded just before, so that the
    // header and its bar are there.
    chooser().header()->searchBar()->setText("a");
    advance(300);
    chooser().header()->searchBar()->setText("ab");
    // This is 690 ms after the "a", whose own search would have been due at 400 ms. It would have
    // cut the list to one entry, so a count of 120 shows that the second keystroke dropped it.
    advance(390);
    EXPECT_EQ(chooser().entries().size(), 120) << "no search while typing";
    // 410 ms after the last keystroke the search for "ab" has run.
    advance(20);
    EXPECT_EQ(listed(), QStringList({ "t007" }));
}

TEST_F(Chooser, ToolLineFollowsTheWidthAndSelectAllToggles)
{
    addBook(md5Of("a"), "a.pdf");
    addTopic("ta", md5Of("a"), day(1));
    // This notebook's book has no record in the store, yet select-all below is expected to include
    // it.
    addTopic("tb", md5Of("b"), day(2));
    addNote("na", "ta", md5Of("a"));
    save();
    // The segments get the width less 292/700 of it, at most 300, and are centred. For 500 that is
    // 500 - 208.57 = 291.43, starting at 104.29. For 680 it would be 396.34, so the limit of 300
    // applies and x is (680 - 300) / 2 = 190.
    const struct
    {
        qreal width;
        QRectF sort;
        bool cloud;
    } kCases[] = { { 680, QRectF(190, 8, 300, 29), true }, { 500, QRectF(104.29, 8, 291.43, 29), true },
        { 300, QRectF(62.57, 8, 174.86, 29), false } };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.width);
        // Every pass moves the same controller's view into a new window, so the frames must follow
        // the new width and not keep values of the pass before.
        showChooser(c.width);
        const QRectF sort = chooser().header()->sortSegment()->frame();
        EXPECT_NEAR(sort.x(), c.sort.x(), 0.01);
        EXPECT_NEAR(sort.width(), c.sort.width(), 0.01);
        EXPECT_EQ(!chooser().header()->cloudBtn()->isHidden(), c.cloud);
    }

    // The multi-select mode: a current notebook, nothing to copy.
    chooser().setCurrentTopic("ta");
    // Shown again because the mode changed with the current notebook, and the tool line is
    // arranged for the mode on showing.
    showChooser(680);
    ASSERT_FALSE(chooser().allBtn()->isHidden());
    chooser().toggleAll();
    EXPECT_EQ(chooser().selectTopics(), QStringList({ "ta", "tb" }));
    // The title names what the next press does: with everything selected it offers to clear the
    // selection, and after clearing it offers to select all again.
    EXPECT_EQ(chooser().allBtn()->currentTitle(), "Empty");
    chooser().toggleAll();
    EXPECT_TRUE(chooser().selectTopics().isEmpty()) << "all selected: select-all deselects all";
    EXPECT_EQ(chooser().allBtn()->currentTitle(), "ViewAllBooks");
}

TEST_F(Chooser, GridTapsOpenSelectOrDoNothingByMode)
{
    addBook(md5Of("a"), "a.pdf");
    addTopic("ta", md5Of("a"), day(1), day(1), "Short");
    save();
    showChooser();
    ASSERT_TRUE(chooser().showsGrid());
    CvTopicCollectionViewCell *shown = card(0);
    ASSERT_NE(shown, nullptr);
    // The point is worked out once and reused for all three taps, which relies on the card staying
    // in place when the mode changes.
    const QPointF picture = centreOf(*shown->boardThumb());

    // Starts from the document alone so that the change made by opening a notebook can be seen.
    m_grid.displayMode = int(StudyDisplayMode::DocumentOnly);
    tap(picture);
    EXPECT_EQ(posted, QStringList({ notif::kChangeCurrentTopic + "|ta" }));
    EXPECT_EQ(m_grid.displayMode, int(StudyDisplayMode::SideBySide)) << "document only becomes side by side";

    posted.clear();
    // edit() is a toggle: this call enters edit mode and the one after the checks leaves it, so
    // the cloud setting part starts from the plain mode.
    chooser().edit();
    tap(picture);
    EXPECT_TRUE(posted.isEmpty()) << "edit mode selects without opening";
    EXPECT_EQ(chooser().selectTopics(), QStringList({ "ta" }));
    chooser().edit();

    chooser().cloudSetting();
    tap(picture);
    EXPECT_TRUE(posted.isEmpty()) << "cloud setting mode: nothing";
    // The card is fetched again, since the pointer in shown is good only while the grid keeps that
    // cell. In this mode the card shows its sync switch and leaves the tag line empty.
    EXPECT_FALSE(card(0)->cloudModeSwitch()->isHidden());
    EXPECT_TRUE(card(0)->tagsLabel()->text().isEmpty());
}

TEST_F(Chooser, CellsShowTagsCoversAndMapsOfTheirNotebook)
{
    addBook(md5Of("a"), "a.pdf");
    addTopic("ta", md5Of("a"), day(2), day(2), "Alpha");
    addTopic("tb", md5Of("b"), day(1), day(1), "Beta");
    addTag("g1", "rivers");
    addTag("g2", "maps");
    auto topic = CvModelTool::sharedInstance()->getTopicFromId("ta");
    // The notebook stores tag ids joined by "|". The card looks up their names and joins those
    // with ";" in the same order.
    topic->setValue(attr::kTaglist, "g1|g2");
    save();
    showChooser();
    ASSERT_EQ(listed(), QStringList({ "ta", "tb" }));
    EXPECT_EQ(card(0)->tagsLabel()->text(), "rivers;maps");
    // One request per notebook in display order, with no repeat from the several layout steps of
    // showChooser.
    EXPECT_EQ(m_list.coversAsked, QStringList({ "ta", "tb" }));

    // A late cover goes to the card now showing its notebook, or is dropped.
    QImage red(20, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // Stands for the host answering late. The cover is matched by notebook id and not by the cell
    // that asked, since a cell may show another notebook by then.
    m_list.coverDone(red, "ta");
    EXPECT_FALSE(card(0)->bookThumb()->image().isNull());
    // The cached cover is drawn over white. Fully opaque red hides the white completely, so the
    // pixel stays pure red.
    EXPECT_EQ(chooser().cachedCover("ta").pixelColor(1, 1), QColor(Qt::red)) << "a white blend keeps it";
    // No card shows this id, so the image is not put in the cache either.
    m_list.coverDone(red, "gone");
    EXPECT_TRUE(chooser().cachedCover("gone").isNull());

    // An empty map render is asked for again only after 5 s.
    EXPECT_TRUE(chooser().awaitsMap("tb"));
    // A report without an "image" entry counts as an empty render. The notebook stays marked as
    // waiting, which holds back another request.
    chooser().saveMindMapThumbnail({ { "topicid", "tb" } });
    advance(4900);
    EXPECT_TRUE(chooser().awaitsMap("tb"));
    // 4900 + 200 = 5100 ms after the empty report, so the mark has lapsed and the map may be
    // requested again.
    advance(200);
    EXPECT_FALSE(chooser().awaitsMap("tb"));
    chooser().saveMindMapThumbnail({ { "topicid", "ta" }, { "image", red } });
    EXPECT_FALSE(card(0)->boardThumb()->image().isNull());
}

TEST_F(Chooser, CopiesIntoTheCurrentNotebookOrOpensTheOtherOnTheFirstCopy)
{
    addBook(md5Of("a"), "a.pdf");
    addTopic("ta", md5Of("a"), day(2));
    addTopic("tb", md5Of("b"), day(1));
    // Each notebook starts with exactly one note, so a count of 2 below means exactly one copy
    // arrived.
    addNote("n1", "ta", md5Of("a"));
    addNote("nb", "tb", md5Of("b"));
    save();
    // A current notebook together with notes to copy turns the chooser into a picker, which uses
    // the list instead of the grid. Both must be set before it is shown.
    chooser().setCurrentTopic("ta");
    chooser().setNotes({ note("n1") });
    showChooser();
    ASSERT_FALSE(chooser().showsGrid());
    ASSERT_NE(row(0, 0), nullptr);
    EXPECT_FALSE(row(0, 0)->cpyBtn()->isHidden());
    row(0, 0)->copyNote();
    // The chooser is dismissed first and the refresh follows, carrying the notebook that received
    // the copy.
    EXPECT_EQ(posted, QStringList({ notif::kDismissClone + "|", notif::kRefreshAfterDBChange + "|ta" }));
    EXPECT_EQ(rows("select count(*) from e_BookNote where topicid = 'ta'"), QStringList({ "2" }));

    posted.clear();
    // Choosing a notebook other than the current one copies as well, but at once only the
    // dismissal is posted. The opening of that notebook is delayed.
    chooser().chooseTopic("tb");
    EXPECT_EQ(posted, QStringList({ notif::kDismissClone + "|" }));
    advance(110);
    EXPECT_EQ(posted.last(), notif::kOpenBookDigestView + "|tb") << "0.1 s later";
    EXPECT_EQ(rows("select count(*) from e_BookNote where topicid = 'tb'"), QStringList({ "2" }));
}

TEST_F(Chooser, MakesNotebooksNamedByTheirTitleAndThePickerCopiesIntoThem)
{
    addBook(md5Of("a"), "a.pdf");
    addTopic("ta", md5Of("a"), day(2));
    addNote("n1", "ta", md5Of("a"));
    save();
    chooser().setCurrentTopic("ta");
    // Having notes to copy is what makes this the picker, where a new notebook also receives them.
    chooser().setNotes({ note("n1") });
    showChooser();
    chooser().createNewNotebook(chooser().header()->addBtn());
    ASSERT_NE(chooser().alert(), nullptr) << "the picker's + skips the menu";
    chooser().alert()->refreshFirstOtherButton();
    chooser().alert()->setTextFieldText(0, "Gathered");
    answer(1);
    // A notebook made here has no document, so its book identity is the hex MD5 of its title. The
    // test works out the same digest independently.
    const QString md5
        = QString::fromLatin1(QCryptographicHash::hash("Gathered", QCryptographicHash::Md5).toHex());
    EXPECT_EQ(rows("select localbookmd5, syncdirty from e_Topic where title = 'Gathered'"),
        QStringList({ md5 + "|1" }));
    // The join goes by title because the new notebook's id is not known to the test. The one note
    // found is the copy of n1.
    EXPECT_EQ(
        rows("select count(*) from e_BookNote n join e_Topic t on t.topicid = n.topicid where t.title = "
             "'Gathered'"),
        QStringList({ "1" }));
    EXPECT_TRUE(posted.contains(notif::kDismissClone + "|"));
    // The id returned lets the query pick out this second notebook, although the first has the
    // same title.
    const QString again = chooser().makeEmptyNotebook("Gathered");
    EXPECT_EQ(rows("select localbookmd5 from e_Topic where topicid = '" + again.toUtf8() + "'"),
        QStringList({ md5 }))
        << "same titles, same digest";
}

TEST_F(Chooser, MergesNewestFirstAndDeletesOnlyOnNo)
{
    addBook(md5Of("a"), "a.pdf");
    const struct
    {
        const char *id;
        int visited;
    } kDays[] = { { "mon", 1 }, { "tue", 2 }, { "wed", 3 } };
    // Each notebook gets one note that is also its only mind map root, and the note's book digest
    // comes from the day's name. That digest later tells which notebook a merged root came from.
    for (const auto &d : kDays) {
        addTopic(d.id, md5Of(d.id), day(d.visited));
        addNote(QString(d.id) + "-note", d.id, md5Of(d.id));
        CvModelTool::sharedInstance()->getTopicFromId(d.id)->setMindlinks(QString(d.id) + "-note");
    }
    // Visited earliest, so it is listed last and stays outside the three items selected below.
    addTopic("mon2", md5Of("missing"), day(0));
    save();
    showChooser();
    chooser().edit();
    for (int item = 0; item < 3; ++item)
        chooser().collectionView()->selectItemAtIndexPath(
            ui::IndexPath { 0, item }, false, ui::CollectionView::ScrollPosition::None);
    chooser().mergeCurrent();
    // The merged notebook has a fresh id, so it is found as the one row that is none of the four
    // known notebooks.
    const QStringList merged = rows("select topicid, mindlinks from e_Topic where topicid not in "
                                    "('mon','tue','wed','mon2')");
    ASSERT_EQ(merged.size(), 1);
    // rows() joins columns with "|". Taking everything after the first bar keeps the mind links
    // whole even if they contain bars themselves.
    const QStringList roots = CvModelTool::mindlinksToArray(merged.first().section('|', 1));
    ASSERT_EQ(roots.size(), 3);
    // The root must belong to the new notebook. A link still naming an original note would give
    // the id of that day's notebook here.
    EXPECT_EQ(rows("select topicid from e_BookNote where noteid = '" + roots.at(0).toUtf8() + "'"),
        QStringList({ merged.first().section('|', 0, 0) }));
    QStringList titles;
    for (const QString &root : roots)
        titles << rows("select bookmd5 from e_BookNote where noteid = '" + root.toUtf8() + "'").value(0);
    EXPECT_EQ(titles, QStringList({ md5Of("wed"), md5Of("tue"), md5Of("mon") }))
        << "Wednesday, Tuesday, Monday";
    EXPECT_TRUE(
        QDir(fnd::StandardFolders::temporaryFolder()).entryList({ "*.vellorances" }, QDir::Files).isEmpty())
        << "no package left behind";

    answer(1); // keep them
    // The merge alone must not remove its sources: after this answer all three are still in the
    // store.
    EXPECT_EQ(
        rows("select count(*) from e_Topic where topicid in ('mon','tue','wed')"), QStringList({ "3" }));
}

TEST_F(Chooser, DeletingRecordsTheIdAndRefreshesTheShelfForABooksLastNotebook)
{
    addBook(md5Of("a"), "a.pdf");
    addTopic("only", md5Of("a"), day(3));
    addBook(md5Of("b"), "b.pdf");
    addTopic("b1", md5Of("b"), day(2));
    addTopic("b2", md5Of("b"), day(1));
    addNote("n1", "b1", md5Of("b"));
    addNote("n2", "b2", md5Of("b"));
    save();
    auto &tool = *CvModelTool::sharedInstance();
    // Book b still has b1 after this, so the shelf need not be filled again.
    chooser().deleteTopic(tool.getTopicFromId("b2"));
    EXPECT_FALSE(posted.contains(notif::kPopulateShelf + "|"));
    // This was the only notebook of book a, so the set of books on the shelf changes.
    chooser().deleteTopic(tool.getTopicFromId("only"));
    EXPECT_TRUE(posted.contains(notif::kPopulateShelf + "|"));
    EXPECT_EQ(rows("select count(*) from e_Topic where topicid in ('b2', 'only')"), QStringList({ "0" }));
    // Both records keep the order of deletion: the cloud host is told of each id, and the settings
    // list "deltopics" keeps it in the store's setting object.
    EXPECT_EQ(m_cloud.dropped, QStringList({ "b2", "only" }));
    EXPECT_EQ(tool.getSetting()->uistatus().value("deltopics").toStringList(), QStringList({ "b2", "only" }));

    // The list host now reports b1 as open in a pane, which makes the deletion leave it alone.
    m_list.pane = "b1";
    chooser().deleteTopic(tool.getTopicFromId("b1"));
    EXPECT_EQ(rows("select count(*) from e_Topic where topicid = 'b1'"), QStringList({ "1" }))
        << "an open notebook stays";
}

TEST_F(Chooser, RenamingCommitsAtEveryEndAndTheInsetReturns)
{
    addBook(md5Of("a"), "a.pdf");
    addTopic("ta", md5Of("a"), day(2), day(2), "Old");
    addNote("n1", "ta", md5Of("a"));
    save();
    showChooser();
    card(0)->renameNotebookTitle();
    // While a title is edited the grid has a large bottom inset. The check at the end makes sure
    // it goes back to 0.
    EXPECT_EQ(chooser().collectionView()->contentInset().bottom, 1000);
    advance(600);
    ui::TextField *field = nullptr;
    // The editor is a direct subview of the chooser's view and is found by type, so the search
    // comes after the clock has moved on and the overlay is in place.
    for (const ui::ViewPtr &v : chooser().view()->subviews())
        if (auto *editor = dynamic_cast<TitleEditOverlay *>(v.get()))
            field = editor->textView();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Old");
    field->setText("New");
    // Giving up the keyboard focus is enough to commit the title, with no button pressed.
    field->resignFirstResponder();
    EXPECT_EQ(rows("select title from e_Topic where topicid = 'ta'"), QStringList({ "New" }));
    EXPECT_EQ(chooser().collectionView()->contentInset().bottom, 0);
}

TEST_F(Chooser, TheSyncSwitchAppliesSignsInOrWarnsFirst)
{
    addBook(md5Of("a"), "a.pdf");
    addTopic("ta", md5Of("a"), day(2));
    save();
    auto topic = CvModelTool::sharedInstance()->getTopicFromId("ta");
    showChooser();

    // With this flag on, segment 1 stands for iCloud. Switched off further down, the same segment
    // stands for Dropbox.
    fnd::UserDefaults::standardUserDefaults().setBool(true, "corvane_useicloudsync");
    // Segment numbers and stored modes differ: segment 0 stores mode 1, segment 1 stores mode 0
    // and segment 2 stores mode 2.
    NotebookSyncSwitch::segmentChosen(0, topic, &chooser());
    EXPECT_EQ(rows("select syncmode from e_Topic"), QStringList({ "1" })) << "local only at once";
    NotebookSyncSwitch::segmentChosen(1, topic, &chooser());
    EXPECT_EQ(m_cloud.warnings, 1) << "no iCloud account";
    // A refused choice leaves the stored mode as it was, here local only.
    EXPECT_EQ(rows("select syncmode from e_Topic"), QStringList({ "1" }));

    fnd::UserDefaults::standardUserDefaults().setBool(false, "corvane_useicloudsync");
    // The account must be linked before the segment is chosen, as the switch then applies without
    // asking.
    m_dropbox.linkAccountForTesting("reader");
    NotebookSyncSwitch::segmentChosen(1, topic, &chooser());
    EXPECT_EQ(rows("select syncmode from e_Topic"), QStringList({ "0" })) << "a linked Dropbox: at once";

    // Two stages: sign in, then a warning. The fake signs in within the call, so the warning is
    // already showing when the next lines run.
    NotebookSyncSwitch::segmentChosen(2, topic, &chooser());
    EXPECT_TRUE(m_evernote.signedIn) << "signs in first";
    answer(1); // "NoButton"
    EXPECT_EQ(rows("select syncmode from e_Topic"), QStringList({ "0" }));
    // Signed in by now, but the earlier "no" is not remembered: the warning is shown again and has
    // to be answered.
    NotebookSyncSwitch::segmentChosen(2, topic, &chooser());
    answer(0); // "YesButton"
    EXPECT_EQ(rows("select syncmode from e_Topic"), QStringList({ "2" }));
    // A new warning would replace the controller's alert, so an unchanged pointer shows that none
    // was made.
    const auto before = chooser().alert();
    NotebookSyncSwitch::segmentChosen(2, topic, &chooser());
    EXPECT_EQ(chooser().alert(), before) << "no warning for mode 2 already";
}
