// Table view beyond the basics: geometry of many rows of random heights, grouped style and
// footers, batches of row changes checked against the source, editing with check marks, swipe to
// delete, separators and the cells kept when reuse is off.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewBatch.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

using namespace ui;

namespace {

// Rows carry ids; a cell's tag is its row's id, so a cell shows which row it belongs to.
class Rows : public TableViewDataSource, public TableViewDelegate
{
public:
    // Row ids by section, starting with one empty section. A test edits them directly and then
    // reports the change to the table, which lets it make the report and the data disagree on
    // purpose.
    std::vector<std::vector<int>> ids { {} };
    std::vector<qreal> heights; // per row of section 0; empty: the table's row height
    // Used for every section; while a title is empty, a plain table has no header or footer, and
    // row 0 starts at the very top.
    QString headerTitle, footerTitle;
    bool editable = false;
    bool makeEachTime = false; // never dequeue: a new cell per request
    QList<IndexPath> committed;
    QString deleteTitle;
    // Weak pointers, so keeping this record doesn't keep a cell alive and alive() can tell which
    // ones the table has let go.
    std::vector<std::weak_ptr<TableViewCell>> made;

    int numberOfSectionsInTableView(TableView *) override { return int(ids.size()); }
    int numberOfRowsInSection(TableView *, int s) override { return int(ids[size_t(s)].size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView *t, const IndexPath &p) override
    {
        std::shared_ptr<TableViewCell> cell
            = makeEachTime ? nullptr : t->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "row");
            made.push_back(cell);
        }
        // Tagged by id and not by row number, so a cell that moved can be told from one that was
        // merely given the same place.
        cell->setTag(ids[size_t(p.section)][size_t(p.row)]);
        return cell;
    }
    QString titleForHeaderInSection(TableView *, int) override { return headerTitle; }
    QString titleForFooterInSection(TableView *, int) override { return footerTitle; }
    std::optional<qreal> heightForRowAtIndexPath(TableView *, const IndexPath &p) override
    {
        if (heights.empty() || p.section != 0)
            return std::nullopt;
        return heights[size_t(p.row)];
    }
    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return editable; }
    void commitEditingStyle(TableView *, EditingStyle, const IndexPath &p) override { committed.append(p); }
    QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView *, const IndexPath &) override
    {
        return deleteTitle;
    }
    // Counts the cells that somebody still owns, whether they are on screen or waiting for reuse.
    int alive() const
    {
        return int(std::count_if(made.begin(), made.end(), [](const auto &w) { return !w.expired(); }));
    }
};

// Ids 0 to n - 1, so at the start a row's id equals its row number.
std::vector<int> range(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

struct Stage
{
    Rows rows;
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 320, 480));
    std::shared_ptr<TableView> table;
    double time = 1000;

    // setUp runs when the table exists but has no source yet. Titles, heights and the reuse
    // setting are therefore in place before the first reload asks for cells.
    explicit Stage(std::vector<int> ids = range(20), TableView::Style style = TableView::Style::Plain,
        const std::function<void(Stage &)> &setUp = {})
    {
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().advanceTo(time);
        rows.ids = { std::move(ids) };
        table = std::make_shared<TableView>(QRectF(0, 0, 320, 480), style);
        window->addSubview(table);
        if (setUp)
            setUp(*this);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->reloadData();
    }
    ~Stage()
    {
        advance(1); // row and swipe animations end here, not in another test
        table->setDelegate(nullptr);
        table->setDataSource(nullptr);
    }
    // Tags of the visible cells in row order.
    std::vector<int> shownIds() const
    {
        std::vector<int> out;
        for (TableViewCell *c : table->visibleCells())
            out.push_back(c->tag());
        return out;
    }
    // One time drives the animation clock and the touch stamps, so a touch is never older than the
    // clock.
    void advance(double dt)
    {
        time += dt;
        AnimationClock::shared().advanceTo(time);
    }
    void tap(QPointF p)
    {
        // Lets running animations end, so that the tap meets views at rest and is well apart from
        // the touch before it.
        advance(1);
        const int id = window->beginTouch(p, time);
        window->endTouch(id, p, time + 0.05);
    }
    void drag(QPointF from, QPointF to)
    {
        advance(1);
        const int id = window->beginTouch(from, time);
        // Ten equal moves, 0.02 s apart, rather than one jump, so the table sees a direction while
        // the finger is still down. A drag from x 250 to 60 goes 19 points left with each move.
        // Only the touch stamps advance here; the clock stands still until the drag is over.
        for (int i = 1; i <= 10; ++i)
            window->moveTouch(id, from + (to - from) * i / 10.0, time + 0.02 * i);
        window->endTouch(id, to, time + 0.25);
        // Gives whatever the drag set off, such as a row sliding open, time to come to rest before
        // the caller looks.
        advance(1);
    }
};

} // namespace

TEST(TableViewChanges, RandomHeightsRoundTripPointAndRow)
{
    constexpr int kRows = 10000;
    // A fixed seed gives the same heights on each run, so a failing row can be found again.
    QRandomGenerator random(7);
    std::vector<qreal> heights;
    // About one row in ten gets height 0 and the others 0.5 to 59.5 in steps of a half. Halves add
    // up without rounding error in a double, which is why the positions can be compared exactly,
    // even after ten thousand rows.
    for (int i = 0; i < kRows; ++i)
        heights.push_back(random.bounded(10) == 0 ? 0 : qreal(random.bounded(1, 120)) / 2);
    Stage s(range(kRows), TableView::Style::Plain, [&](Stage &st) {
        st.rows.heights = heights;
        st.rows.headerTitle = "Header";
        st.rows.footerTitle = "Footer";
    });
    // The expected top of the next row, summed here independently of the table's own geometry.
    qreal y = 22; // under the header
    for (int r = 0; r < kRows; ++r) {
        const QRectF rect = s.table->rectForRowAtIndexPath({ 0, r });
        // Asserts rather than expects: one wrong height shifts all the rows after it, and the
        // first failure is the one that matters.
        ASSERT_EQ(rect.top(), y) << "row " << r;
        ASSERT_EQ(rect.height(), heights[size_t(r)]) << "row " << r;
        if (heights[size_t(r)] > 0) {
            // A row owns its top edge but not its bottom edge, which is the next row's top. The
            // second probe therefore stays 0.01 inside, which still falls within the smallest row
            // of 0.5.
            ASSERT_EQ(s.table->indexPathForRowAtPoint({ 10, rect.top() }), (IndexPath { 0, r }))
                << "row " << r;
            ASSERT_EQ(s.table->indexPathForRowAtPoint({ 10, rect.bottom() - 0.01 }), (IndexPath { 0, r }));
        } else {
            // A zero-height row owns no point: its top belongs to the next row of any height.
            const auto hit = s.table->indexPathForRowAtPoint({ 10, rect.top() });
            // No hit is right too: if the last rows have no height, their top is already the
            // footer's.
            ASSERT_TRUE(!hit || hit->row > r) << "row " << r;
        }
        y += heights[size_t(r)];
    }
    EXPECT_FALSE(s.table->indexPathForRowAtPoint({ 10, 5 })) << "the header is no row";
    // After the loop y is the bottom of the last row, and so the footer's top.
    EXPECT_FALSE(s.table->indexPathForRowAtPoint({ 10, y + 5 })) << "the footer is no row";
    EXPECT_EQ(s.table->rectForFooterInSection(0), QRectF(0, y, 320, 22));
    EXPECT_EQ(s.table->contentSize().height(), y + 22);
}

TEST(TableViewChanges, GroupedAndPlainHeadersAndFooters)
{
    struct Case
    {
        const char *why;
        TableView::Style style;
        QString header;
        qreal offset;
        qreal headerTop; // -1: no header view shown
        // -1 here means the footer isn't checked, unlike -1 for the header, which demands that
        // none is shown.
        qreal footerTop;
    };
    // 20 rows of 44 (880 pt) under a 22 pt header; footer 22 pt; window 480 tall.
    const Case cases[] = {
        { "plain: the header sticks to the top, the footer to the bottom", TableView::Style::Plain, "H", 100,
            100, 100 + 480 - 22 },
        { "grouped: the header scrolls with its section", TableView::Style::Grouped, "H", 10, 0, -1 },
        { "grouped: a header scrolled away is taken down", TableView::Style::Grouped, "H", 100, -1, -1 },
        { "grouped without a header: a gap instead, and no view", TableView::Style::Grouped, "", 0, -1, -1 },
        { "grouped: the footer shows under the last row", TableView::Style::Grouped, "H", 500, -1, 22 + 880 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s(range(20), c.style, [&](Stage &st) {
            st.rows.headerTitle = c.header;
            st.rows.footerTitle = "F";
        });
        s.table->setContentOffset({ 0, c.offset });
        s.table->layoutIfNeeded();
        // A grouped section without a title still keeps a gap of 18 above its first row, though no
        // view stands for it.
        const qreal headerHeight = c.header.isEmpty() ? 18 : 22; // the grouped gap
        EXPECT_EQ(s.table->rectForRowAtIndexPath({ 0, 0 }).top(), headerHeight);
        qreal header = -1, footer = -1;
        for (const ViewPtr &v : s.table->subviews()) {
            // What remains after this filter are visible header and footer views, known by their
            // height of 22.
            if (dynamic_cast<TableViewCell *>(v.get()) || v->isHidden() || v->frame().height() != 22)
                continue;
            // A view whose top is in the upper half of the 480 point window is taken for the
            // header, any other for the footer. For the plain case the line is at 340: the header
            // at 100 is above it and the footer at 558 below.
            if (v->frame().top() < c.offset + 240 && header < 0)
                header = v->frame().top();
            else
                footer = v->frame().top();
        }
        EXPECT_EQ(header, c.headerTop);
        if (c.footerTop >= 0) {
            EXPECT_EQ(footer, c.footerTop);
        }
    }
}

TEST(TableViewChanges, BatchResolvesOldAndNewRows)
{
    using K = TableViewBatch::Kind;
    using A = TableViewBatch::Animation;
    struct Op
    {
        K kind;
        // Deleted and reloaded rows are numbered as before the batch, inserted ones as after it,
        // whatever order the operations were added in.
        QList<IndexPath> rows;
    };
    struct Case
    {
        const char *why;
        // One count per section, before and after the batch.
        std::vector<int> oldCounts, newCounts;
        std::vector<Op> ops;
        // The index is the old row and the value its new row, with -1 for a deleted one. No value
        // means that the batch must be refused.
        std::optional<std::vector<int>> map; // section 0's old-to-new rows
    };
    // In the mixed case old row 0 goes, old rows 1 and 2 become 0 and 1, and the new row takes
    // place 2, which gives -1, 0, 1. The refused cases break the count (3 rows with no delete
    // can't become 2), name a row out of range (new rows of a four-row section end at 3), name one
    // old row twice, or change the number of sections.
    const Case cases[] = {
        { "a delete moves later rows up", { 4 }, { 3 }, { { K::Delete, { { 0, 1 } } } },
            std::vector { 0, -1, 1, 2 } },
        { "an insert moves rows down", { 3 }, { 4 }, { { K::Insert, { { 0, 0 } } } },
            std::vector { 1, 2, 3 } },
        { "deletes name old rows, inserts new rows", { 3 }, { 3 },
            { { K::Insert, { { 0, 2 } } }, { K::Delete, { { 0, 0 } } } }, std::vector { -1, 0, 1 } },
        { "a reload keeps its place", { 3 }, { 3 }, { { K::Reload, { { 0, 1 } } } },
            std::vector { 0, 1, 2 } },
        { "counts that the changes do not explain", { 3 }, { 2 }, { { K::Reload, { { 0, 1 } } } },
            std::nullopt },
        { "a deleted row that never existed", { 3 }, { 2 }, { { K::Delete, { { 0, 3 } } } }, std::nullopt },
        { "an insert past the new end", { 3 }, { 4 }, { { K::Insert, { { 0, 4 } } } }, std::nullopt },
        { "a row deleted and reloaded", { 3 }, { 2 },
            { { K::Delete, { { 0, 1 } } }, { K::Reload, { { 0, 1 } } } }, std::nullopt },
        { "a row deleted twice", { 3 }, { 1 }, { { K::Delete, { { 0, 1 } } }, { K::Delete, { { 0, 1 } } } },
            std::nullopt },
        { "a section that appeared", { 3 }, { 3, 1 }, { { K::Insert, { { 1, 0 } } } }, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TableViewBatch batch;
        for (const Op &op : c.ops)
            batch.add(op.kind, op.rows, A::None);
        const auto maps = batch.resolve(c.oldCounts, c.newCounts);
        // Asserted, because the next check reads both values and may do so only if both are there
        // or both are missing.
        ASSERT_EQ(maps.has_value(), c.map.has_value());
        if (maps) {
            EXPECT_EQ(maps->front().oldToNew, *c.map);
        }
    }
}

TEST(TableViewChanges, ConsistentBatchMovesTheRightCellsAndAnInconsistentOneNothing)
{
    struct Case
    {
        const char *why;
        // Changes the source only. It runs before tell, since the table checks the reported
        // changes against the counts the source gives by then.
        std::function<void(std::vector<int> &)> changeData;
        // Reports the change and passes on the table's answer, true if it was accepted.
        std::function<bool(TableView &)> tell;
        bool accepted;
        std::vector<int> shown; // the first rows' ids afterwards
    };
    using A = TableView::RowAnimation;
    // In the mixed batch ids 0, 1, 2 lose the 0 and get 100 at new row 1, so 1, 100, 2 are shown;
    // the insert is reported first to show that the order of calls doesn't matter. In the last
    // case the delete alone would fit the source, but new row 40 can't exist among about twenty,
    // so the delete isn't carried out either.
    const Case cases[] = {
        { "delete one row", [](auto &ids) { ids.erase(ids.begin() + 1); },
            [](TableView &t) {
                return t.deleteRowsAtIndexPaths({ { 0, 1 } }, A::None);
            },
            true, { 0, 2, 3 } },
        { "insert at the top", [](auto &ids) { ids.insert(ids.begin(), 100); },
            [](TableView &t) {
                return t.insertRowsAtIndexPaths({ { 0, 0 } }, A::Top);
            },
            true, { 100, 0, 1 } },
        { "delete old row 0 and insert new row 1 in one batch",
            [](auto &ids) {
                ids.erase(ids.begin());
                ids.insert(ids.begin() + 1, 100);
            },
            [](TableView &t) {
                t.beginUpdates();
                t.insertRowsAtIndexPaths({ { 0, 1 } }, A::Automatic);
                t.deleteRowsAtIndexPaths({ { 0, 0 } }, A::Automatic);
                return t.endUpdates();
            },
            true, { 1, 100, 2 } },
        { "the source deleted a row it did not report", [](auto &ids) { ids.erase(ids.begin()); },
            [](TableView &t) {
                return t.reloadRowsAtIndexPaths({ { 0, 0 } }, A::None);
            },
            false, { 0, 1, 2 } },
        { "a delete the source never made", [](auto &) {},
            [](TableView &t) {
                return t.deleteRowsAtIndexPaths({ { 0, 3 } }, A::Automatic);
            },
            false, { 0, 1, 2 } },
        { "one batch with a bad insert refuses all of it", [](auto &ids) { ids.erase(ids.begin()); },
            [](TableView &t) {
                t.beginUpdates();
                t.deleteRowsAtIndexPaths({ { 0, 0 } }, A::None);
                t.insertRowsAtIndexPaths({ { 0, 40 } }, A::None);
                return t.endUpdates();
            },
            false, { 0, 1, 2 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        // Id 3 stays in the source in all the cases, so the selection has a row to follow. The
        // refused delete names this very row.
        s.table->selectRowAtIndexPath(IndexPath { 0, 3 }, false, TableView::ScrollPosition::None);
        // Remembers which cell stood for which id, to see later whether the table moved its cells
        // or fetched new ones.
        QHash<int, TableViewCell *> before;
        for (TableViewCell *cell : s.table->visibleCells())
            before.insert(cell->tag(), cell);
        const int rowsBefore = s.table->numberOfRowsInSection(0);
        c.changeData(s.rows.ids[0]);
        EXPECT_EQ(c.tell(*s.table), c.accepted);
        s.advance(1); // row animations end
        const std::vector<int> shown = s.shownIds();
        // Guards the next line, which would step past the end of a shorter list.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), c.shown);
        for (TableViewCell *cell : s.table->visibleCells()) {
            const auto p = s.table->indexPathForCell(cell);
            ASSERT_TRUE(p);
            // Cells and geometry must agree after a refusal as well: the table then keeps both its
            // old rows and their old places.
            EXPECT_EQ(cell->frame(), s.table->rectForRowAtIndexPath(*p)) << "cell of row " << p->row;
            // A row that was visible before must still have the very same cell. Rows that came in
            // at the bottom aren't in the map and may use any cell.
            if (before.contains(cell->tag())) {
                EXPECT_EQ(before.value(cell->tag()), cell) << "row " << cell->tag() << " kept its cell";
            }
        }
        // A cell with no row among the subviews would be one whose leaving animation ended without
        // its being removed.
        for (const ViewPtr &v : s.table->subviews()) {
            if (auto *cell = dynamic_cast<TableViewCell *>(v.get())) {
                EXPECT_TRUE(s.table->indexPathForCell(cell)) << "a leaving cell was taken away";
            }
        }
        // The selected row (id 3) stays selected wherever it went.
        const auto selected = s.table->indexPathForSelectedRow();
        ASSERT_TRUE(selected);
        EXPECT_EQ(s.table->cellForRowAtIndexPath(*selected)->tag(), 3);
        if (!c.accepted) {
            // The table stays at its own old count, 20, even where the source already has 19.
            EXPECT_EQ(s.table->numberOfRowsInSection(0), rowsBefore) << "nothing changed";
            EXPECT_EQ(*selected, (IndexPath { 0, 3 }));
        }
    }
}

TEST(TableViewChanges, AnimatedDeleteKeepsTheLeavingCellUntilItFaded)
{
    Stage s;
    TableViewCell *leaving = s.table->cellForRowAtIndexPath({ 0, 0 });
    s.rows.ids[0].erase(s.rows.ids[0].begin());
    // The clock isn't advanced before the next checks, so they see the first moment of the
    // animation.
    ASSERT_TRUE(s.table->deleteRowsAtIndexPaths({ { 0, 0 } }, TableView::RowAnimation::Automatic));
    EXPECT_EQ(leaving->superview(), s.table.get()) << "still fading";
    // The rows are renumbered at once: row 0 is already the one with id 1, while the old cell is
    // still on view and belongs to no row.
    EXPECT_EQ(s.table->cellForRowAtIndexPath({ 0, 0 })->tag(), 1);
    s.advance(1);
    EXPECT_EQ(leaving->superview(), nullptr);
}

TEST(TableViewChanges, OneRowReloadReplacesOnlyThatCell)
{
    // The source never dequeues here, so a replaced cell can't come back from the pool and pass
    // for one that was kept.
    Stage s(range(20), TableView::Style::Plain, [](Stage &st) { st.rows.makeEachTime = true; });
    TableViewCell *other = s.table->cellForRowAtIndexPath({ 0, 1 });
    TableViewCell *old = s.table->cellForRowAtIndexPath({ 0, 2 });
    // The id changes in place and the count stays the same, as a reload requires. Tag 200 can
    // appear only if the source was asked for this row again.
    s.rows.ids[0][2] = 200;
    ASSERT_TRUE(s.table->reloadRowsAtIndexPaths({ { 0, 2 } }, TableView::RowAnimation::None));
    EXPECT_EQ(s.table->cellForRowAtIndexPath({ 0, 2 })->tag(), 200);
    EXPECT_EQ(s.table->cellForRowAtIndexPath({ 0, 1 }), other);
    EXPECT_EQ(old->superview(), nullptr);
}

TEST(TableViewChanges, PermanentEditingKeepsCheckMarksAndMultipleSelection)
{
    Stage s;
    s.rows.editable = true;
    s.table->setEditingPermanent(true);
    // Has no effect while permanent editing is on, as the next check shows.
    s.table->setEditing(false, false);
    s.table->reloadData();
    EXPECT_TRUE(s.table->isEditing()) << "permanent editing cannot be left";
    for (TableViewCell *cell : s.table->visibleCells())
        EXPECT_TRUE(cell->isEditing());
    // There is no header, so row 0 fills 0 to 44 and row 2 fills 88 to 132; the taps at 22 and 110
    // hit their middles.
    s.tap({ 160, 22 });
    s.tap({ 160, 22 + 88 });
    EXPECT_EQ(s.table->indexPathsForSelectedRows(), (QList<IndexPath> { { 0, 0 }, { 0, 2 } }));
    EXPECT_TRUE(s.table->cellForRowAtIndexPath({ 0, 2 })->isSelected());
    s.tap({ 160, 22 });
    EXPECT_EQ(s.table->indexPathsForSelectedRows(), (QList<IndexPath> { { 0, 2 } }))
        << "a second tap unchecks";
    // The same drag over row 1 (44 to 88) opens the delete button in the swipe test, where the
    // table isn't being edited.
    s.drag({ 250, 66 }, { 60, 66 });
    EXPECT_FALSE(s.table->indexPathForSwipedRow()) << "no swipe to delete while editing";
    // Scrolls to the end, 880 - 480 = 400, which brings in rows 11 to 19. Their cells arrive after
    // editing began and must be put into the editing state on the way in.
    s.table->setContentOffset({ 0, 400 });
    s.table->layoutIfNeeded();
    for (TableViewCell *cell : s.table->visibleCells())
        EXPECT_TRUE(cell->isEditing()) << "rows scrolled in show their check circle too";
    // Permanence has to go first, or the setEditing call after it would be ignored as before.
    // Leaving the editing state also clears the checked rows.
    s.table->setEditingPermanent(false);
    s.table->setEditing(false, false);
    EXPECT_FALSE(s.table->isEditing());
    EXPECT_TRUE(s.table->indexPathsForSelectedRows().isEmpty());
}

TEST(TableViewChanges, SwipeShowsTheTitledButtonAndCommitsOnce)
{
    Stage s;
    s.rows.editable = true;
    s.rows.deleteTitle = "Remove";
    // Goes 190 points to the left across the middle of row 1, with no vertical movement.
    s.drag({ 250, 66 }, { 60, 66 });
    ASSERT_EQ(s.table->indexPathForSwipedRow(), (IndexPath { 0, 1 }));
    Button *button = s.table->deleteConfirmationButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleForState(ControlStateNormal), "Remove");
    // The content view slides left inside its cell, so a negative left edge shows that the row is
    // open.
    EXPECT_LT(s.table->cellForRowAtIndexPath({ 0, 1 })->contentView()->frame().left(), 0);
    s.advance(1);
    // Taken once, while the button is in place, so that the second tap hits the same spot after
    // the button has gone.
    const QPointF onButton = button->convertPointTo(button->bounds().center(), nullptr);
    s.tap(onButton);
    // The source only records the commit and keeps the row, so this tap finds a row still there
    // and must not commit it again.
    s.tap(onButton);
    EXPECT_EQ(s.rows.committed, (QList<IndexPath> { { 0, 1 } })) << "one commit for one confirmation";
    EXPECT_FALSE(s.table->indexPathForSwipedRow());

    struct Case
    {
        const char *why;
        QPointF from, to;
        bool editable;
    };
    // The first drag goes 10 points across and 200 up and so counts as scrolling; the second goes
    // the wrong way; the third is a proper swipe on a row whose source answers that it can't be
    // edited.
    const Case refused[] = {
        { "a vertical drag scrolls", { 160, 300 }, { 170, 100 }, true },
        { "a swipe to the right", { 60, 66 }, { 250, 66 }, true },
        { "a row its source keeps", { 250, 66 }, { 60, 66 }, false },
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.why);
        // A new stage for each drag, so a row left open by one can't affect the next.
        Stage t;
        t.rows.editable = c.editable;
        t.drag(c.from, c.to);
        EXPECT_FALSE(t.table->indexPathForSwipedRow());
        EXPECT_TRUE(t.rows.committed.isEmpty());
    }
    Stage t;
    t.rows.editable = true;
    t.drag({ 250, 66 }, { 60, 66 });
    ASSERT_TRUE(t.table->indexPathForSwipedRow());
    // Lands on row 6 (264 to 308), away from the open row. Such a tap would normally select the
    // row, but here it is used up by closing the other one.
    t.tap({ 160, 300 });
    EXPECT_FALSE(t.table->indexPathForSwipedRow()) << "a tap elsewhere takes the button away";
    EXPECT_TRUE(t.rows.committed.isEmpty());
    EXPECT_TRUE(t.table->indexPathsForSelectedRows().isEmpty()) << "and selects nothing";
}

TEST(TableViewChanges, CellsLeavingTheScreenAreDroppedOrPooledWithinBounds)
{
    struct Case
    {
        const char *why;
        bool reuse;
        bool makeEachTime;
    };
    const Case cases[] = {
        { "no reuse drops each cell that leaves", false, false },
        { "no reuse with a source making a cell per request", false, true },
        { "reuse with a source making a cell per request keeps the pool to one screen", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Reuse is set before the source is attached, so the rule holds from the first cells on.
        Stage s(range(10000), TableView::Style::Plain, [&](Stage &st) {
            st.table->setReusesCells(c.reuse);
            st.rows.makeEachTime = c.makeEachTime;
        });
        const int onScreen = int(s.table->visibleCells().size());
        // Covers 80,000 points in steps shorter than a row, so some 1,800 rows pass through the
        // screen one after another.
        for (int step = 1; step <= 2000; ++step) {
            s.table->setContentOffset({ 0, step * 40.0 });
            s.table->layoutIfNeeded();
        }
        // Makes sure that the case really produces new cells; if old ones came back from the pool,
        // the limit below would be met without being tested.
        EXPECT_GT(int(s.rows.made.size()), onScreen) << "new cells were made while scrolling";
        // One screen of cells in view, at most another screen waiting for reuse, and two for rows
        // cut off at the edges. With eleven rows on screen that is 24, however far the table has
        // scrolled.
        EXPECT_LE(s.rows.alive(), 2 * onScreen + 2);
        for (TableViewCell *cell : s.table->visibleCells()) {
            const auto p = s.table->indexPathForCell(cell);
            ASSERT_TRUE(p);
            // The ids were never changed, so the tag must equal the row number; a cell shown for
            // the wrong row would give itself away here.
            EXPECT_EQ(cell->tag(), p->row);
        }
    }
}

TEST(TableViewChanges, SeparatorsFollowTheTableStyle)
{
    for (const auto style : { TableView::SeparatorStyle::SingleLine, TableView::SeparatorStyle::None }) {
        Stage s;
        // Set after the stage has loaded its rows and with no reload to follow, so the cells
        // already on screen have to take up the new style.
        s.table->setSeparatorStyle(style);
        TableViewCell *cell = s.table->cellForRowAtIndexPath({ 0, 0 });
        // Draws the cell alone, so the line must come from the cell and not from the table behind
        // it.
        const QImage image = ViewRenderer().renderToImage(*cell);
        // The middle of the lowest pixel row, where the line runs if there is one.
        const QColor bottom = image.pixelColor(image.width() / 2, image.height() - 1);
        const QColor left = image.pixelColor(5, image.height() - 1);
        // Compares two truth values, so the one check serves both styles: the separator's colour
        // must be there with SingleLine and must not be there with None.
        EXPECT_EQ(bottom == s.table->tableStyle().separator, style == TableView::SeparatorStyle::SingleLine);
        EXPECT_EQ(left, QColor(Qt::white)) << "the line starts at its inset";
    }
}
