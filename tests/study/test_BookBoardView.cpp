// The workspace's board panel: the rows of the current notebook (its books, the add-book row, its
// study modes and their check marks), the notebooks loaded in batches on the replaceable clock in
// visit order, the map pictures, deleting a notebook by a swipe (never the one in use, wherever its
// row is), and the pan that closes the panel.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "base/views/CvUIPopoverController.h"
#include "base/views/FUISegmentedControl.h"
#include "library/BookCloudHost.h"
#include "library/CvUIBookSwitchController.h"
#include "library/LibraryNotifications.h"
#include "mindmap/MindMapThumbnailRender.h"
#include "model/CorvaneSchema.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/SearchBar.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIBookBoardCells.h"
#include "study/CvUIBookBoardView.h"

#include <QCoreApplication>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// When no translation is found the key itself comes back, so the expected texts don't need a
// loaded catalogue.
QString tr(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

// The cloud service: only the notebooks whose cached records it was told to drop.
class DroppedCaches : public BookCloudHost
{
public:
    bool containsBook(const std::shared_ptr<CvBook> &) override { return false; }
    void cloudModeSwitch(FUISegmentedControl *, const std::shared_ptr<CvBook> &) override { }
    void updateFiles() override { }
    // Ids are kept in call order with repeats, so comparing the list with a single id also shows
    // that the call came once.
    void removeLocalCacheOfTopic(const QString &topicid) override { dropped << topicid; }
    bool isAuthenticated() const override { return false; }
    void warnAboutAccount() override { }
    void acceptShareURL(const QString &) override { }
    QStringList dropped;
};

// Lowercase hex, padded with zeros to 32 digits: md5Of(0xA) is 31 zeros and an "a", md5Of(120)
// ends in "78". Different numbers give different ids.
QString md5Of(int i)
{
    return QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
}

// A test inserts its books and notebooks first, then calls openPanel, which saves them and builds
// the board. To open a second board it has to call closeBoard in between.
class BookBoardViewTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // User defaults outlast a test, so a display mode saved earlier would otherwise decide how
        // the new workspace starts.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_studyboardmode"));
        // Later than the visit times notebook() gives, which start from 1600000000, so those
        // visits lie in the past.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        auto &center = fnd::NotificationCenter::defaultCenter();
        // Only these four are recorded, in posting order, so an exact comparison of the names also
        // shows that none of the others was posted.
        for (const QString &name : { notif::kChangeCurrentTopic, notif::kPopulateShelf, notif::kSaveDatabase,
                 notif::kRefreshHomeWebView })
            center.addObserver(
                static_cast<const void *>(this), name, nullptr, [this](const fnd::Notification &n) {
                    posted.append({ n.name(), n.userInfo() });
                });
    }
    void TearDown() override
    {
        // The observer goes first, so notices posted while the board closes are no longer
        // recorded.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        // A test that has closed its board itself leaves no pane here. Otherwise the searches are
        // cancelled and waited for, so that none still runs when the store is torn down.
        if (pane) {
            pane->queue_search().cancelAllOperations();
            pane->queue_search().waitUntilAllOperationsAreFinished();
        }
        closeBoard();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // The title goes in only as the file name: a book "Anatomy" has the file "Anatomy.pdf", and
    // the panel is expected to show it without the suffix. No file is written.
    void book(const QString &md5, const QString &title)
    {
        insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, title + QStringLiteral(".pdf") } });
    }
    // An empty `booklist` or a `visitSecs` of 0 leaves that attribute out of the row. Larger
    // `visitSecs` mean a later visit, so 900 counts as more recent than 500.
    void notebook(const QString &topicid, const QString &title, const QString &main,
        const QString &booklist = {}, qint64 visitSecs = 0)
    {
        QVariantMap values { { attr::kTopicid, topicid }, { attr::kTitle, title },
            { attr::kLocalbookmd5, main } };
        if (!booklist.isEmpty())
            values.insert(attr::kBooklist, booklist);
        if (visitSecs)
            values.insert(attr::kLastvisit, QDateTime::fromSecsSinceEpoch(1600000000 + visitSecs, Qt::UTC));
        insert(entity::kTopic, values);
    }
    // A board 1000 x 800 with notebook `topicid` current and its panel open.
    void openPanel(const QString &topicid)
    {
        // The rows are saved before the board is built. The ASSERT leaves only this helper when it
        // fails, not the test that called it.
        ASSERT_TRUE(tool()->savedb());
        makeBoard(1000);
        // The launch gives the reader pane its book switcher.
        pane->bookSwitchController = std::make_shared<CvUIBookSwitchController>();
        // The board gets a plain pointer; the cloud is a member of the fixture and is still there
        // when TearDown closes the board.
        board->setBookCloudHost(&cloud);
        // The current notebook has to be set before the panel opens, because the panel's rows are
        // made for it.
        board->fSearchViewController->setCurrTopic(topicid);
        board->popupGuidance();
        ASSERT_TRUE(board->guidanceShown());
    }
    // Needs a board, so it can't be used after closeBoard, and a reference taken from it must not
    // be kept for the next board.
    CvUIBookBoardView &panel() { return *board->bookBoardView(); }
    // Takes the texts from the panel's own entries and not from cells, so rows scrolled out of
    // sight are included.
    QStringList section1Texts()
    {
        QStringList texts;
        for (const CvUIBookBoardView::Entry &e : panel().menuIndexList())
            texts << panel().entryText(e);
        return texts;
    }
    // The ids in the order of the rows in section 2, limited to the batches loaded so far.
    QStringList notebookRows()
    {
        QStringList ids;
        for (const QVariantMap &info : panel().topicInfoList())
            ids << info.value("topicid").toString();
        return ids;
    }
    // Moves the clock in steps of 10 ms instead of one jump, so that work which becomes due runs
    // close to its own time. Other values are rounded up: 495 takes 50 steps and moves 500 ms.
    static void advance(int ms)
    {
        for (int i = 0; i < ms; i += 10)
            fnd::Clock::advance(10);
    }
    QStringList postedNames() const
    {
        QStringList names;
        for (const auto &p : posted)
            names << p.first;
        return names;
    }
    // Real input: a press, steps `by` points sideways, a release.
    void drag(const QPointF &from, qreal by)
    {
        // Touches and animations run on `time`, in seconds, apart from fnd::Clock. It only grows,
        // and the extra second keeps one drag apart from the one before.
        time += 1;
        ui::AnimationClock::shared().advanceTo(time);
        const int touch = window->beginTouch(from, time);
        const int steps = 12;
        // With `by` at 120 each step is 10 points in 0.02 s, about 500 points a second. Positions
        // are reckoned from the start point, so the last one is exactly `from` plus `by`.
        for (int i = 1; i <= steps; ++i) {
            time += 0.02;
            window->moveTouch(touch, from + QPointF(by * i / steps, 0), time);
        }
        time += 0.02;
        window->endTouch(touch, from + QPointF(by, 0), time);
        // Thirty frames of 1/60 s give animations half a second to run before the test looks at
        // the result.
        for (int i = 0; i < 30; ++i) {
            time += 1.0 / 60;
            ui::AnimationClock::shared().advanceTo(time);
        }
    }

    vltest::FakeAppServices services;
    DroppedCaches cloud;
    QList<std::pair<QString, QVariantMap>> posted;
    double time = 100;
};

// Each case makes a notebook, opens its panel and compares the whole of section 1, so a missing
// row, an extra one and a wrong order all fail.
TEST_F(BookBoardViewTest, TheCurrentNotebooksRowsListItsBooksOnceAndItsModes)
{
    // The ids `c` and `missing` get no book row and so stand for books the library doesn't have.
    const QString a = md5Of(0xA), b = md5Of(0xB), c = md5Of(0xC), missing = md5Of(0xF);
    book(a, "Anatomy");
    book(b, "Botany");
    const QStringList modes { tr("Organizing by outline"), tr("Thinking by mindmap"),
        tr("Reviewing by flashcards"), tr("CardsToSpeech"), tr("Export") };
    const QString reading = tr("Reading & Notetaking"), add = tr("Create new reference");
    struct Case
    {
        const char *why;
        QString main;
        QString booklist;
        QStringList rows;
    };
    // The number before a further book is its place in the list, not among the rows shown: in
    // "a|b" the main book is dropped as a repeat, yet Botany stays (2). Blank parts don't count,
    // so in "|b| |" it is (1).
    const Case cases[] = {
        { "a further book numbered, one not in the library left out", a, b + "|" + c,
            QStringList { reading, "Anatomy", "(1) Botany", add } + modes },
        { "a main book also first in the list is listed once", a, a + "|" + b,
            QStringList { reading, "Anatomy", "(2) Botany", add } + modes },
        { "blanks and a trailing bar in the list", a, "|" + b + "| |",
            QStringList { reading, "Anatomy", "(1) Botany", add } + modes },
        { "every book missing", missing, c, QStringList { reading, add } + modes },
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        // All cases share one store, so each needs a notebook id of its own, T1 to T4.
        const QString id = QStringLiteral("T%1").arg(++n);
        notebook(id, "Notebook", k.main, k.booklist);
        openPanel(id);
        EXPECT_EQ(section1Texts(), k.rows);
        // The qualified call asks the table base class, which checks the table's count against the
        // panel's list of entries.
        EXPECT_EQ(panel().ui::TableView::numberOfRowsInSection(1), int(k.rows.size()))
            << "the table shows the entries";
        board->dismissGuidance();
        closeBoard();
    }
}

// Selects the reading row, row 0 of section 1, first with a main book in the library and then with
// none.
TEST_F(BookBoardViewTest, ReadingOpensTheMainBookOnTheDocumentAndWithoutABookOpensTheBookSwitcher)
{
    const QString a = md5Of(0xA), b = md5Of(0xB), c = md5Of(0xC);
    book(a, "Anatomy");
    book(b, "Botany");
    notebook("T", "Three books", a, b + "|" + c);
    notebook("N", "No book here", md5Of(0xE), c);
    openPanel("T");
    // Starting from the notebook alone makes the change to the document visible.
    board->setDisplayMode(StudyDisplayMode::NotebookOnly);
    panel().didSelectRowAtIndexPath(&panel(), ui::IndexPath::forRow(0, 1));
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::DocumentOnly);
    ASSERT_EQ(postedNames(), QStringList { notif::kChangeCurrentTopic });
    EXPECT_EQ(posted[0].second.value("topicid"), "T");
    EXPECT_EQ(posted[0].second.value("bookmd5"), a) << "the main book opens";
    EXPECT_FALSE(board->guidanceShown()) << "the panel closes";

    // Cleared so that the emptiness check below speaks of the second selection only.
    posted.clear();
    // Neither the main book of "N" nor the one in its list has a row, so there is no book to open.
    board->fSearchViewController->setCurrTopic("N");
    board->popupGuidance();
    panel().didSelectRowAtIndexPath(&panel(), ui::IndexPath::forRow(0, 1));
    EXPECT_TRUE(posted.isEmpty()) << "nothing to open";
    ASSERT_TRUE(pane->popoverTopicSwitch()) << "the book switcher shows";
    EXPECT_EQ(pane->bookSwitchController->currentTopic(), "N");
    EXPECT_TRUE(board->guidanceShown()) << "the panel stays beside the switcher";
}

TEST_F(BookBoardViewTest, ANotebookWithoutBooksOffersToAddOneAfterAFifthOfASecond)
{
    // The main book id has no book row, which counts as having no book.
    notebook("N", "Lone notebook", md5Of(0xE));
    openPanel("N");
    // Nothing may show at once; the switcher is due only after the 200 ms below.
    EXPECT_FALSE(pane->popoverTopicSwitch());
    advance(200);
    ASSERT_TRUE(pane->popoverTopicSwitch()) << "the book switcher opens by itself";
    EXPECT_EQ(pane->bookSwitchController->currentTopic(), "N");
}

TEST_F(BookBoardViewTest, CheckMarksFollowTheDisplayModeTheNotebookViewAndTheOpenBook)
{
    const QString a = md5Of(0xA);
    book(a, "Anatomy");
    notebook("T", "Notebook", a);
    openPanel("T");
    struct Case
    {
        const char *why;
        StudyDisplayMode mode;
        int segment;
        QList<int> checked; // entry kinds with a check mark
    };
    // The mark depends on both values: segment 0 goes with the outline, but with the document
    // alone the same segment leaves the outline unmarked.
    const Case cases[] = {
        { "the document alone", StudyDisplayMode::DocumentOnly, 0, { CvUIBookBoardView::kReading } },
        { "the outline", StudyDisplayMode::NotebookOnly, 0, { CvUIBookBoardView::kOutline } },
        { "the map beside the document", StudyDisplayMode::SideBySide, 1, { CvUIBookBoardView::kMindMap } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        board->setDisplayMode(c.mode);
        board->fSearchViewController->views().segControl->setSelectedSegmentIndex(c.segment);
        // Takes the kinds as consecutive numbers that end with kExport; a kind added after it
        // would not be checked.
        for (int kind = 0; kind <= CvUIBookBoardView::kExport; ++kind)
            EXPECT_EQ(panel().isSectionCheck(kind), c.checked.contains(kind)) << kind;
        // The cells are made again after the mode and segment have changed, so their marks can be
        // compared with what isSectionCheck answers.
        panel().reload();
        panel().layoutIfNeeded();
        for (int row = 0; row < panel().menuIndexList().size(); ++row) {
            const auto entry = panel().menuIndexList().at(row);
            ui::TableViewCell *cell
                = panel().ui::TableView::cellForRowAtIndexPath(ui::IndexPath::forRow(row, 1));
            // A row without a cell has nothing to compare, and only entries whose `row` is 0 are
            // held against the expected kinds.
            if (!cell || entry.row != 0)
                continue;
            EXPECT_EQ(cell->accessoryType() == ui::TableViewCell::AccessoryType::Checkmark,
                c.checked.contains(entry.kind))
                << qPrintable(panel().entryText(entry));
        }
    }
}

TEST_F(BookBoardViewTest, NotebooksComeInBatchesAtChangesOfBookAndAllAtOnceWhileTyping)
{
    // Each notebook has a book of its own, so the book changes at every row and a batch can end at
    // any of them. The visits fall from 1000 to 881, which puts N000 first and keeps the order
    // fixed.
    for (int i = 0; i < 120; ++i) {
        book(md5Of(i + 1), QStringLiteral("Book %1").arg(i));
        notebook(QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Notebook %1").arg(i),
            md5Of(i + 1), {}, 1000 - i);
    }
    openPanel("N000");
    // The 120 notebooks come as 51 at once, 51 more after 100 ms and the last 18 after another 100
    // ms.
    EXPECT_EQ(panel().topicInfoList().size(), 51);
    advance(100);
    EXPECT_EQ(panel().topicInfoList().size(), 102);
    advance(100);
    EXPECT_EQ(panel().topicInfoList().size(), 120);
    EXPECT_EQ(panel().ui::TableView::numberOfRowsInSection(2), 120);

    // Typing: the search settles 0.5 s after the last key and loads everything at once.
    panel().searchBar()->setText("Notebook");
    // Setting the text is followed by the delegate call made by hand, which starts the wait.
    panel().searchBarTextDidChange(panel().searchBar(), "Notebook");
    advance(490);
    EXPECT_EQ(panel().searchText(), QString()) << "typing is debounced";
    advance(10);
    EXPECT_EQ(panel().searchText(), "Notebook");
    // All 120 titles contain "Notebook", so the filter drops none and the count shows that no
    // batch is outstanding.
    EXPECT_EQ(panel().topicInfoList().size(), 120) << "one batch";

    // Closing the panel while a batch waits: it never arrives.
    board->dismissGuidance();
    board->popupGuidance();
    EXPECT_EQ(panel().topicInfoList().size(), 51) << "a search field made anew keeps the text";
    board->dismissGuidance();
    // Half a second is five times the pause between batches, so a batch still waiting would have
    // arrived.
    advance(500);
    EXPECT_TRUE(panel().topicInfoList().isEmpty());
    EXPECT_EQ(panel().ui::TableView::numberOfRowsInSection(2), 0);
}

// The rows are inserted in another order than the expected one, so insertion order can't make the
// test pass.
TEST_F(BookBoardViewTest, TheCurrentNotebookComesFirstThenTheOthersOfItsBookThenByLastVisit)
{
    const QString a = md5Of(0xA), b = md5Of(0xB);
    book(a, "Anatomy");
    book(b, "Botany");
    notebook("OLD", "Old notebook of A", a, {}, 10);
    notebook("CUR", "Current", a, {}, 20);
    notebook("NEW", "Newest visit", b, {}, 900);
    notebook("MID", "Middle visit", b, {}, 500);
    notebook("A2", "Also of A", a, {}, 5);
    openPanel("CUR");
    const QStringList rows = notebookRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.first(), "CUR");
    // Rows 1 and 2 are compared as a set, which leaves the order within one book open. A2, visited
    // at 5, still comes before NEW at 900: sharing the current book outweighs the visit.
    EXPECT_EQ(QSet<QString>(rows.begin() + 1, rows.begin() + 3), (QSet<QString> { "OLD", "A2" }))
        << "the notebooks of the current main book follow it";
    EXPECT_EQ(rows.mid(3), (QStringList { "NEW", "MID" }));
}

// Follows notebook "U" through a request, an empty answer, a second request and a real picture.
// The test posts the answers itself.
TEST_F(BookBoardViewTest, MapPicturesAreAskedOnceWhilePendingAndAgainFiveSecondsAfterAnEmptyOne)
{
    book(md5Of(1), "Anatomy");
    notebook("T", "Notebook", md5Of(1));
    notebook("U", "Other", md5Of(1));
    openPanel("T");
    // Laying out makes the cells of the visible rows, and these ask for the pictures.
    panel().layoutIfNeeded();
    ASSERT_TRUE(panel().thumbnailPending("U")) << "a shown row asks for its picture";
    // Work already on the pane's queue is finished first, so it doesn't run alongside the answers
    // posted below.
    pane->queue_search().waitUntilAllOperationsAreFinished();
    auto &center = fnd::NotificationCenter::defaultCenter();
    // An empty map answers no picture: the row stays without one and asks again 5 s later.
    center.post(MindMapThumbnailRender::kSaveMindMapThumbnail, nullptr, { { "topicid", "U" } });
    EXPECT_TRUE(panel().thumbnailPending("U"));
    // 4990 and 10 make the full 5000 ms, so the wait is checked on both sides of its end.
    advance(4990);
    EXPECT_TRUE(panel().thumbnailPending("U"));
    advance(10);
    EXPECT_FALSE(panel().thumbnailPending("U"));
    // The end of the wait only allows a new request; it is made when the row's cell is built
    // again.
    panel().reload();
    panel().layoutIfNeeded();
    EXPECT_TRUE(panel().thumbnailPending("U")) << "asked again";

    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    center.post(
        MindMapThumbnailRender::kSaveMindMapThumbnail, nullptr, { { "topicid", "U" }, { "image", picture } });
    EXPECT_FALSE(panel().thumbnailPending("U"));
    EXPECT_EQ(panel().cachedThumbnail("U"), picture);
    bool shown = false;
    // The visible cells include rows of other sections, so the cast picks out the notebook rows
    // and the topic id picks "U" among them.
    for (ui::TableViewCell *visible : panel().visibleCells())
        if (auto *cell = dynamic_cast<CvUIBoardTopicCell *>(visible);
            cell && cell->topic && cell->topic->topicid() == "U")
            shown = cell->boardThumb()->image().qimage() == picture;
    EXPECT_TRUE(shown) << "the row shows the picture";
    board->dismissGuidance();
    EXPECT_TRUE(panel().cachedThumbnail("U").isNull()) << "pictures are dropped with the panel";
}

// Swipes row 0 of the notebooks in both cases. What decides is which notebook the row holds, not
// its position.
TEST_F(BookBoardViewTest, TheNotebookInUseIsNeverDeletedWhereverItsRowIs)
{
    const QString a = md5Of(0xA);
    book(a, "Anatomy");
    notebook("CUR", "Current", a, {}, 20);
    notebook("OTHER", "Other", a, {}, 10);
    struct Case
    {
        const char *why;
        QString search;
        QString swiped;
        bool refused;
    };
    const Case cases[] = {
        { "the current notebook at the top", {}, "CUR", true },
        { "a search hides the current notebook: row 0 is another", "Other", "OTHER", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        openPanel("CUR");
        if (!c.search.isEmpty()) {
            panel().searchBar()->setText(c.search);
            // Called directly, this applies the search text without the half second of waiting.
            panel().delayTextChange();
        }
        // value(0) gives an empty string when there are no rows, so the check fails with a message
        // instead of reading past the end.
        ASSERT_EQ(notebookRows().value(0), c.swiped);
        panel().commitEditingStyle(
            &panel(), ui::TableViewDataSource::EditingStyle::Delete, ui::IndexPath::forRow(0, 2));
        ASSERT_TRUE(panel().alert());
        EXPECT_EQ(panel().alert()->message() == tr("CannotDeleteCurrent"), c.refused);
        EXPECT_EQ(panel().deletingTopic() != nullptr, !c.refused);
        // Button 0 closes the refusal, while in the question about deleting it would confirm, so
        // that one is answered with 1. With nothing deleted, the second case still finds both
        // notebooks.
        panel().alert()->dismissWithButtonIndex(c.refused ? 0 : 1);
        EXPECT_TRUE(tool()->getTopicFromId(c.swiped)) << "nothing is deleted";
        EXPECT_TRUE(cloud.dropped.isEmpty());
        board->dismissGuidance();
        closeBoard();
    }
}

// "ONLY" is the one notebook of Botany, so deleting it leaves that book without any.
TEST_F(BookBoardViewTest, DeletingABooksOnlyNotebookTellsTheShelfAndIsOnDisk)
{
    const QString a = md5Of(0xA), b = md5Of(0xB);
    book(a, "Anatomy");
    book(b, "Botany");
    notebook("CUR", "Current", a, {}, 20);
    notebook("ONLY", "Only notebook of B", b, {}, 10);
    openPanel("CUR");
    ASSERT_EQ(notebookRows(), (QStringList { "CUR", "ONLY" }));
    // Drops what opening the panel may have posted, so the names below come from the deletion.
    posted.clear();
    panel().commitEditingStyle(
        &panel(), ui::TableViewDataSource::EditingStyle::Delete, ui::IndexPath::forRow(1, 2));
    ASSERT_TRUE(panel().alert());
    EXPECT_EQ(panel().alert()->message(), tr("DeleteNoteBookAlertMsg").replace("%@", "Only notebook of B"));
    // Button 0 confirms, and the deletion is complete when this call returns: the clock isn't
    // moved before the checks.
    panel().alert()->dismissWithButtonIndex(0);
    EXPECT_EQ(postedNames(),
        (QStringList { notif::kPopulateShelf, notif::kSaveDatabase, notif::kRefreshHomeWebView }));
    // The test doesn't save after the deletion, so the deletion has to write the store file
    // itself.
    EXPECT_FALSE(topicOnDisk("ONLY")) << "gone from the store file";
    EXPECT_TRUE(topicOnDisk("CUR"));
    // The settings are read from the store opened a second time, so they come from the file and
    // not from objects in memory. The deleted id has to be in "deltopics" there.
    m_reopened = reopened();
    const auto settings = m_reopened->fetchObjects(store::FetchRequest(entity::kSetting));
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(settings.first()->value(attr::kUistatus).toMap().value("deltopics").toList(),
        QVariantList { "ONLY" });
    EXPECT_EQ(cloud.dropped, QStringList { "ONLY" }) << "the cloud engine forgets its records";
    EXPECT_EQ(notebookRows(), QStringList { "CUR" }) << "the panel shows the notebooks left";
}

// The drags that must leave the panel open come before the one that closes it.
TEST_F(BookBoardViewTest, TheBoardsPanClosesTheOpenPanelOnlyForALeftwardDragOutsideTheNotebookRows)
{
    const QString a = md5Of(0xA);
    book(a, "Anatomy");
    notebook("CUR", "Current", a, {}, 20);
    notebook("OTHER", "Other", a, {}, 10);
    openPanel("CUR");
    panel().layoutIfNeeded();
    // A null target gives window coordinates, which is what the touches in drag() use. The reading
    // row is in section 1, outside the notebook rows.
    const QPointF reading = panel().convertPointTo(
        panel().rectForRowAtIndexPath(ui::IndexPath::forRow(0, 1)).center(), nullptr);
    drag(reading, 120);
    EXPECT_TRUE(board->guidanceShown()) << "a drag to the right";
    const QRectF notebookRow = panel().rectForRowAtIndexPath(ui::IndexPath::forRow(0, 2));
    // If the row lay outside the visible part the press would land elsewhere, and the check after
    // it would prove nothing about notebook rows.
    ASSERT_TRUE(panel().bounds().contains(notebookRow.center()));
    drag(panel().convertPointTo(notebookRow.center(), nullptr), -120);
    EXPECT_TRUE(board->guidanceShown()) << "a notebook row is swiped, not the panel";
    drag(reading, -120);
    EXPECT_FALSE(board->guidanceShown()) << "a drag to the left closes the panel";
    // The same leftward drag with the panel already closed, starting in the middle of the board;
    // it must not open the panel again.
    drag(QPointF(600, 400), -120);
    EXPECT_FALSE(board->guidanceShown()) << "the pan does not begin while the panel is closed";
}

} // namespace
