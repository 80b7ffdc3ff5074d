// The contents on their own, over a stand-in reader that holds a page and a popover: the rows an
// opening shows, folding, choosing a row (the page reached, the popover closed), the focus row that
// follows the page, and what is left once the book closes.
#include "reader/BookContents.h"

#include "platform/foundation/Clock.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"
#include "reader/BookContentsHost.h"

#include <gtest/gtest.h>

namespace {

// The reader as the contents see it: a book of `pages` pages shown at `page`, and the contents
// popover, which a chosen row closes.
struct StandInReader : BookContentsHost
{
    QString contentsBookMd5() const override { return QStringLiteral("md5"); }
    QString contentsTopicId() const override { return QStringLiteral("T1"); }
    bool contentsBookIsEpub() const override { return epub; }
    int contentsCurrentPage() const override { return page; }
    int contentsPageCount() const override { return pages; }
    // Accepts whatever page it is given, without a range check. When a test expects page 0 or 12
    // to be refused, the refusal therefore has to come from the contents.
    void openContentsPage(int p) override { page = p; }
    // Records only that a choice was reported, so a test can tell a choice that goes nowhere
    // (popover closed) from a row that does not exist (popover still open).
    void contentsRowChosen() override { popoverOpen = false; }
    void contentsTurnedIntoNotes() override { }

    bool epub = false;
    int page = 1;
    // Fewer than the 12 that entry C links to, which puts C past the end of the book.
    int pages = 10;
    bool popoverOpen = true;
};

// Builds one flattened entry. The tree is carried by order and `level` alone, while `childCount`
// counts direct children: A has 2 (A1 and A2), and the deeper A1a is not included.
QVariantMap entry(const char *title, int level, int page, int childCount = 0)
{
    return { { "title", title }, { "level", level }, { "link", page }, { "childCount", childCount } };
}

// A: 1 { A1: 2 { A1a: 3 }, A2: 4 }, B: 0 (unplaced), C: 12 (past the book), D: 6, flattened.
const QVariantList kEntries { entry("A", 0, 1, 2), entry("A1", 1, 2, 1), entry("A1a", 2, 3),
    entry("A2", 1, 4), entry("B", 0, 0), entry("C", 0, 12), entry("D", 0, 6) };

QStringList titlesOf(const QVariantList &entries)
{
    QStringList out;
    for (const QVariant &e : entries)
        out << e.toMap().value("title").toString();
    return out;
}

class BookContentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A manual clock stands still between a refresh and its check, so the stored refresh date
        // can be compared for equality.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 1000));
        table = std::make_shared<ui::TableView>(QRectF(0, 0, 320, 1000));
        window->addSubview(table);
        contents = std::make_shared<BookContents>(reader);
        contents->setTocView(table);
        contents->setEntries(kEntries);
        contents->reloadTable();
    }
    void TearDown() override
    {
        contents.reset();
        table->removeFromSuperview();
        fnd::Clock::setSystem();
    }
    // Asks the table and not the contents, so a table that missed a change to the rows shows up as
    // a different count.
    int rows() const { return table->numberOfRowsInSection(0); }
    std::optional<int> selectedRow() const
    {
        const auto path = table->indexPathForSelectedRow();
        return path ? std::optional(path->row) : std::nullopt;
    }

    StandInReader reader;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<BookContents> contents;
};

TEST_F(BookContentsTest, AnOpeningShowsTheTopTwoLevelsAndFoldingShowsOrHidesDescendants)
{
    // Six of the seven entries show: A1a is at level 2, and its parent A1 starts folded.
    EXPECT_EQ(titlesOf(contents->toc()), (QStringList { "A", "A1", "A2", "B", "C", "D" }));
    EXPECT_EQ(rows(), 6);
    EXPECT_TRUE(contents->tocAll()[1].toMap().value("branchClose").toBool()) << "A1 starts folded";
    EXPECT_FALSE(contents->tocAll()[0].toMap().value("branchClose").toBool()) << "A top entry starts open";
    // The steps build on one another, and `row` indexes the rows shown at that moment. Folding A
    // takes the seven rows down to four, and unfolding it brings back all seven because A1 keeps
    // its own open state. Row 7 is then one past the last row, 6.
    struct Step
    {
        const char *why;
        int row;
        QStringList shown;
    } const steps[] = {
        { "unfolding A1 shows A1a", 1, { "A", "A1", "A1a", "A2", "B", "C", "D" } },
        { "folding A hides all under it", 0, { "A", "B", "C", "D" } },
        { "unfolding A shows A1 still open", 0, { "A", "A1", "A1a", "A2", "B", "C", "D" } },
        { "no such row", 7, { "A", "A1", "A1a", "A2", "B", "C", "D" } },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        contents->expandOrCollapseTOCEntry(s.row);
        EXPECT_EQ(titlesOf(contents->toc()), s.shown);
        EXPECT_EQ(rows(), s.shown.size()) << "the table took the rows' changes";
        // The refresh lock must be off again after each step, including the one whose row does not
        // exist.
        EXPECT_FALSE(contents->lockTOCKRefresh());
    }
}

TEST_F(BookContentsTest, AChosenRowGoesToItsPageWhenTheBookHasItAndAlwaysClosesThePopover)
{
    // Rows refer to the opening list A, A1, A2, B, C, D. Row 5 is D with page 6, which the book
    // does have, so only the EPUB flag keeps the reader where it is. Row 6 is the first index past
    // the end.
    struct Case
    {
        const char *why;
        int row;
        bool epub;
        int pageAfter;
        bool closed;
    } const cases[] = {
        { "a placed entry goes to its page", 2, false, 4, true },
        { "an unplaced entry goes nowhere", 3, false, 5, true },
        { "an entry past the last page goes nowhere", 4, false, 5, true },
        { "an EPUB's entries have no pages here", 5, true, 5, true },
        { "no such row: nothing at all", 6, false, 5, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // No entry links to page 5, so finding the reader still there proves that nothing was
        // opened.
        reader.page = 5;
        reader.epub = c.epub;
        reader.popoverOpen = true;
        contents->tableViewDidSelectRowAtIndexPath(table.get(), ui::IndexPath::forRow(c.row, 0));
        EXPECT_EQ(reader.page, c.pageAfter);
        EXPECT_EQ(!reader.popoverOpen, c.closed);
    }
}

TEST_F(BookContentsTest, TheFocusRowIsTheLastEntryAtOrBeforeThePage)
{
    // The walk covers the rows shown, in order, and ends at the first entry whose page is beyond
    // the current one. On page 3 it passes A (1) and A1 (2) and stops at A2 (4), giving row 1;
    // A1a, though exactly on page 3, is folded away. On page 6 it stops at C (12), so D (6) is not
    // reached and B stays the focus.
    struct Case
    {
        const char *why;
        int page;
        std::optional<int> row;
    } const cases[] = {
        { "page 1: A", 1, 0 },
        { "page 3, inside A1's section", 3, 1 },
        { "page 5: the unplaced B (page 0) after A2 counts as at or before it", 5, 3 },
        { "page 6: C (page 12) stops the walk before D", 6, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Gives each case a time of its own, so the date checked below cannot be one left by the
        // case before.
        fnd::Clock::advance(1000);
        reader.page = c.page;
        contents->refreshFocusOfTOC();
        EXPECT_EQ(selectedRow(), c.row);
        EXPECT_EQ(contents->lastTOCRefreshDate(), fnd::Clock::now());
    }
}

TEST_F(BookContentsTest, AClosedBookLeavesNoRows)
{
    contents->clear();
    EXPECT_TRUE(contents->toc().isEmpty());
    EXPECT_TRUE(contents->tocAll().isEmpty());
    EXPECT_EQ(rows(), 0);
    // Row 0 was a valid choice before the clear. Choosing it now must be ignored like any row that
    // does not exist, leaving the popover open.
    contents->tableViewDidSelectRowAtIndexPath(table.get(), ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(reader.popoverOpen) << "no row to choose";
}

} // namespace
