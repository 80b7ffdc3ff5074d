// The book switcher of a notebook: its rows (main book, references, the catalogue of the library's
// other books loaded in steps), manage mode's "+" and "−", what a tap opens, and rebinding a book's
// notes to another book, read back from the store file.
#include "BookGridFixture.h"

#include "base/views/PopoverNotifications.h"
#include "library/BookSwitchHost.h"
#include "library/BookSwitchLists.h"
#include "library/CvUIBookSwitchCell.h"
#include "library/CvUIBookSwitchController.h"
#include "library/LibraryNotifications.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TableView.h"
#include "support/FakeStudyWorkspace.h"

namespace vltest {
namespace {

// Plays the reader's side for the switcher: a test writes a book's md5 into open, and the
// controller is told that this book is open in the reader. It decides which row gets the checkmark
// and whether removing a reference leads back to the main book.
class FakeBookSwitchHost : public BookSwitchHost
{
public:
    QString activeReaderBookMd5() const override { return open; }
    QString open;
};

// Fills a store through the base fixture, shows the switcher for one notebook and checks it in
// three places: the rows and the catalogue, the notifications logged in posted, and SQL read back
// from the store. A test adds books, notebooks and notes, calls save() and then showSwitcher(),
// and enters manage mode with edit(). After that it acts through press(), tap() or direct calls,
// and advance() moves time for delayed steps. Section 0 is the main book, 1 the references, and 2,
// in manage mode, the catalogue.
class BookSwitcher : public BookGridFixture
{
protected:
    void SetUp() override
    {
        // The controller comes from a member initialiser and so exists before any SetUp runs; the
        // host is attached here, before a test can show it.
        BookGridFixture::SetUp();
        m_switch->setHost(&m_host);
        // With no name and no sender given, one handler hears every notification and logs a chosen
        // few in the order they are posted. Comparing the whole list therefore checks order and
        // absence together. An opened book is logged as "ChangeCurrentTopic:T@" followed by its
        // md5; names not listed here are ignored.
        m_observer = fnd::NotificationCenter::defaultCenter().addHandler(
            QString(), nullptr, [this](const fnd::Notification &n) {
                if (n.name() == notif::kChangeCurrentTopic)
                    posted.append("ChangeCurrentTopic:" + n.userInfo().value("topicid").toString() + "@"
                        + n.userInfo().value("bookmd5").toString());
                else if (n.name() == notif::kShowHUD)
                    posted.append("ShowHUD:" + n.userInfo().value("message").toString());
                else if (n.name() == notif::kDismissSummary || n.name() == notif::kRefreshHomeWebView
                    || n.name() == notif::kRefreshAfterDBChange || n.name() == notif::kRefreshPopoverSize)
                    posted.append(n.name());
            });
    }
    void TearDown() override
    {
        // The handler captures the fixture, so it goes first. An alert left open is closed with
        // -1, which is neither button 0, "No", nor button 1, which goes ahead. The controller is
        // released before the base fixture takes down what it worked on.
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
        if (m_switch->alert() && m_switch->alert()->isVisible())
            m_switch->alert()->dismissWithButtonIndex(-1);
        m_switch.reset();
        BookGridFixture::TearDown();
    }

    // The switcher in a window, shown for `topicid` as the reader pane shows it.
    void showSwitcher(const QString &topicid)
    {
        ui::AnimationClock::shared().setManual(true);
        // A switcher still on screen is first taken off through a full disappearance, so that
        // begin and end calls stay paired and the next appearance is a real one. Tests rely on
        // this to change notebooks and to check that showing it again ends every mode.
        if (m_switch->isAppeared()) {
            m_switch->beginAppearanceTransition(false, false);
            m_switch->view()->removeFromSuperview();
            m_switch->endAppearanceTransition();
        }
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 900));
        // The search text and the notebook are set before the appearance starts, so the rows are
        // built for this notebook without a filter left from an earlier show.
        m_switch->setSearchText(QString());
        m_switch->setCurrentTopic(topicid);
        m_switch->view()->setFrame(QRectF(0, 0, CvUIBookSwitchController::kWidth, 800));
        m_switch->beginAppearanceTransition(true, false);
        m_window->addSubview(m_switch->sharedView());
        m_switch->endAppearanceTransition();
        layout();
        // Drops whatever showing the switcher has posted, so the log holds what the test itself
        // causes.
        posted.clear();
    }
    void layout() { m_switch->tableView()->layoutSubviews(); }
    CvUIBookSwitchCell *row(int section, int item)
    {
        // Laying out first brings the cells up to date after a change. The cast is unchecked and
        // holds as long as the table's cells are all of this class; a row without a cell gives
        // null.
        layout();
        return static_cast<CvUIBookSwitchCell *>(
            m_switch->tableView()->cellForRowAtIndexPath({ section, item }));
    }
    QStringList rowTexts(int section)
    {
        QStringList out;
        for (int i = 0; i < m_switch->tableView()->numberOfRowsInSection(section); ++i) {
            // A row out of sight may have no cell, so each is scrolled into view before it is
            // read. A missing cell still adds a placeholder, which keeps the later texts at their
            // row numbers.
            m_switch->tableView()->scrollToRowAtIndexPath(
                { section, i }, ui::TableView::ScrollPosition::None, false);
            CvUIBookSwitchCell *cell = row(section, i);
            out.append(cell ? cell->textLabel()->text() : QStringLiteral("<none>"));
        }
        return out;
    }
    QStringList catalogue() const
    {
        QStringList out;
        for (const auto &entry : m_switch->books())
            out.append(entry.localbookmd5);
        return out;
    }
    QPointF rowCentre(int section, int item)
    {
        // The row's rectangle is in the table's coordinates and moves with scrolling, while a tap
        // is aimed at a point in the window.
        ui::TableView *table = m_switch->tableView();
        return table->convertRectTo(table->rectForRowAtIndexPath({ section, item }), m_window.get()).center();
    }
    void press(ui::Button *button)
    {
        // A fatal check inside a helper ends the helper and not the test, so the test goes on with
        // nothing pressed. The action goes straight to the button, without a touch that has to
        // find it.
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    // Takes the first result row. A query without rows gives an empty string and no error.
    QString stored(const QByteArray &sql) { return rows(sql).value(0); }

    FakeBookSwitchHost m_host;
    std::shared_ptr<CvUIBookSwitchController> m_switch = std::make_shared<CvUIBookSwitchController>();
    fnd::NotificationCenter::ObserverId m_observer {};
    QStringList posted;
};

TEST(BookSwitchListsTest, ReferenceListsAreEditedByWholeEntries)
{
    const QString a = md5Of("a"), b = md5Of("b"), c = md5Of("c");
    const QString bLong = longMd5Of("b"), cLong = longMd5Of("c");
    struct Case
    {
        const char *what;
        QString list, source, target, main, expected;
    };
    // In b|c, replacing b by d gives d|c: the target takes the source's position. The entry
    // disappears instead when the target is already listed or is the main book. A short and a long
    // identity count as one book, and the matched entry is replaced whole. Without the source in
    // the list the target is not added, but the cleaning still runs and drops the main book: b|a
    // with main book a gives b.
    const Case cases[] = {
        { "a reference to another book", b + "|" + c, b, md5Of("d"), a, md5Of("d") + "|" + c },
        { "a reference to another reference: one entry", b + "|" + c, b, c, a, c },
        { "a reference to the main book: no entry", b + "|" + c, b, a, a, c },
        { "a short stored entry found by its long form", b + "|" + c, bLong, md5Of("d"), a,
            md5Of("d") + "|" + c },
        { "a long stored entry found by its short form, replaced whole", bLong + "|" + c, b, md5Of("d"), a,
            md5Of("d") + "|" + c },
        { "a long target for a short entry of the same book", b + "|" + cLong, c, b, a, b },
        { "blanks, a trailing bar and repeats dropped", " |" + b + "||" + b + "|unknown|", c, md5Of("d"), a,
            b + "|unknown" },
        { "no source entry: only cleaned", b + "|" + a, c, md5Of("d"), a, b },
    };
    for (const Case &k : cases)
        EXPECT_EQ(BookSwitchLists::replaceEntry(k.list, k.source, k.target, k.main), k.expected) << k.what;
    // Splitting alone already trims the blanks around an entry and drops the empty ones between
    // and after the bars.
    EXPECT_EQ(BookSwitchLists::entries(" " + a + " ||" + b + "|"), QStringList({ a, b }));
}

TEST_F(BookSwitcher, RowsShowTheMainBookAndTheReferencesWithTheirCounts)
{
    // Book b goes by two identities: the library gives it a long one, while the notebook's list
    // below stores the short one and note n3 is filed under the long one. The book called gone is
    // never added to the library, so its reference has nothing to resolve to.
    const QString a = md5Of("a"), b = md5Of("b"), bLong = longMd5Of("b"), gone = md5Of("gone");
    addBook(a, "a.pdf", {}, Qt::red);
    addConfig(a, "Anatomy");
    addBook(b, "b.pdf", bLong, Qt::blue);
    addConfig(b, "Botany");
    addTopic("solo", a, day(1), day(1), "Solo");
    auto topic = addTopic("T", a, day(2), day(1), "Tree");
    topic->setValue(attr::kBooklist, b + "| |" + gone + "|");
    addNote("n1", "T", a);
    addNote("n2", "T", a);
    addNote("n3", "T", bLong);
    save();

    // A notebook without references: one row, 50 + 74 points.
    showSwitcher("solo");
    EXPECT_EQ(m_switch->tableView()->numberOfSections(), 2);
    EXPECT_EQ(rowTexts(0), QStringList({ "Anatomy" }));
    EXPECT_EQ(rowTexts(1), QStringList());
    // A row takes 50 points and the rest 74, so one row makes 124 and the three rows further down
    // make 224.
    EXPECT_EQ(m_switch->preferredContentSize(), QSizeF(468, 50 + 74));

    // Set before the switcher is shown, so the open book is known when the rows are built and one
    // gets its checkmark.
    m_host.open = bLong;
    showSwitcher("T");
    EXPECT_EQ(m_switch->refBookList(), QStringList({ bLong, gone }))
        << "blank entries dropped; a library book by its real identity, a missing one as stored";
    EXPECT_EQ(rowTexts(1), QStringList({ "(1) Botany", "(2)  BookNotFound" }));
    EXPECT_EQ(m_switch->preferredContentSize(), QSizeF(468, 3 * 50 + 74));
    EXPECT_EQ(row(0, 0)->numLabel()->text(), "2");
    EXPECT_FALSE(row(0, 0)->numLabel()->isHidden());
    EXPECT_TRUE(row(0, 0)->bindBtn()->isHidden()) << "no rebinding outside manage mode";
    // The note is filed under the long identity and the reference is stored under the short one,
    // so a count of 1 shows that both are matched as the same book.
    EXPECT_EQ(row(1, 0)->numLabel()->text(), "1");
    EXPECT_TRUE(row(1, 1)->numLabel()->isHidden()) << "no notes: no count";
    EXPECT_EQ(row(1, 0)->accessoryType(), ui::TableViewCell::AccessoryType::Checkmark)
        << "open in the reader";
    EXPECT_EQ(row(0, 0)->accessoryType(), ui::TableViewCell::AccessoryType::None);
    EXPECT_TRUE(row(1, 0)->textLabel()->font().bold());
    EXPECT_FALSE(row(0, 0)->imageView()->image().isNull()) << "the book's cover";
    // 0 stands for the main book, references count from 1 in list order, and -1 means the notebook
    // does not have the book. The long form finds the entry that is stored short.
    EXPECT_EQ(CvUIBookSwitchController::bookIndex(a, m_switch->topic()), 0);
    EXPECT_EQ(CvUIBookSwitchController::bookIndex(bLong, m_switch->topic()), 1);
    EXPECT_EQ(CvUIBookSwitchController::bookIndex(md5Of("x"), m_switch->topic()), -1);

    // A missing main book without notes takes no room and no touches.
    auto lost = addTopic("L", md5Of("lost"), day(3), day(1), "Lost");
    lost->setValue(attr::kBooklist, b);
    save();
    showSwitcher("L");
    // The row still exists in section 0 but is 0 points high, so the total is that of a single
    // row. The missing reference above was treated differently: it kept its 50 points and showed a
    // title saying that the book was not found.
    EXPECT_EQ(m_switch->tableView()->rectForRowAtIndexPath({ 0, 0 }).height(), 0);
    EXPECT_EQ(m_switch->preferredContentSize(), QSizeF(468, 50 + 74));
    // The row is 50 points high, so 25 above its centre is its top edge, the side nearest to the
    // hidden row.
    tap(rowCentre(1, 0) - QPointF(0, 25));
    EXPECT_FALSE(posted.contains("ChangeCurrentTopic:L@" + md5Of("lost"))) << "the hidden row takes no touch";
}

TEST_F(BookSwitcher, ATapOpensTheBookBesideTheNotebookOnlyOutsideManageMode)
{
    const QString a = md5Of("a"), b = md5Of("b");
    addBook(a, "a.pdf");
    addBook(b, "b.pdf");
    addTopic("T", a, day(2))->setValue(attr::kBooklist, b);
    save();
    // Starting with the notebook alone makes the change to side by side visible after the tap.
    FakeStudyWorkspace workspace(StudyDisplayMode::NotebookOnly);
    showSwitcher("T");
    tap(rowCentre(1, 0));
    EXPECT_EQ(workspace.mode, StudyDisplayMode::SideBySide) << "the notebook alone makes room first";
    // The whole log is compared, so the book change must come before the dismissal and nothing
    // else that is logged may be posted.
    EXPECT_EQ(posted, QStringList({ "ChangeCurrentTopic:T@" + b, "DismissSummary" }));

    posted.clear();
    m_switch->edit();
    // Manage mode uses a fixed height of 800. Counted by rows, as outside it, the two books would
    // give 2 * 50 + 74 = 174.
    EXPECT_EQ(m_switch->preferredContentSize(), QSizeF(468, 800));
    EXPECT_EQ(m_switch->tableView()->numberOfSections(), 3);
    tap(rowCentre(1, 0));
    // The log was cleared before edit(), so it covers both the mode change and the tap. A tap that
    // opened the book would have added a ChangeCurrentTopic entry.
    EXPECT_EQ(posted, QStringList({ "RefreshPopoverSize" })) << "manage mode: a tap opens nothing";
}

TEST_F(BookSwitcher, TheCatalogueOffersTheOtherBooksLatestVisitFirstInSteps)
{
    const QString a = md5Of("a"), aLong = longMd5Of("a"), b = md5Of("b");
    addBook(a, "a.pdf", aLong);
    addBook(b, "b.pdf");
    // The main book is stored long here and short in T2 below. The visits on days 60 and 70 would
    // put a and b near the top of the catalogue if the notebook's own books were not left out in
    // both forms.
    addTopic("T", aLong, day(50))->setValue(attr::kBooklist, b);
    addTopic("T2", a, day(60)); // the main book under its short form
    addTopic("Tb", b, day(70));
    // 50 other books, book i visited on day i; book 7's newest notebook is a hidden history one.
    for (int i = 0; i < 50; ++i) {
        const QString md5 = md5Of(QString::number(i));
        addBook(md5, QString::number(i) + ".pdf");
        addTopic("t" + QString::number(i), md5, day(i), day(1),
            (i >= 10 && i < 20 ? "River " : "Lake ") + QString::number(i));
    }
    addTopic("hidden7", md5Of("7"), day(99))->setValue(attr::kHistorydate, day(99));
    // A notebook whose book left the library is not offered.
    addTopic("orphan", md5Of("orphan"), day(98));
    save();

    showSwitcher("T");
    m_switch->edit();
    // Book 7 brings two notebooks and books 49 down to 31 bring 19 more. That makes 21, the first
    // total above 20, spread over 20 books.
    EXPECT_EQ(catalogue().size(), 20) << "the first step: more than 20 notebooks, up to a book's end";
    EXPECT_EQ(catalogue().first(), md5Of("7")) << "the hidden notebook's visit counts";
    EXPECT_EQ(catalogue().at(1), md5Of("49"));
    EXPECT_FALSE(catalogue().contains(a) || catalogue().contains(aLong) || catalogue().contains(b))
        << "never the notebook's own books";
    // A notebook deleted while the catalogue loads is skipped.
    const auto gone = CvModelTool::sharedInstance()->getTopicFromId("t0");
    ASSERT_TRUE(gone);
    // t0 has the oldest visit, so it is still waiting for the last step when it is deleted.
    context()->deleteObject(gone);
    save();
    // 90 ms falls short of the 100 ms step and 20 more pass it. The second step adds 21 books with
    // one notebook each, 20 + 21 = 41. Nine books are then left, but book 0 has lost its notebook,
    // so the third step adds eight and ends at 49 with book 1.
    advance(90);
    EXPECT_EQ(catalogue().size(), 20);
    advance(20);
    EXPECT_EQ(catalogue().size(), 41) << "the next step 0.1 s later";
    advance(100);
    EXPECT_EQ(catalogue().size(), 49);
    EXPECT_EQ(m_switch->tableView()->numberOfRowsInSection(2), 49);
    EXPECT_EQ(catalogue().last(), md5Of("1"));
    EXPECT_EQ(m_switch->books().first().count, 2) << "book 7 has two notebooks";

    // A new search stops the old loading.
    m_switch->loadTopics(QString());
    // The new load begins again with its first step and does not add to the 49 books already
    // listed.
    EXPECT_EQ(catalogue().size(), 20);
    m_switch->loadTopics("River");
    // The ten River books fit into one step. Waiting 500 ms leaves ample time for the next step of
    // the abandoned load, which would mix Lake books into the list if it still ran.
    advance(500);
    QStringList rivers;
    // Latest visit first, so book 19 leads and book 10 ends the list. The word River stands in the
    // notebooks' titles, while the files are named by number, so the match comes from the title.
    for (int i = 19; i >= 10; --i)
        rivers.append(md5Of(QString::number(i)));
    EXPECT_EQ(catalogue(), rivers) << "only the new search's books, all at once";

    // Rows: grey titles with "+" in manage mode.
    CvUIBookSwitchCell *cell = row(2, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->bookmd5, md5Of("19"));
    EXPECT_FALSE(cell->editBtn()->isHidden());
    EXPECT_TRUE(cell->bindBtn()->isHidden());
}

TEST_F(BookSwitcher, TypingSearchesHalfASecondAfterTheLastKey)
{
    const QString a = md5Of("a");
    addBook(a, "a.pdf");
    addTopic("T", a, day(2));
    for (const char *name : { "rivers", "lakes", "seas" }) {
        addBook(md5Of(name), QString(name) + ".pdf");
        addTopic(name, md5Of(name), day(3), day(1), name);
    }
    save();
    showSwitcher("T");
    m_switch->edit();
    layout();
    ASSERT_EQ(catalogue().size(), 3);
    ASSERT_TRUE(m_switch->searchBar()->window()) << "the search field sits in the catalogue's header";
    // The field starts at 268 and is 195 wide, so it ends at 463, 5 points short of the right edge
    // at 468.
    EXPECT_EQ(m_switch->searchBar()->frame(), QRectF(468 - 200, 0, 195, 40));
    m_switch->searchBar()->setText("lak");
    // The delegate message that typing would bring is sent by hand, and it starts the half-second
    // wait.
    static_cast<ui::SearchBarDelegate *>(m_switch->searchBar()->delegate())
        ->searchBarTextDidChange(m_switch->searchBar(), "lak");
    // After 400 ms the old list must still stand; 150 more make 550 and pass the half second.
    // Three letters are enough to find the notebook titled lakes.
    advance(400);
    EXPECT_EQ(catalogue().size(), 3);
    advance(150);
    EXPECT_EQ(catalogue(), QStringList({ md5Of("lakes") }));
    EXPECT_EQ(m_switch->searchText(), "lak");
}

TEST_F(BookSwitcher, PlusAddsAReferenceAndMinusRemovesOneWithoutNotes)
{
    const QString a = md5Of("a"), b = md5Of("b"), c = md5Of("c");
    addBook(a, "a.pdf");
    addBook(b, "b.pdf");
    addConfig(b, "Botany");
    addBook(c, "c.pdf");
    addTopic("T", a, day(2));
    addTopic("Tb", b, day(3));
    addTopic("Tc", c, day(4));
    // T has a note on c without listing c as a reference. The catalogue still offers c, and once c
    // is added this note is what makes "−" refuse to remove it.
    addNote("n1", "T", c);
    save();
    showSwitcher("T");
    m_switch->edit();
    layout();
    ASSERT_EQ(catalogue(), QStringList({ c, b }));

    posted.clear();
    // The catalogue puts c, visited on day 4, before b of day 3, so row 1 is b. The store is read
    // straight after the press, so "+" has to save at once and cannot wait for Done.
    press(row(2, 1)->editBtn());
    EXPECT_EQ(stored("select booklist from e_Topic where topicid = 'T'"), b) << "on disk";
    EXPECT_TRUE(posted.contains("ShowHUD:ReferencePrompt"));
    EXPECT_TRUE(posted.contains("RefreshHomeWebView"));
    EXPECT_EQ(m_switch->refBookList(), QStringList({ b }));
    EXPECT_EQ(catalogue(), QStringList({ c })) << "a reference leaves the catalogue";
    // With b gone from the catalogue, c has moved to row 0. A new reference goes to the end of the
    // list, which gives b|c.
    press(row(2, 0)->editBtn());
    EXPECT_EQ(stored("select booklist from e_Topic where topicid = 'T'"), b + "|" + c);

    // "−" on a book the notebook has notes on is refused.
    posted.clear();
    // Row 1 of the references is c, the book with the note. The exact log shows that a refusal
    // posts its message and none of the refreshes that a change would bring.
    press(row(1, 1)->editBtn());
    EXPECT_EQ(posted, QStringList({ "ShowHUD:UnreferencePrompt" }));
    EXPECT_EQ(stored("select booklist from e_Topic where topicid = 'T'"), b + "|" + c);

    // Done opens the last added reference.
    posted.clear();
    // b and c were both added since edit(), and it is the later one, c, that opens.
    m_switch->done();
    EXPECT_TRUE(posted.contains("ChangeCurrentTopic:T@" + c)) << posted.join(",").toStdString();
    EXPECT_FALSE(m_switch->editMode());

    // Removing the reference open in the reader reopens the main book 3 s later.
    m_switch->edit();
    m_host.open = b;
    posted.clear();
    // Row 0 of the references is b, which the host now reports as open. Removing it also clears
    // the book kept for opening, so openingbookmd5 is empty before the wait begins. The checks at
    // 2900 and 3100 ms lie on either side of the 3 s.
    press(row(1, 0)->editBtn());
    EXPECT_EQ(stored("select booklist from e_Topic where topicid = 'T'"), c);
    EXPECT_TRUE(m_switch->openingbookmd5().isEmpty());
    advance(2900);
    EXPECT_FALSE(posted.contains("ChangeCurrentTopic:T@" + a));
    advance(200);
    EXPECT_TRUE(posted.contains("ChangeCurrentTopic:T@" + a));
}

// One rebind with the notebook's books before and after it. The source is always row 0 of its
// section and is given in the form the cell shows, which can be the long one while booklist stores
// the short one.
struct RebindCase
{
    const char *what;
    int section; // the source row
    QString source; // the row's book as shown
    QString target;
    QString booklist; // stored before
    QString expectMain;
    QString expectList;
};

TEST_F(BookSwitcher, RebindingMovesTheNotesAndPutsTheTargetInTheSourcesPlace)
{
    const QString a = md5Of("a"), b = md5Of("b"), bLong = longMd5Of("b"), c = md5Of("c"), d = md5Of("d");
    // In the first case b leaves b|c to become the main book, so c remains. In the second the
    // target is the main book already, so the entry for b just goes. In the third b is listed
    // already, and c|b shrinks to one b. In the last two d takes the place of b, and the blanks
    // and the trailing bar are gone afterwards.
    const RebindCase cases[] = {
        { "the main book to a reference", 0, a, b, b + "|" + c, b, c },
        { "a reference to the main book", 1, bLong, a, b + "|" + c, a, c },
        { "a reference to another reference", 1, c, b, c + "|" + b, a, b },
        { "a reference stored short, shown long", 1, bLong, d, b + "|" + c, a, d + "|" + c },
        { "a trailing bar and blanks", 1, bLong, d, b + "| |" + c + "|", a, d + "|" + c },
    };
    addBook(a, "a.pdf");
    addBook(b, "b.pdf", bLong);
    addBook(c, "c.pdf");
    addBook(d, "d.pdf");
    // Books b, c and d get a notebook of their own and a does not. When the first case moves T1
    // from a to b, the single notebook then found on a can only be one that the rebind made.
    for (const QString &md5 : { b, c, d })
        addTopic("own-" + md5, md5, day(1));
    save();
    int n = 0;
    for (const RebindCase &k : cases) {
        SCOPED_TRACE(k.what);
        const QString topicid = QStringLiteral("T%1").arg(++n);
        addTopic(topicid, a, day(10 + n))->setValue(attr::kBooklist, k.booklist);
        // The notes are filed under the 32-character short form even where the row shows the long
        // one, so moving them has to match the two as one book.
        const QString stored0 = k.source.left(32);
        addNote(topicid + "-1", topicid, stored0);
        addNote(topicid + "-2", topicid, stored0);
        // A note on a book other than the source. The queries below use the pattern '%-_', a
        // hyphen followed by one last character, which fits the ids ending in -1 and -2 but not
        // this one. The second case needs that: its target is a, where this note already lies.
        addNote(topicid + "-other", topicid, k.source == a ? c : a);
        // Gives the first note a sync record as well, so the test can follow a second table
        // through the rebind and its undo.
        auto copy = context()->insertNewObject(entity::kBookNoteSync);
        copy->setValue(attr::kNoteid, topicid + "-1");
        copy->setValue(attr::kTopicid, topicid);
        copy->setValue(attr::kMindpos, "1,2");
        save();
        showSwitcher(topicid);
        m_switch->edit();
        layout();
        CvUIBookSwitchCell *source = row(k.section, 0);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->bookmd5, k.source);
        press(source->bindBtn());
        ASSERT_TRUE(m_switch->reconnectMode());
        // Rebind mode empties the two sections of the notebook's own books, so the catalogue alone
        // offers targets.
        EXPECT_EQ(m_switch->tableView()->numberOfRowsInSection(0), 0);
        EXPECT_EQ(m_switch->tableView()->numberOfRowsInSection(1), 0);
        ASSERT_FALSE(catalogue().contains(k.source.left(32))) << "never the source";

        // "No" keeps rebind mode on the same row.
        m_switch->confirmRebind(k.target);
        // confirmRebind puts up the question and moves nothing by itself; button 0 is "No" and
        // button 1 goes ahead.
        ASSERT_TRUE(m_switch->alert());
        EXPECT_EQ(m_switch->alert()->message(), "Rebind warning");
        m_switch->alert()->dismissWithButtonIndex(0);
        EXPECT_TRUE(m_switch->reconnectMode());
        EXPECT_EQ(m_switch->reconnectSourceBookmd5(), k.source);
        EXPECT_EQ(m_switch->reconnectIndexPath().section, k.section) << "the same row";
        EXPECT_EQ(stored("select count(*) from e_BookNote where topicid = '" + topicid.toLatin1()
                      + "' and bookmd5 = '" + stored0.toLatin1() + "' and noteid like '%-_'"),
            "2")
            << "nothing moved";

        posted.clear();
        // Asked again and accepted this time. The log was cleared just before, so the three
        // notifications must come in exactly this order, the database change ahead of the
        // dismissal and the home refresh.
        m_switch->confirmRebind(k.target);
        m_switch->alert()->dismissWithButtonIndex(1);
        EXPECT_EQ(posted, QStringList({ "RefreshAfterDBChange", "DismissSummary", "RefreshHomeWebView" }));
        const QByteArray t = topicid.toLatin1();
        EXPECT_EQ(stored("select localbookmd5 || '/' || ifnull(booklist, '') from e_Topic where topicid = '"
                      + t + "'"),
            k.expectMain + "/" + k.expectList);
        EXPECT_EQ(rows("select noteid from e_BookNote where topicid = '" + t + "' and bookmd5 = '"
                      + k.target.toLatin1() + "' and noteid like '%-_' order by noteid"),
            QStringList({ topicid + "-1", topicid + "-2" }))
            << "every note of the source on the target";
        // The rebind leaves the sync record's position text with a blank added at its end, "1,2"
        // becoming "1,2 ". The undo below has to take that blank away again.
        EXPECT_EQ(stored("select mindpos from e_BookNoteSync where noteid = '" + t + "-1'"), "1,2 ");
        EXPECT_EQ(stored("select syncdirty from e_Topic where topicid = '" + t + "'"), "1");
        EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList({ "ok" }));
        if (k.section == 0)
            EXPECT_EQ(stored("select count(*) from e_Topic where localbookmd5 = '" + a.toLatin1() + "'"), "1")
                << "the old main book gets a notebook of the user's own";

        // One undo takes the whole rebind back.
        CvUndoManager::sharedInstance()->undo();
        // The undo must bring back the list exactly as it was stored, blanks and trailing bar
        // included, and not a cleaned copy.
        EXPECT_EQ(stored("select localbookmd5 || '/' || ifnull(booklist, '') from e_Topic where topicid = '"
                      + t + "'"),
            a + "/" + k.booklist);
        // A single distinct value means that both notes returned together, and to the short form
        // they were filed under.
        EXPECT_EQ(
            rows("select distinct bookmd5 from e_BookNote where topicid = '" + t + "' and noteid like '%-_'"),
            QStringList({ stored0 }));
        EXPECT_EQ(stored("select mindpos from e_BookNoteSync where noteid = '" + t + "-1'"), "1,2");
        CvUndoManager::sharedInstance()->redo();
        // Leave this notebook out of the next case's catalogue checks.
        context()->deleteObject(m_switch->topic());
        save();
    }
}

TEST_F(BookSwitcher, RebindingWithoutNotesOrOutsideRebindModeChangesOnlyWhatItShould)
{
    const QString a = md5Of("a"), b = md5Of("b"), c = md5Of("c");
    addBook(a, "a.pdf");
    addBook(b, "b.pdf");
    addBook(c, "c.pdf");
    // The trailing bar is there on purpose: if a call outside rebind mode so much as cleaned the
    // list, the stored text would lose it.
    addTopic("T", a, day(2))->setValue(attr::kBooklist, b + "|");
    addTopic("Tc", c, day(3));
    addNote("n1", "T", a);
    save();
    showSwitcher("T");

    // Outside rebind mode nothing changes.
    m_switch->replaceWith(c);
    EXPECT_EQ(stored("select booklist from e_Topic where topicid = 'T'"), b + "|");
    EXPECT_TRUE(posted.isEmpty());

    // A reference without notes: only the lists change.
    m_switch->edit();
    press(row(1, 0)->bindBtn());
    m_switch->confirmRebind(c);
    EXPECT_EQ(m_switch->alert()->message(), "Rebind warning") << "the count is 0";
    // Makes the change directly, without an answer to the alert, which TearDown closes if it is
    // still open. T has no notes on b, so the list goes from b to c while n1 stays on the main
    // book.
    m_switch->replaceWith(c);
    EXPECT_EQ(stored("select booklist from e_Topic where topicid = 'T'"), c);
    EXPECT_EQ(stored("select bookmd5 from e_BookNote where noteid = 'n1'"), a);

    // Cancel goes back to manage mode; showing the switcher again ends every mode.
    m_switch->cancel();
    EXPECT_FALSE(m_switch->reconnectMode());
    EXPECT_TRUE(m_switch->editMode());
    EXPECT_TRUE(m_switch->reconnectSourceBookmd5().isEmpty());
    // Enters rebind mode once more, this time from the main book, so that showing the switcher
    // again has both modes to end.
    press(row(0, 0)->bindBtn());
    EXPECT_TRUE(m_switch->reconnectMode());
    showSwitcher("T");
    EXPECT_FALSE(m_switch->reconnectMode());
    EXPECT_FALSE(m_switch->editMode());
}

} // namespace
} // namespace vltest
