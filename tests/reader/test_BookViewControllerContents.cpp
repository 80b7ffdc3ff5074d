// The reader's contents pane over PDFs whose outlines each test builds: the rows shown and folded
// at opening, the note counts and page badges of the rows, the focus row that follows the page
// (while scrolling at most every half second, and once after), folding as exact row changes,
// choosing a row, importing the contents as a note tree (read back with SQLite) as one undo step,
// and outlines that are empty, point past the last page or carry very long titles or control
// characters.
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "reader/ReaderNotifications.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Record.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookContents.h"
#include "reader/BookViewController.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/TOCCell.h"
#include "support/FakeReaderPane.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using vltest::PdfBuilder;

// An outline entry: its title (PDF literal bytes, escaped when written), the 1-based page it
// names (a page past the document's end is written as a bare page index, as damaged files do),
// and its children.
struct Outline
{
    std::string title;
    int page;
    // The default lets a leaf be written with just a title and a page, as in { "B", 5 }.
    std::vector<Outline> children = {};
};

// Turns raw bytes into a PDF literal string. Parentheses and backslashes get a backslash in front,
// since they would otherwise end or change the string, and bytes outside printable ASCII become
// octal escapes.
std::string literal(const std::string &bytes)
{
    std::string out = "(";
    // Unsigned matters: as a negative char, a byte above 127 would pass the c < 32 test and be
    // printed by %o as a long number instead of three digits.
    for (unsigned char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c > 126) {
            // Room for a backslash, three octal digits and the closing null. Byte 1 becomes \001
            // and 255 becomes \377. With three digits every time, a digit that follows in the
            // title cannot be read as part of the escape.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += char(c);
        }
    }
    return out + ")";
}

// Writes `items` as the children of `parent`; answers {first, last, count of all descendants}.
std::tuple<int, int, int> writeOutline(
    PdfBuilder &pdf, int parent, const std::vector<Outline> &items, const QList<int> &pages)
{
    // All siblings get their object numbers before any of them is written, because /Next points
    // forward to an entry whose body does not exist yet.
    std::vector<int> numbers;
    for (size_t i = 0; i < items.size(); ++i)
        numbers.push_back(pdf.reserve());
    int total = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const Outline &item = items[i];
        std::string body = "<< /Title " + literal(item.title) + " /Parent " + PdfBuilder::ref(parent);
        // A page inside the document is named by reference. Any other is written as a number
        // counted from 0: page 12 of a 3-page book becomes /Dest [11 /Fit].
        body += item.page >= 1 && item.page <= pages.size()
            ? " /Dest [" + PdfBuilder::ref(pages[item.page - 1]) + " /Fit]"
            : " /Dest [" + std::to_string(item.page - 1) + " /Fit]";
        if (i > 0)
            body += " /Prev " + PdfBuilder::ref(numbers[i - 1]);
        if (i + 1 < items.size())
            body += " /Next " + PdfBuilder::ref(numbers[i + 1]);
        if (!item.children.empty()) {
            // The children are written first, since this entry's body needs their first and last
            // numbers and their count. They can already name it as /Parent because its own number
            // is reserved.
            const auto [first, last, count] = writeOutline(pdf, numbers[i], item.children, pages);
            body += " /First " + PdfBuilder::ref(first) + " /Last " + PdfBuilder::ref(last) + " /Count "
                + std::to_string(count);
            // Descendants of all depths are summed. In kNested, A1 has 1, A has 3 (A1, A1a and
            // A2), and the root gets 5.
            total += count;
        }
        pdf.set(numbers[i], body + " >>");
        ++total;
    }
    // An empty list answers zeros, which are not object numbers. Neither caller puts them into a
    // reference: the recursion skips leaves, and outlinedDocument writes a root without /First and
    // /Last.
    return { numbers.empty() ? 0 : numbers.front(), numbers.empty() ? 0 : numbers.back(), total };
}

// `pageCount` pages of 400 x 600 with `outline` (an empty list still writes an /Outlines root).
std::string outlinedDocument(int pageCount, const std::vector<Outline> &outline)
{
    PdfBuilder pdf;
    // Reserved before the pages are made, since each names this object as its parent. The object
    // is filled in once the list of pages is complete.
    const int tree = pdf.reserve();
    std::string kids;
    QList<int> pages;
    for (int i = 0; i < pageCount; ++i) {
        const int contents = pdf.add(PdfBuilder::stream("", "0 0 0 rg 10 10 50 50 re f"));
        pages.append(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree)
            + " /MediaBox [0 0 400 600] /Contents " + PdfBuilder::ref(contents) + " >>"));
        kids += PdfBuilder::ref(pages.back()) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
    // Reserved early for the same reason as the page tree: the top entries name the outline root
    // as /Parent, while the root's own body needs the numbers that writeOutline answers.
    const int root = pdf.reserve();
    const auto [first, last, count] = writeOutline(pdf, root, outline, pages);
    pdf.set(root,
        outline.empty() ? std::string("<< /Type /Outlines /Count 0 >>")
                        : "<< /Type /Outlines /First " + PdfBuilder::ref(first) + " /Last "
                + PdfBuilder::ref(last) + " /Count " + std::to_string(count) + " >>");
    return pdf.build(pdf.add(
        "<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " /Outlines " + PdfBuilder::ref(root) + " >>"));
}

// Reduces rows to their titles, so that the order and visibility of entries can be compared as one
// list.
QStringList titlesOf(const QVariantList &entries)
{
    QStringList out;
    for (const QVariant &e : entries)
        out << e.toMap().value("title").toString();
    return out;
}

// Puts a reader, its window and the contents table together over a fresh store. A test calls
// open() with an outline and then acts through reader->contents(), comparing what the contents
// hold with what the table shows. The clock is manual, so delayed work runs only when a test
// advances it.
class ContentsTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the topic inserted at the end of this method needs its
        // store.
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // Keeps the sender of each request to close the contents, so that tests can check who sent
        // it as well as how often.
        fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kClearContentsView, nullptr,
            [this](const fnd::Notification &n) { clears.append(n.sender()); });
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 1000));
        reader = std::make_shared<BookViewController>();
        window->setRootViewController(reader);
        reader->view()->setFrame(QRectF(0, 0, 800, 1000));
        ActiveReader::setReader(reader);
        // At 60 points a row, a height of 4000 has room for about 66 rows. Every row of these
        // short outlines is therefore in view and has a live cell to look up.
        table = std::make_shared<ui::TableView>(QRectF(0, 0, 320, 4000));
        window->addSubview(table);
        reader->contents().setTocView(table);
        topic = store::recordCast<CvTopic>(
            insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } }));
    }
    void TearDown() override
    {
        // The book is closed while the reader, the table and the store are all still there. The
        // base, which was set up first, is taken down last.
        reader->closeBook();
        ActiveReader::setReader(nullptr);
        table->removeFromSuperview();
        window->setRootViewController(nullptr);
        reader.reset();
        table.reset();
        window.reset();
        // The observer added in SetUp captures this object, so it has to go before the object
        // does.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }

    // Opens a book of `pages` pages with this outline in notebook T1, whose main book it is.
    void open(int pages, const std::vector<Outline> &outline)
    {
        // The counter gives each book of a test its own file name, and through the md5 below its
        // own id, so a test may open several in turn.
        const QString file = QStringLiteral("book%1.pdf").arg(++m_books);
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        ASSERT_TRUE(PdfBuilder::writeFile(path.toStdString(), outlinedDocument(pages, outline)));
        // The number is padded on the left with c to 32 characters, the length of an MD5 in hex:
        // book 1 gets 31 times c and then 1.
        book = store::recordCast<CvBook>(insert(entity::kBook,
            { { attr::kMd5, QString::number(m_books).rightJustified(32, QLatin1Char('c')) },
                { attr::kFile, file } }));
        // Set before opening, so that the reader finds this book as the notebook's main one and
        // badges show a page without a book number.
        topic->setLocalbookmd5(book->md5real());
        ASSERT_TRUE(reader->openBook(book, QStringLiteral("T1"), {}, std::nullopt));
        // Lays the table out at once, so that tests find its cells right after open().
        table->layoutIfNeeded();
    }
    // Makes a note that covers a single page. Without an md5 it belongs to the open book, so
    // open() must have run first. The note is only in the main context until the test calls
    // savedb().
    std::shared_ptr<CvBookNote> note(
        int page, const QString &topicid = QStringLiteral("T1"), QString md5 = {})
    {
        auto n = store::recordCast<CvBookNote>(main()->insertNewObject(QStringLiteral("BookNote")));
        n->setNoteid(QStringLiteral("n%1").arg(++m_notes));
        n->setTopicid(topicid);
        n->setBookmd5(md5.isEmpty() ? book->md5real() : md5);
        n->setStartpage(page);
        n->setEndpage(page);
        n->setStartpos(QStringLiteral("100,200"));
        return n;
    }
    // Asks the contents for a new cell instead of taking the one in the table. It therefore shows
    // the state of this moment, even where the table has not been reloaded.
    std::shared_ptr<TOCCell> cell(int row)
    {
        return std::dynamic_pointer_cast<TOCCell>(
            reader->contents().tableViewCellForRowAtIndexPath(table.get(), ui::IndexPath::forRow(row, 0)));
    }
    // The table's own row count, not the size of toc(). Comparing it with the expected number
    // shows whether the table took a change of rows.
    int rows() const { return table->numberOfRowsInSection(0); }
    std::optional<int> selectedRow() const
    {
        // No selection comes back as nullopt, so it cannot be mistaken for row 0.
        const auto p = table->indexPathForSelectedRow();
        return p ? std::optional<int>(p->row) : std::nullopt;
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BookViewController> reader;
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<CvTopic> topic;
    std::shared_ptr<CvBook> book;
    QList<const void *> clears;
    int m_books = 0;
    int m_notes = 0;
};

// A: 1 { A1: 2 { A1a: 3 }, A2: 4 }, B: 5
const std::vector<Outline> kNested { { "A", 1, { { "A1", 2, { { "A1a", 3 } } }, { "A2", 4 } } }, { "B", 5 } };

TEST_F(ContentsTest, OpeningFlattensDepthFirstShowsTwoLevelsAndFoldsDeeperBranches)
{
    open(6, kNested);
    // tocAll() keeps every entry in reading order, folded away or not. toc() holds only the
    // visible ones: A1a is missing there because its parent A1 starts folded.
    EXPECT_EQ(titlesOf(reader->contents().tocAll()), (QStringList { "A", "A1", "A1a", "A2", "B" }));
    EXPECT_EQ(titlesOf(reader->contents().toc()), (QStringList { "A", "A1", "A2", "B" }));
    EXPECT_EQ(rows(), 4) << "the table shows the rows at once";
    struct Case
    {
        const char *why;
        int row;
        const char *sign;
    } cases[] = {
        { "a top entry with children starts open", 0, "-" },
        { "a level-1 entry with children starts folded", 1, "+" },
        { "a level-1 leaf", 2, "\u00B7" },
        { "a top leaf", 3, "\u00B7" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The sign tells the three states apart: minus for an open branch, plus for a folded one,
        // a middle dot for an entry without children.
        EXPECT_EQ(cell(c.row)->levelPoint()->text(), QString::fromUtf8(c.sign));
    }
    EXPECT_EQ(reader->contents().numberOfSectionsInTableView(table.get()), 1);
    EXPECT_EQ(
        reader->contents().tableViewHeightForRowAtIndexPath(table.get(), ui::IndexPath::forRow(0, 0)), 60);
}

TEST_F(ContentsTest, EachRowCountsTheNotesFromItsPageUpToTheNextRowsPage)
{
    open(8, { { "One", 1 }, { "Five", 5 }, { "Five again", 5 } });
    QList<std::shared_ptr<CvBookNote>> firstRow;
    // Chosen around the borders of the ranges. Pages 1 and 4 fall to row 0, which ends before page
    // 5. Pages 5, 6 and 999999 fall to the last row, and 1000000 lies just past its end. Row 1
    // gets nothing, as row 2 starts on the same page.
    for (int page : { 1, 4, 5, 6, 999999, 1000000 }) {
        const auto made = note(page);
        // Row 0's two notes are kept, so that they can be deleted later to bring its count down to
        // none.
        if (page < 5)
            firstRow.append(made);
    }
    // Both notes lie on page 2, inside row 0's range, but one has another notebook and the other
    // another book. Counting either would make row 0 show more than 2.
    note(2, QStringLiteral("other notebook"));
    note(2, QStringLiteral("T1"), QString(32, QLatin1Char('f')));
    ASSERT_TRUE(tool()->savedb());
    table->reloadData(); // as the pane does when it shows the contents
    table->layoutIfNeeded();
    // Reads the cell that the table really shows, unlike cell(), which makes a new one. The counts
    // must reach cells that were already on screen.
    auto shownCount = [&](int row) {
        const auto *shown
            = dynamic_cast<TOCCell *>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        // A text of its own for a missing cell, so that it cannot pass for an empty count.
        return shown ? shown->notesLabel()->text() : QStringLiteral("(no cell)");
    };
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(shownCount(row), QString()) << "the rows show before their counts";
    // No time passes, but work put off to the next turn runs. Until then the labels must be blank,
    // as the loop above has checked.
    fnd::Clock::advance(0); // the counting pass runs on the next turn
    struct Case
    {
        const char *why;
        int row;
        int count;
    } cases[] = {
        { "pages 1 to 4, only this notebook and book", 0, 2 },
        { "the next row is on the same page: nothing", 1, 0 },
        { "the last row runs to page 999999", 2, 3 },
    };
    const QList<int> counts = reader->contents().notesCountsOfTOCRows();
    ASSERT_EQ(counts.size(), 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(reader->contents().notesCountOfTOCRow(c.row), c.count);
        // The counts for all rows and the count for one row are two ways to the same number, so
        // they are held against each other and against the expected value.
        EXPECT_EQ(counts[c.row], c.count) << "all rows in one pass count the same";
        EXPECT_EQ(shownCount(c.row).isEmpty(), c.count == 0) << "the count shows only when there are notes";
        EXPECT_EQ(cell(c.row)->notesLabel()->text(), shownCount(c.row))
            << "a cell made later shows it at once";
    }
    EXPECT_EQ(reader->contents().notesCountOfTOCRow(3), 0) << "no such row";

    // After this, row 0 has nothing left to count while row 2 keeps its notes. A reload that
    // reused the old counts would still show a number in row 0.
    for (const auto &gone : std::as_const(firstRow))
        main()->deleteObject(gone);
    ASSERT_TRUE(tool()->savedb());
    table->reloadData();
    table->layoutIfNeeded();
    fnd::Clock::advance(0);
    EXPECT_EQ(shownCount(0), QString()) << "a reload counts again";
    EXPECT_FALSE(shownCount(2).isEmpty());
}

TEST_F(ContentsTest, TheBadgeShowsThePageAndTheBooksPlaceAmongTheNotebooksExtraBooks)
{
    open(6, { { "Five", 5 } });
    struct Case
    {
        const char *why;
        QString main;
        QString extra;
        const char *text;
        qreal scale;
    } cases[] = {
        { "the notebook's main book: the page alone", book->md5real(), {}, "5", 0.8 },
        { "the second extra book", QString(32, QLatin1Char('e')),
            QString(32, QLatin1Char('d')) + "|" + book->md5real(), " (2) 5", 4.0 / 6 },
        { "in neither: the page alone", QString(32, QLatin1Char('e')), {}, "5", 0.8 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The notebook changes without opening the book again. The cell made below must read the
        // topic's books afresh, as each case expects a different badge from the same entry.
        topic->setLocalbookmd5(c.main);
        topic->setBooklist(c.extra);
        const auto row = cell(0);
        ASSERT_NE(row->pageNoBadge(), nullptr);
        EXPECT_EQ(row->pageNoBadge()->text(), QString::fromUtf8(c.text));
        // The scale goes with the text: the single character 5 is drawn at 0.8, while the six
        // characters of " (2) 5", leading space included, get 4/6, about 0.67. The 2 is the book's
        // place in the extra list counted from 1.
        EXPECT_DOUBLE_EQ(row->pageNoBadge()->style().scale, c.scale);
        EXPECT_FALSE(row->pageNoBadge()->style().shining);
        EXPECT_FALSE(row->pageNoBadge()->style().framed);
        EXPECT_EQ(row->textLabel()->text(), QStringLiteral("Five"));
        EXPECT_EQ(row->textLabel()->font().pointSizeF(), 16) << "a top entry's title is larger";
    }
    EXPECT_EQ(BookContents::bookIndex(book->md5real(), nullptr), -1) << "no notebook";
}

TEST_F(ContentsTest, TheFocusRowIsTheLastEntryAtOrBeforeTheCurrentPage)
{
    // Two entries share page 9 so that the tests can tell the last match from just a match: with
    // nothing selected the focus goes to row 2, yet a selection on row 1 may stay.
    open(10, { { "Three", 3 }, { "Nine", 9 }, { "Nine again", 9 } });
    struct Case
    {
        const char *why;
        int page;
        std::optional<int> selectedBefore;
        std::optional<int> selectedAfter;
    } cases[] = {
        { "page 7 selects the entry of page 3", 7, std::nullopt, 0 },
        { "a selection elsewhere moves to it", 7, 2, 0 },
        { "already selected: it stays", 7, 0, 0 },
        { "any entry of the current page may stay selected", 9, 1, 1 },
        { "the last of the entries at or before the page", 9, std::nullopt, 2 },
        { "before the first entry nothing is selected", 2, std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        reader->position().setCurrPage(c.page);
        // nullopt clears the selection, so the row chosen in one case does not carry over into the
        // next.
        table->selectRowAtIndexPath(
            c.selectedBefore ? std::optional(ui::IndexPath::forRow(*c.selectedBefore, 0)) : std::nullopt,
            false, ui::TableView::ScrollPosition::None);
        reader->contents().refreshFocusOfTOC();
        EXPECT_EQ(selectedRow(), c.selectedAfter);
        // The date is set in every case, even where no row is selected or the selection stays. The
        // manual clock makes the exact comparison possible.
        EXPECT_EQ(reader->contents().lastTOCRefreshDate(), fnd::Clock::now());
    }
}

// The reader pane with its contents popover open or closed.
struct ContentsPane : vltest::FakeReaderPane
{
    // The palette and pencil members only satisfy the interface. What this test steers is
    // summaryShown(), through the field below.
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    bool summaryShown() const override { return shown; }
    bool shown = true;
};

TEST_F(ContentsTest, WhileScrollingTheFocusRowFollowsAtMostEveryHalfSecondAndOnceAfter)
{
    open(10, { { "Three", 3 }, { "Nine", 9 } });
    const auto pane = std::make_shared<ContentsPane>();
    reader->setReaderPane(pane);
    // The wait is in milliseconds. Without it the refresh made at opening could hold back the
    // first scroll, which is expected to act at once.
    fnd::Clock::advance(1000); // well past the opening's own refresh
    // The paging view tells its delegate, the reader, of each move.
    const auto scrollTo = [this](int page) {
        // Frames are indexed from 0 and pages from 1, hence the step down by one.
        reader->pagingScrollView()->setContentOffset(
            reader->layout().frameForPageAtIndex(page - 1).topLeft());
        ASSERT_EQ(reader->currPage(), page);
    };
    // The waits add up. Scrolls at 0, 100 and 200 ms: the first moves the focus, the others wait.
    // At 390 ms it is still 190 after the last scroll, and at 400 the delayed refresh selects Nine
    // for page 10. The last scroll comes at 910, which is 510 after that move, so it acts at once
    // and goes back to Three.
    const struct
    {
        const char *why;
        qint64 waitMs; // before the scroll
        int page; // scrolled to; 0: no scroll
        std::optional<int> row;
    } steps[] = {
        { "the first scroll moves the focus at once", 0, 4, 0 },
        { "0.1 s later it waits", 100, 9, 0 },
        { "and waits again", 100, 10, 0 },
        { "not yet 0.2 s after the last scroll", 190, 0, 0 },
        { "0.2 s after the last scroll", 10, 0, 1 },
        { "more than 0.5 s after the last move: at once", 510, 3, 0 },
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.why);
        fnd::Clock::advance(s.waitMs);
        if (s.page)
            scrollTo(s.page);
        EXPECT_EQ(selectedRow(), s.row);
    }
    pane->shown = false;
    scrollTo(9);
    // Long enough for a delayed refresh to have run as well, so neither the immediate nor the late
    // path may touch the selection. Page 9 would have selected row 1.
    fnd::Clock::advance(1000);
    EXPECT_EQ(selectedRow(), 0) << "closed contents are left alone";
}

TEST_F(ContentsTest, TheFocusLeavesATableShowingAnotherRowCountAlone)
{
    open(10, { { "Three", 3 }, { "Nine", 9 } });
    // Five rows against the two of the outline: the difference in row count is what tells the
    // contents that the table is showing something else.
    struct OtherBook : ui::TableViewDataSource
    {
        int numberOfRowsInSection(ui::TableView *, int) override { return 5; }
        std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
            ui::TableView *, const ui::IndexPath &) override
        {
            return std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "x");
        }
    } other;
    table->setDataSource(&other);
    table->reloadData();
    table->selectRowAtIndexPath(ui::IndexPath::forRow(4, 0), false, ui::TableView::ScrollPosition::None);
    // On page 7 the focus would go to row 0, so the selection staying on row 4 shows that the
    // refresh held back.
    reader->position().setCurrPage(7);
    reader->contents().refreshFocusOfTOC();
    EXPECT_EQ(selectedRow(), 4);
    // `other` is a local and the table outlives it, so the table must let go of it before the test
    // ends.
    table->setDataSource(nullptr);
}

TEST_F(ContentsTest, FoldingDeletesExactlyTheVisibleDescendantsAndUnfoldingInsertsThemBack)
{
    // A: 1 { A1: 2, A2: 3 { A2a: 4 }, A3: 5 }, B: 6; A has three visible descendants.
    open(8, { { "A", 1, { { "A1", 2 }, { "A2", 3, { { "A2a", 4 } } }, { "A3", 5 } } }, { "B", 6 } });
    table->layoutIfNeeded();
    ASSERT_EQ(rows(), 5);
    // Kept as a plain address to compare with later. If the same cell turns up at B's new row, the
    // table moved it, whereas a full reload could have put another cell there.
    ui::TableViewCell *cellOfB = table->cellForRowAtIndexPath(ui::IndexPath::forRow(4, 0));
    ASSERT_NE(cellOfB, nullptr);

    // A has three visible descendants. A2a does not count, since its parent A2 is folded, so
    // exactly rows 1 to 3 have to go. Deleting any other number would not agree with the new row
    // count.
    reader->contents().expandOrCollapseTOCEntry(0);
    table->layoutIfNeeded();
    EXPECT_EQ(titlesOf(reader->contents().toc()), (QStringList { "A", "B" }));
    EXPECT_EQ(rows(), 2) << "the batch was taken, not refused";
    EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)), cellOfB)
        << "rows 1 to 3 were deleted; B moved up, untouched";
    EXPECT_EQ(static_cast<TOCCell *>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)))
                  ->levelPoint()
                  ->text(),
        "+")
        << "the folded row is reloaded";
    // The fold state is kept in the full list, under the entry itself. That is how A2 can come
    // back folded after A was closed and opened.
    EXPECT_TRUE(reader->contents().tocAll()[0].toMap().value("branchClose").toBool());
    // The lock must be off again after a fold, or later refreshes of the contents would stay
    // blocked.
    EXPECT_FALSE(reader->contents().lockTOCKRefresh());

    reader->contents().expandOrCollapseTOCEntry(0);
    table->layoutIfNeeded();
    EXPECT_EQ(titlesOf(reader->contents().toc()), (QStringList { "A", "A1", "A2", "A3", "B" }))
        << "A2 comes back still folded";
    EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath::forRow(4, 0)), cellOfB)
        << "three rows inserted after A";

    // Row 2 is A2 here. Opening it makes four visible descendants of A, at two depths, so the next
    // fold has to remove a grandchild along with the children.
    reader->contents().expandOrCollapseTOCEntry(2);
    EXPECT_EQ(titlesOf(reader->contents().toc()), (QStringList { "A", "A1", "A2", "A2a", "A3", "B" }));
    reader->contents().expandOrCollapseTOCEntry(0);
    EXPECT_EQ(titlesOf(reader->contents().toc()), (QStringList { "A", "B" }))
        << "an open grandchild folds with A";
    EXPECT_EQ(rows(), 2);
    // One row before the first and one just past the last, as two rows are left. Neither may be
    // used as an index.
    for (int row : { -1, 2 }) {
        reader->contents().expandOrCollapseTOCEntry(row);
        EXPECT_EQ(rows(), 2) << "no such row: nothing";
    }
}

TEST_F(ContentsTest, TheFoldButtonOfARowFoldsItsEntryAndRefreshesTheFocus)
{
    open(6, kNested);
    table->layoutIfNeeded();
    auto *row = static_cast<TOCCell *>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
    ASSERT_NE(row, nullptr);
    // Page 3 belongs to A1a, which is hidden while A1 is folded. Only after the click is there a
    // row for it, so the selection of row 2 shows that the focus was worked out again after
    // unfolding.
    reader->position().setCurrPage(3);
    row->levelClick();
    EXPECT_EQ(titlesOf(reader->contents().toc()), (QStringList { "A", "A1", "A1a", "A2", "B" }));
    EXPECT_EQ(selectedRow(), 2) << "the focus moves to the entry just shown";
}

TEST_F(ContentsTest, ChoosingARowGoesToItsPageAndClosesTheContents)
{
    // Page 40 of 6 is written as a bare index of 39. The entry still gets a row, but the reader
    // has no page to go to.
    open(6, { { "Four", 4 }, { "Past the end", 40 } });
    EXPECT_EQ(titlesOf(reader->contents().toc()), (QStringList { "Four", "Past the end" }));
    ASSERT_EQ(reader->currPage(), 1);
    reader->contents().tableViewDidSelectRowAtIndexPath(table.get(), ui::IndexPath::forRow(1, 0));
    EXPECT_EQ(reader->currPage(), 1) << "an entry the engine could not place goes nowhere";
    // The sender must be the reader itself, since listeners can use it to tell which reader's
    // contents to close.
    EXPECT_EQ(clears, (QList<const void *> { reader.get() })) << "but the contents still close";

    reader->contents().tableViewDidSelectRowAtIndexPath(table.get(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(reader->currPage(), 4);
    EXPECT_EQ(clears.size(), 2);
    // A row that does not exist is ignored entirely: unlike the entry without a page, it does not
    // even close the contents.
    reader->contents().tableViewDidSelectRowAtIndexPath(table.get(), ui::IndexPath::forRow(7, 0));
    EXPECT_EQ(clears.size(), 2) << "no such row";
}

// The notes of notebook T1 as SQLite has them: noteid -> {title, mindlinks, startpage}.
QMap<QString, QStringList> storedNotes(const QString &path)
{
    // Reads the store file over a connection of its own, so only what has been saved is seen and
    // not what the app's context still holds in memory.
    QMap<QString, QStringList> out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so it is closed on this path
        // too.
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt *stmt = nullptr;
    // The id becomes the key, and the other columns move down by one in the list: 0 is the title,
    // 1 mindlinks, 2 startpage and 3 startpos. The tests index the rows by these places.
    sqlite3_prepare_v2(db,
        "SELECT noteid, notetitle, mindlinks, startpage, startpos FROM e_BookNote WHERE topicid = 'T1'", -1,
        &stmt, nullptr);
    auto text = [&](int c) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        // NULL gets a text of its own, so that a field never set can be told from one stored as
        // empty text.
        return t ? QString::fromUtf8(t) : QStringLiteral("<null>");
    };
    // If the statement could not be prepared, stmt stays null and the loop is skipped. Finalizing
    // a null statement does nothing, so the clean-up below serves both ways.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        out.insert(text(0), { text(1), text(2), text(3), text(4) });
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

TEST_F(ContentsTest, ImportMakesOneRootWhoseNotesListOnlyTheirDirectChildrenAsOneUndoStep)
{
    // Five entries, with children under both top entries. An import that listed all descendants at
    // the root, or gave one entry's children to the other, would show in the mindlinks.
    open(6, { { "A", 1, { { "A1", 2 }, { "A2", 3 } } }, { "B", 4, { { "B1", 5 } } } });
    QList<QVariantMap> undone;
    fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kRefreshAfterUndoRedo, nullptr,
        [&](const fnd::Notification &n) { undone << n.userInfo(); });
    const auto root = reader->contents().importTOCNotes(QStringLiteral("T1"));
    ASSERT_NE(root, nullptr);

    const QMap<QString, QStringList> stored = storedNotes(m_services->storePath());
    ASSERT_EQ(stored.size(), 6) << "the root and one note per entry, saved";
    // The ids are made during the import, so the notes are looked up by title instead. This works
    // because no title occurs twice in the outline.
    QMap<QString, QString> idOf;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        idOf.insert(it.value()[0], it.key());
    struct Case
    {
        const char *why;
        const char *title;
        QStringList children;
        const char *page;
    } cases[] = {
        { "the root lists the top entries", "Table of Contents", { idOf["A"], idOf["B"] }, "<null>" },
        { "a top entry lists its own children", "A", { idOf["A1"], idOf["A2"] }, "1" },
        { "and only its own", "B", { idOf["B1"] }, "4" },
        { "a leaf keeps mindlinks unset", "A2", {}, "3" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QStringList row = stored.value(idOf[c.title]);
        ASSERT_EQ(row.size(), 4);
        // The ids must stand in outline order, joined by bars. A leaf has to hold NULL, not an
        // empty text.
        EXPECT_EQ(row[1], c.children.isEmpty() ? QStringLiteral("<null>") : c.children.join('|'));
        EXPECT_EQ(row[2], QString::fromLatin1(c.page));
    }
    // Place 3 is startpos: an imported entry points at its page as a whole, with the same 0,0 that
    // a page bookmark uses.
    EXPECT_EQ(stored.value(idOf["A1"])[3], QStringLiteral("0,0"));
    EXPECT_EQ(root->noteid(), idOf["Table of Contents"]);
    EXPECT_EQ(root->highlight_date(), fnd::Clock::now());
    EXPECT_TRUE(CvModelTool::mindlinksToArray(topic->mindlinks()).contains(root->noteid()))
        << "the root joins the notebook's roots";

    // Copied before the undo takes the root away, to be compared with what the announcement names
    // and with the notebook's remaining roots.
    const QString rootId = root->noteid();
    CvUndoManager::sharedInstance()->undo();
    // Saves what the undo changed, because the next line reads the file and not the context.
    ASSERT_TRUE(tool()->savedb());
    EXPECT_TRUE(storedNotes(m_services->storePath()).isEmpty()) << "one undo takes every note away";
    // A single announcement for six notes: one for each note would mean that the import was not
    // grouped into one step.
    ASSERT_EQ(undone.size(), 1);
    EXPECT_EQ(undone[0].value("action").toString(), QStringLiteral("importTOC"));
    EXPECT_EQ(undone[0].value("noteid").toString(), rootId);
    EXPECT_FALSE(CvModelTool::mindlinksToArray(topic->mindlinks()).contains(rootId));
}

TEST_F(ContentsTest, ImportRunsTheBookUploadCheckOnceHalfASecondLater)
{
    open(3, { { "A", 1 } });
    reader->contents().importTOCNotes(QStringLiteral("T1"));
    // 499 ms and then 1 ms meet the half second exactly, so a check that runs too early or too
    // late is caught.
    fnd::Clock::advance(499);
    EXPECT_FALSE(reader->iCloudSyncChecked());
    fnd::Clock::advance(1);
    EXPECT_TRUE(reader->iCloudSyncChecked());
}

TEST_F(ContentsTest, BadOutlinesAreShownOrIgnoredWithoutHarm)
{
    const std::string longTitle(10000, 'x');
    // A control byte at the start, a tab, another control byte and a line break within the title.
    // literal() writes them as octal escapes, so they reach the engine as part of the title.
    const std::string controls = "\x01Intro\tpart\x1f\nend";
    struct Case
    {
        const char *why;
        std::vector<Outline> outline;
        int rows;
        // -2 marks the title with control characters: its length is not compared, and only the
        // words Intro and end must survive.
        int titleLength; // of row 0's title as shown and as imported (-1: no rows)
        const char *badge; // of row 0
        int importedPage; // of row 0's note (0: unset)
    } cases[] = {
        { "an empty outline has no rows and imports nothing", {}, 0, -1, "", 0 },
        { "an entry past the last page has no page", { { "Gone", 12 } }, 1, 4, "0", 0 },
        { "a title of 10,000 characters is kept whole", { { longTitle, 2 } }, 1, 10000, "2", 2 },
        { "control characters do not stop the row", { { controls, 3 } }, 1, -2, "3", 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        open(3, c.outline);
        EXPECT_EQ(rows(), c.rows);
        reader->position().setCurrPage(3);
        reader->contents().refreshFocusOfTOC();
        // Row 0 is a leaf in three cases and does not exist in the first, so the call must leave
        // the rows as they are in all four.
        reader->contents().expandOrCollapseTOCEntry(0);
        EXPECT_EQ(rows(), c.rows) << "a leaf or no row does not fold";
        const auto root = reader->contents().importTOCNotes(QStringLiteral("T1"));
        if (c.rows == 0) {
            EXPECT_EQ(root, nullptr);
            EXPECT_TRUE(storedNotes(m_services->storePath()).isEmpty());
            // This path leaves the round early, so it closes the book itself before the next case
            // opens another.
            reader->closeBook();
            continue;
        }
        ASSERT_NE(root, nullptr);
        const auto row = cell(0);
        // A cell from cell() is not in any table, so nobody else gives it a size. It gets a row's
        // frame and is laid out by hand, which also puts the very long title through the layout.
        row->setFrame(QRectF(0, 0, 320, 60));
        row->layoutIfNeeded();
        const QString shown = row->textLabel()->text();
        EXPECT_EQ(shown, reader->contents().tocAll()[0].toMap().value("title").toString());
        if (c.titleLength >= 0) {
            EXPECT_EQ(shown.size(), c.titleLength);
        } else {
            EXPECT_TRUE(shown.contains(QStringLiteral("Intro")) && shown.contains(QStringLiteral("end")));
        }
        EXPECT_EQ(row->pageNoBadge()->text(), QString::fromLatin1(c.badge));
        // The imported entry as the store file holds it.
        const auto storedRoot = noteOnDisk(root->noteid());
        ASSERT_NE(storedRoot, nullptr);
        // The root's first child is the note of row 0, the only entry in each of these outlines.
        // Going through the saved mindlinks checks the link as well as the note.
        const QString entryId
            = CvModelTool::mindlinksToArray(storedRoot->value(QStringLiteral("mindlinks")).toString())
                  .value(0);
        const auto entryNote = store::recordCast<CvBookNote>(noteOnDisk(entryId));
        ASSERT_NE(entryNote, nullptr);
        EXPECT_EQ(entryNote->notetitle(), shown);
        if (c.importedPage) {
            EXPECT_EQ(entryNote->startpage().toInt(), c.importedPage);
        } else {
            // The field must be unset, not 0: the badge shows 0 for such an entry, but the note
            // may not claim a page with that number.
            EXPECT_FALSE(entryNote->startpage().isValid()) << "a note with no page of the book";
        }
        // Takes this case's notes out of T1 before the book closes, so the next import starts from
        // a notebook without them.
        CvUndoManager::sharedInstance()->undo();
        reader->closeBook();
    }
}

} // namespace
