// Table view: geometry from fixed and per-row heights, cell reuse, headers and selection by tap.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Data source and delegate in one object. Tests change its public fields and then reload or tap,
// and read back what the table asked for or told it.
class Model : public TableViewDataSource, public TableViewDelegate
{
public:
    // Rows per section. Three rows leave the second section's header on the first screen, and
    // fifty run well past the window's end, so both headers and scrolling get exercised.
    std::vector<int> rows { 3, 50 };
    bool perRowHeights = false;
    // Counts cells built here and leaves out dequeued ones, which makes it the measure of how well
    // cells are reused.
    int made = 0;
    QList<IndexPath> selected;
    bool refuseRowZero = false;

    int numberOfSectionsInTableView(TableView *) override { return int(rows.size()); }
    int numberOfRowsInSection(TableView *, int s) override { return rows[size_t(s)]; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView *t, const IndexPath &p) override
    {
        auto cell = t->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            ++made;
            cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "row");
        }
        // Set on dequeued cells too, or they would keep their former row's tag. Row 3 of section 1
        // gets 1003; the tags stay unique as long as a section has fewer than 1000 rows.
        cell->setTag(p.section * 1000 + p.row);
        return cell;
    }
    QString titleForHeaderInSection(TableView *, int s) override { return QString("Section %1").arg(s); }
    std::optional<qreal> heightForRowAtIndexPath(TableView *, const IndexPath &p) override
    {
        // No value means the table's own fixed row height, 44 in these tests.
        if (!perRowHeights)
            return std::nullopt;
        return 20 + p.row % 3 * 10; // 20, 30, 40, ...
    }
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView *, const IndexPath &p) override
    {
        // Returning no path vetoes the selection; returning p lets it go ahead unchanged.
        if (refuseRowZero && p.row == 0)
            return std::nullopt;
        return p;
    }
    void didSelectRowAtIndexPath(TableView *, const IndexPath &p) override { selected.append(p); }
};

struct Stage
{
    Model model;
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 320, 480));
    std::shared_ptr<TableView> table = std::make_shared<TableView>(QRectF(0, 0, 320, 480));
    Stage(bool perRow = false)
    {
        AnimationClock::shared().setManual(true);
        // Must be set before reloadData, which builds the geometry from the heights the model
        // gives.
        model.perRowHeights = perRow;
        window->addSubview(table);
        table->setDataSource(&model);
        table->setDelegate(&model);
        table->reloadData();
    }
    ~Stage()
    {
        table->setDelegate(nullptr);
        table->setDataSource(nullptr);
    }
    void tap(QPointF p)
    {
        // Static, so times keep rising over several stages. The clock moves on a full second
        // before each touch, which keeps one tap apart from the next.
        static double t = 1000;
        t += 1;
        AnimationClock::shared().advanceTo(t);
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
    }
};

} // namespace

TEST(TableView, RowGeometry)
{
    struct Case
    {
        const char *why;
        bool perRow;
        IndexPath row;
        QRectF rect;
    };
    // With 22 point headers and 44 point rows, section 0's rows fill 22 to 154, the next header
    // 154 to 176, and row 0 of section 1 starts at 176. With per-row heights the first two rows
    // take 20 and 30, so the third starts at 72 and is 40 high.
    const Case cases[] = {
        { "the first row sits under its header", false, { 0, 0 }, { 0, 22, 320, 44 } },
        { "rows follow one another at the fixed height", false, { 0, 2 }, { 0, 22 + 88, 320, 44 } },
        { "the next section starts with its header", false, { 1, 0 }, { 0, 22 + 132 + 22, 320, 44 } },
        { "per-row heights add up", true, { 0, 2 }, { 0, 22 + 20 + 30, 320, 40 } },
        { "a row that does not exist has no rectangle", false, { 0, 3 }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s(c.perRow);
        EXPECT_EQ(s.table->rectForRowAtIndexPath(c.row), c.rect);
        // The centre of an empty rectangle is (0, 0), which lies on the first header, so the way
        // back from point to row is tried only for rows that exist.
        if (!c.rect.isNull()) {
            EXPECT_EQ(s.table->indexPathForRowAtPoint(c.rect.center()), c.row);
        }
    }
    Stage s;
    EXPECT_EQ(s.table->contentSize().height(), 22 + 3 * 44 + 22 + 50 * 44);
    EXPECT_FALSE(s.table->indexPathForRowAtPoint({ 10, 5 }).has_value()) << "a header is no row";
}

TEST(TableView, OnlyVisibleRowsHaveCellsAndCellsAreReused)
{
    Stage s;
    const int visible = int(s.table->visibleCells().size());
    // The three rows of section 0 and both headers take 176 of the 480 points and leave 304.
    // Adding 43 before the integer division rounds up, so a partly shown row counts: 347 / 44 = 7,
    // ten cells in total.
    EXPECT_EQ(visible, 3 + (480 - 22 - 132 - 22 + 43) / 44);
    const int madeAtStart = s.model.made;
    EXPECT_EQ(madeAtStart, visible);
    // Each step is shorter than a row, so rows enter one at a time. The last offset, 1600, is
    // still below the greatest possible one, 2376 - 480 = 1896.
    for (int step = 1; step <= 40; ++step) {
        s.table->setContentOffset({ 0, step * 40.0 });
        // Laid out at each step, so the rows on the way really get cells; a single layout at the
        // end would skip them.
        s.table->layoutIfNeeded();
    }
    // The first screen shows ten rows because two headers take up room. Further down, 480 points
    // can touch twelve rows, two of them cut off at the edges, hence the allowance of two.
    EXPECT_LE(s.model.made, madeAtStart + 2) << "scrolling reuses cells instead of making new ones";
    for (TableViewCell *cell : s.table->visibleCells()) {
        const auto p = s.table->indexPathForCell(cell);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(cell->tag(), p->section * 1000 + p->row) << "a reused cell shows its new row";
        // The bounds move with the content offset and cell frames are in content coordinates, so
        // this finds a cell left behind after its row scrolled away.
        EXPECT_TRUE(cell->frame().intersects(s.table->bounds()));
    }
}

TEST(TableView, HeaderSticksToTheTopOfItsSection)
{
    Stage s;
    s.table->setContentOffset({ 0, 600 });
    s.table->layoutIfNeeded();
    // Section 1 starts at 176; scrolled to 600 its header is pinned at the visible top.
    bool found = false;
    // Headers are picked out of the subviews as views that aren't cells and are 22 high. Each one
    // found must be at 600, so the check also fails if section 0's header is still there.
    for (const ViewPtr &v : s.table->subviews())
        if (!dynamic_cast<TableViewCell *>(v.get()) && v->frame().height() == 22) {
            // In content coordinates the top of the visible part equals the offset, so a pinned
            // header's frame has to move as the table scrolls.
            EXPECT_EQ(v->frame().top(), 600);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(TableView, TapSelectsThroughTheDelegate)
{
    struct Case
    {
        const char *why;
        bool refuse;
        QPointF point;
        int selections;
    };
    // The points fall on row 1 (66 to 110), on row 0 (22 to 66), which is the one the model can
    // refuse, and on the first header (0 to 22).
    const Case cases[] = {
        { "a tap on a row selects it", false, { 100, 22 + 44 + 10 }, 1 },
        { "the delegate may refuse", true, { 100, 22 + 10 }, 0 },
        { "a tap on a header selects nothing", false, { 100, 5 }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.model.refuseRowZero = c.refuse;
        s.tap(c.point);
        EXPECT_EQ(s.model.selected.size(), c.selections);
        // The table's own state is checked beside the delegate's record: a refused row must be
        // neither reported nor left selected.
        EXPECT_EQ(s.table->indexPathForSelectedRow().has_value(), c.selections > 0);
        if (c.selections) {
            EXPECT_TRUE(s.table->cellForRowAtIndexPath(*s.table->indexPathForSelectedRow())->isSelected());
        }
    }
}

TEST(TableView, TapOnAControlInARowLeavesSelectionAlone)
{
    Stage s;
    // The table's live cell for the row, not a new one from the source, so the button added to it
    // is really on screen.
    TableViewCell *cell = s.table->cellForRowAtIndexPath({ 0, 1 });
    ASSERT_NE(cell, nullptr);
    auto button = std::make_shared<Button>(Button::ButtonType::System, QRectF(200, 5, 80, 30));
    int pressed = 0;
    button->addTarget([&](Control &, Event *) { ++pressed; }, ControlEventTouchUpInside);
    cell->contentView()->addSubview(button);
    // The point is inside both the button and its row. The touch has to go to the button, and the
    // row must not take it as a tap as well.
    s.tap(button->convertPointTo(button->bounds().center(), nullptr));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(s.model.selected.isEmpty());
}

TEST(TableView, ReloadDropsSelectionAndFollowsNewCounts)
{
    Stage s;
    // Selects a row in the second section, which the new counts below do away with, so keeping the
    // old path would leave a selection that points at nothing.
    s.table->selectRowAtIndexPath(IndexPath { 1, 3 }, false, TableView::ScrollPosition::None);
    EXPECT_EQ(s.model.selected.size(), 0) << "selection by code tells the delegate nothing";
    s.model.rows = { 1 };
    s.table->reloadData();
    EXPECT_EQ(s.table->numberOfSections(), 1);
    EXPECT_FALSE(s.table->indexPathForSelectedRow().has_value());
    EXPECT_EQ(s.table->visibleCells().size(), 1);
}

TEST(TableView, DestroyedDelegateIsNeverCalled)
{
    // Starts with the model as both source and delegate; only the delegate half is replaced below,
    // and the model goes on supplying the rows.
    Stage stage(true);
    struct Heights : TableViewDelegate
    {
        int asked = 0;
        std::optional<qreal> heightForRowAtIndexPath(TableView *, const IndexPath &) override
        {
            ++asked;
            return 60;
        }
    };
    {
        Heights gone;
        stage.table->setDelegate(&gone);
        stage.table->reloadData();
        stage.table->layoutIfNeeded();
        // Proves that the table did use this delegate, without which the checks after its
        // destruction would show nothing.
        EXPECT_GT(gone.asked, 0);
    } // destroyed without unhooking itself
    // Both getters must read null, the table's own and the general one, so that neither route
    // leads to the destroyed object.
    EXPECT_EQ(stage.table->tableDelegate(), nullptr);
    EXPECT_EQ(stage.table->delegate(), nullptr);
    stage.table->reloadData(); // would ask freed memory for heights
    stage.table->layoutIfNeeded();
    stage.table->setContentOffset(QPointF(0, 100));
    // At offset 100 this touches content at y 130, which is row 2 at the fixed height (110 to
    // 154). A row is hit, yet the model hears nothing because it is no longer the delegate.
    stage.tap(QPointF(100, 30));
    EXPECT_TRUE(stage.model.selected.isEmpty()) << "the data source's delegate half was replaced";
}

TEST(TableView, DestroyedDataSourceIsNeverAsked)
{
    Stage stage;
    // Counts requests for row counts and for cells alike, as the table must make neither once the
    // source is gone.
    struct Rows : TableViewDataSource
    {
        int asked = 0;
        int numberOfRowsInSection(TableView *, int) override
        {
            ++asked;
            return 40;
        }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView *, const IndexPath &p) override
        {
            ++asked;
            auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "row");
            cell->setTag(p.row);
            return cell;
        }
    };
    {
        Rows gone;
        stage.table->setDataSource(&gone);
        stage.table->reloadData();
        stage.table->layoutIfNeeded();
        EXPECT_GT(gone.asked, 0);
        EXPECT_FALSE(stage.table->visibleCells().isEmpty());
    } // destroyed without unhooking itself
    EXPECT_EQ(stage.table->dataSource(), nullptr);
    // No reload comes between the end of the source and this scroll, so the table has to cope with
    // newly visible rows when there is nobody to give it cells.
    stage.table->setContentOffset(QPointF(0, 600)); // rows without cells come into view
    stage.table->layoutIfNeeded();
    stage.table->reloadData(); // would ask freed memory for its counts
    stage.table->layoutIfNeeded();
    // Without a source, a reload leaves an empty table: no sections and no cells, the old ones
    // included.
    EXPECT_EQ(stage.table->numberOfSections(), 0);
    EXPECT_TRUE(stage.table->visibleCells().isEmpty());
    EXPECT_TRUE(stage.model.selected.isEmpty());
}
