// Collection view: the flow layout's rows and frames for the grids the panes use, cells only for
// what is on screen over a large grid, and selection by tap and by code.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/CollectionViewDataSource.h"
#include "platform/uikit/CollectionViewDelegate.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Answers the collection view as both data source and delegate from plain fields, which are read
// afresh on each call, so a test shapes the layout by filling them in. The selection callbacks
// append to `calls` in the order they arrive, which lets a test compare the whole conversation and
// not just the final selection.
struct Grid : CollectionViewDataSource, CollectionViewDelegate
{
    int items = 10;
    QSizeF size;
    CollectionViewSectionMetrics metrics;
    // Raised by the factory that Stage registers, not by cellForItemAtIndexPath, so it counts
    // cells built and leaves out those handed out again.
    int cellsMade = 0;
    QStringList calls;
    bool refuse = false;

    int numberOfItemsInSection(CollectionView *, int) override { return items; }
    std::shared_ptr<TableViewCell> cellForItemAtIndexPath(CollectionView *view, const IndexPath &p) override
    {
        // The identifier must match the one Stage registers a factory for. The text is set on
        // every call because a reused cell may still show the number of its earlier row.
        auto cell = view->dequeueReusableCell(QStringLiteral("cell"), p);
        cell->textLabel()->setText(QString::number(p.row));
        return cell;
    }
    std::optional<QSizeF> sizeForItemAtIndexPath(CollectionView *, const IndexPath &) override
    {
        return size;
    }
    std::optional<qreal> minimumLineSpacingForSectionAtIndex(CollectionView *, int) override
    {
        return metrics.lineSpacing;
    }
    std::optional<qreal> minimumInteritemSpacingForSectionAtIndex(CollectionView *, int) override
    {
        return metrics.itemSpacing;
    }
    std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView *, int) override { return metrics.inset; }
    bool shouldSelectItemAtIndexPath(CollectionView *, const IndexPath &p) override
    {
        calls << QString("shouldSelect %1").arg(p.row);
        return !refuse;
    }
    bool shouldDeselectItemAtIndexPath(CollectionView *, const IndexPath &p) override
    {
        calls << QString("shouldDeselect %1").arg(p.row);
        return true;
    }
    void didSelectItemAtIndexPath(CollectionView *, const IndexPath &p) override
    {
        calls << QString("didSelect %1").arg(p.row);
    }
    void didDeselectItemAtIndexPath(CollectionView *, const IndexPath &p) override
    {
        calls << QString("didDeselect %1").arg(p.row);
    }
};

// The notebook shelf's grid and the book search's result grid.
const CollectionViewSectionMetrics kShelf { { 40, 20, 40, 20 }, 40, 30 };
// The values are the insets, then the line spacing, then the least spacing between items. With a
// height of 97 the second row starts at 10 + 97 + 10 = 117.
const CollectionViewSectionMetrics kResults { { 10, 10, 10, 10 }, 10, 0 };

// Puts a collection view that fills its window on top of a Grid. The view is handed the address of
// `grid` and the cell factory captures `this`, so a Stage has to stay where it was built and must
// not be copied or moved. `grid` is declared first and therefore destroyed last, after the window
// and the view have been released.
struct Stage
{
    Grid grid;
    std::shared_ptr<Window> window;
    std::shared_ptr<CollectionView> view;
    Stage(qreal width, qreal height, QSizeF size, const CollectionViewSectionMetrics &metrics, int items)
        : window(std::make_shared<Window>(QRectF(0, 0, width, height)))
        , view(std::make_shared<CollectionView>(QRectF(0, 0, width, height)))
    {
        // With the shared clock in manual mode, time moves by advanceTo and not by real time, so
        // results do not depend on how fast the test runs.
        AnimationClock::shared().setManual(true);
        // The fields are filled before the view gets the grid, since the view's questions are
        // answered straight from them.
        grid.items = items;
        grid.size = size;
        grid.metrics = metrics;
        view->registerCellFactory(QStringLiteral("cell"), [this] {
            ++grid.cellsMade;
            return std::make_shared<TableViewCell>(TableViewCell::Style::Default, QStringLiteral("cell"));
        });
        view->setDataSource(&grid);
        view->setDelegate(&grid);
        window->addSubview(view);
        view->reloadData();
    }
    void tap(QPointF p)
    {
        // Static, so that time keeps rising over all Stages that use the shared clock. The first
        // tap presses at 2001 and lifts at 2001.05, the next one presses at 2002; the full second
        // between them keeps taps apart.
        static double t = 2000;
        t += 1;
        AnimationClock::shared().advanceTo(t);
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
    }
};

// Counts the leading items whose top equals that of item 0. The section needs at least one item,
// because that frame is read before the count is checked, and a second row, because otherwise the
// result is just the number of items.
int perRow(const CollectionView &v)
{
    const qreal top = v.frameForItemAtIndexPath({ 0, 0 }).top();
    int n = 0;
    while (n < v.numberOfItemsInSection(0) && v.frameForItemAtIndexPath({ 0, n }).top() == top)
        ++n;
    return n;
}

} // namespace

TEST(CollectionView, FlowRowsAndTheFirstTwoRowsFrames)
{
    // Three such cells take 940 of the 980 points between the insets, and the 40 left over become
    // two gaps of 20. That is where the steps of `third + 20` in the expected frames come from.
    const qreal third = 1000.0 / 3 - 20; // a result cell of a grid 1000 wide: 3 columns
    struct Case
    {
        const char *why;
        qreal width;
        QSizeF size;
        CollectionViewSectionMetrics metrics;
        // As many items as fit with the least spacing between them. On the shelf at 1024 there are
        // 984 points inside the insets: four items need 4 x 200 + 3 x 30 = 890, five would need
        // 1120.
        int perRow;
        // The space left in a full row is shared out between its items: 984 - 800 = 184 over three
        // gaps puts the second shelf item at 20 + 200 + 61.3. A null secondOfLastRow skips that
        // check, which a case needs when its last row is full or holds a single item.
        QRectF first, lastOfFirstRow, firstOfSecondRow, secondOfLastRow;
    } cases[] = {
        { "shelf at 1024: four per row, spare width spread", 1024, { 200, 200 }, kShelf, 4,
            { 20, 40, 200, 200 }, { 804, 40, 200, 200 }, { 20, 280, 200, 200 },
            { 20 + 200 + 184.0 / 3, 520, 200, 200 } },
        { "shelf at 768: three per row", 768, { 200, 200 }, kShelf, 3, { 20, 40, 200, 200 },
            { 548, 40, 200, 200 }, { 20, 280, 200, 200 }, { 284, 760, 200, 200 } },
        { "shelf at 320: one per row at the left inset", 320, { 200, 200 }, kShelf, 1, { 20, 40, 200, 200 },
            { 20, 40, 200, 200 }, { 20, 280, 200, 200 }, {} },
        { "shelf narrower than one item: one per row, still at the left inset", 150, { 200, 200 }, kShelf, 1,
            { 20, 40, 200, 200 }, { 20, 40, 200, 200 }, { 20, 280, 200, 200 }, {} },
        { "results at 1000: three cells of 313.3 x 97", 1000, { third, 97 }, kResults, 3,
            { 10, 10, third, 97 }, { 10 + 2 * (third + 20), 10, third, 97 }, { 10, 117, third, 97 },
            { 10 + third + 20, 331, third, 97 } },
        { "results at 768: two cells of 364 x 97", 768, { 364, 97 }, kResults, 2, { 10, 10, 364, 97 },
            { 394, 10, 364, 97 }, { 10, 117, 364, 97 }, {} },
        { "results at 320: one cell of 300 x 97", 320, { 300, 97 }, kResults, 1, { 10, 10, 300, 97 },
            { 10, 10, 300, 97 }, { 10, 117, 300, 97 }, {} },
        { "thumbnails at 1024: six of 150 x 200, 20.8 apart", 1024, { 150, 200 }, kResults, 6,
            { 10, 10, 150, 200 }, { 864, 10, 150, 200 }, { 10, 220, 150, 200 }, { 180.8, 430, 150, 200 } },
    };
    // The item count gives 10 items in rows of 4, 4 and 2 for four columns, 11 in rows of 3, 3, 3
    // and 2 for three, and 14 in rows of 6, 6 and 2 for six.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // For the wide grids the last row holds two items, fewer than a full one.
        Stage s(c.width, 600, c.size, c.metrics, c.perRow + c.perRow * (c.perRow == 3 ? 2 : 1) + 2);
        const CollectionView &v = *s.view;
        EXPECT_EQ(perRow(v), c.perRow);
        // Gaps such as 184 / 3 have no exact binary value, and the layout may add them up in
        // another order than the table does, so frames are compared with a small tolerance.
        const auto near = [](const QRectF &a, const QRectF &b) {
            return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6
                && std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
        };
        // EXPECT_PRED2 prints both rectangles when they differ, where a plain EXPECT_TRUE would
        // only say false.
        EXPECT_PRED2(near, v.frameForItemAtIndexPath({ 0, 0 }), c.first);
        EXPECT_PRED2(near, v.frameForItemAtIndexPath({ 0, c.perRow - 1 }), c.lastOfFirstRow);
        EXPECT_PRED2(near, v.frameForItemAtIndexPath({ 0, c.perRow }), c.firstOfSecondRow);
        if (!c.secondOfLastRow.isNull()) {
            // The last, short row starts at the left inset with the full rows' spacing.
            const int items = v.numberOfItemsInSection(0);
            // With 11 items in threes this is 11 - 2 = 9, so item 10 is the one checked. With a
            // full last row it would equal the item count and point past the end.
            const int lastRowStart = items - items % c.perRow;
            EXPECT_PRED2(near, v.frameForItemAtIndexPath({ 0, lastRowStart + 1 }), c.secondOfLastRow);
        }
    }
}

TEST(CollectionView, TenThousandItemsHaveAllFramesButCellsOnlyOnScreen)
{
    Stage s(1024, 700, { 200, 200 }, kShelf, 10000);
    CollectionView &v = *s.view;
    // 2,500 rows of four: 40 + 2500 x 200 + 2499 x 40 + 40.
    EXPECT_EQ(v.contentSize().height(), 40 + 2500 * 200 + 2499 * 40 + 40);
    // Item 9999 is the fourth in row 2499, and each row is 200 high plus 40 of spacing.
    EXPECT_EQ(v.frameForItemAtIndexPath({ 0, 9999 }), QRectF(804, 40 + 2499 * 240, 200, 200));
    // 700 / 240 rounds up to 3 rows, plus one because an offset between rows cuts a row at both
    // the top and the bottom. That gives 4 rows here and a bound of (4 + 2) x 4 = 24 cells.
    const int screenRows = int(std::ceil(700.0 / 240)) + 1;
    const int bound = (screenRows + 2) * 4; // the view plus a row each side
    // The offsets lie so far apart that no two screens share a row, and the last, 598600, is still
    // within the content, which allows up to 600040 - 700 = 599340.
    for (const qreal y : { 0.0, 1234.0, 250000.0, 599300.0 - 700 }) {
        SCOPED_TRACE(y);
        v.setContentOffset({ 0, y });
        v.layoutIfNeeded();
        const QList<IndexPath> shown = v.indexPathsForVisibleItems();
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_LE(int(shown.size()), bound);
        EXPECT_LE(int(v.subviews().size()), bound + 4)
            << "no cells beyond the visible ones (scroll bars aside)";
        for (const IndexPath &p : shown) {
            // Frames are in content coordinates, and the bounds' origin moves with the content
            // offset, so the two can be compared directly.
            EXPECT_TRUE(v.frameForItemAtIndexPath(p).intersects(v.bounds()));
            EXPECT_EQ(v.cellForItemAtIndexPath(p)->frame(), v.frameForItemAtIndexPath(p));
            EXPECT_EQ(v.cellForItemAtIndexPath(p)->textLabel()->text(), QString::number(p.row));
        }
    }
    // The four screens show three, three, four and three rows, 52 cells in all. Building a new
    // cell for each would therefore break the limit of 48.
    EXPECT_LE(s.grid.cellsMade, 2 * bound) << "cells that leave the screen are reused";
}

TEST(CollectionView, ItemsAtPointsAndSelection)
{
    Stage s(1024, 700, { 200, 200 }, kShelf, 10);
    CollectionView &v = *s.view;
    // Item 0 covers x from 20 to 220 and y from 40 to 240. The next item starts at x 281.3 and the
    // next row at y 280, so the other three points each miss for a different reason.
    EXPECT_EQ(v.indexPathForItemAtPoint({ 30, 50 }), IndexPath::forRow(0, 0));
    EXPECT_EQ(v.indexPathForItemAtPoint({ 230, 50 }), std::nullopt) << "the gap between items";
    EXPECT_EQ(v.indexPathForItemAtPoint({ 30, 250 }), std::nullopt) << "the gap between rows";
    EXPECT_EQ(v.indexPathForItemAtPoint({ 10, 50 }), std::nullopt) << "the inset";

    // The steps run in order on one Stage, and each starts from the selection the one before it
    // left. Item 1 covers x from 281.3 to 481.3 and item 2 from 542.7 to 742.7. In the second step
    // the replaced item gets didDeselect without a shouldDeselect question, unlike a tap on a
    // selected item in multiple mode.
    struct Step
    {
        const char *why;
        bool multiple;
        QPointF at;
        QStringList calls;
        QList<int> selected;
    } steps[] = {
        { "a tap asks, then selects", false, { 100, 100 }, { "shouldSelect 0", "didSelect 0" }, { 0 } },
        { "another item: the old one is deselected first", false, { 350, 100 },
            { "shouldSelect 1", "didDeselect 0", "didSelect 1" }, { 1 } },
        { "a gap selects nothing and keeps the selection", false, { 250, 100 }, {}, { 1 } },
        { "multiple: a second item joins", true, { 600, 100 }, { "shouldSelect 2", "didSelect 2" },
            { 1, 2 } },
        { "multiple: a selected item is deselected", true, { 350, 100 },
            { "shouldDeselect 1", "didDeselect 1" }, { 2 } },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.why);
        // Switching from single to multiple selection must keep what is selected, as the fourth
        // step expects item 1 to be there still.
        v.setAllowsMultipleSelection(step.multiple);
        s.grid.calls.clear();
        s.tap(step.at);
        EXPECT_EQ(s.grid.calls, step.calls);
        QList<int> selected;
        for (const IndexPath &p : v.indexPathsForSelectedItems())
            selected << p.row;
        EXPECT_EQ(selected, step.selected);
        for (const int i : step.selected)
            EXPECT_TRUE(v.cellForItemAtIndexPath({ 0, i })->isSelected());
    }
}

TEST(CollectionView, SelectingByCodeNeitherScrollsNorTells)
{
    Stage s(1024, 700, { 200, 200 }, kShelf, 10000);
    CollectionView &v = *s.view;
    // Item 82 is the third in row 20, whose top is 40 + 20 x 240 = 4840, so it is on screen at
    // this offset. Item 9000, in row 2250, is far below it.
    v.setContentOffset({ 0, 4800 });
    v.layoutIfNeeded();
    s.grid.calls.clear();
    // An item without a cell on screen can be selected too. The next call replaces it, as single
    // selection is in force, which is why only item 82 is left below.
    v.selectItemAtIndexPath({ 0, 9000 }, false, CollectionView::ScrollPosition::None);
    v.selectItemAtIndexPath({ 0, 82 }, false, CollectionView::ScrollPosition::None);
    EXPECT_EQ(v.contentOffset(), QPointF(0, 4800));
    EXPECT_EQ(s.grid.calls, QStringList());
    EXPECT_EQ(v.indexPathsForSelectedItems(), QList<IndexPath> { IndexPath::forRow(82, 0) });
    EXPECT_TRUE(v.cellForItemAtIndexPath({ 0, 82 })->isSelected());

    // Going far away and back takes item 82 off the screen and makes the view fetch a cell for it
    // again. Its selected look then has to come from the view's own record, and item 83 shows that
    // the look does not stick to the wrong cell.
    v.setContentOffset({ 0, 100000 });
    v.layoutIfNeeded();
    v.setContentOffset({ 0, 4800 });
    v.layoutIfNeeded();
    EXPECT_TRUE(v.cellForItemAtIndexPath({ 0, 82 })->isSelected()) << "a reused cell shows the selection";
    EXPECT_FALSE(v.cellForItemAtIndexPath({ 0, 83 })->isSelected());

    v.scrollToItemAtIndexPath({ 0, 9000 }, CollectionView::ScrollPosition::Top, false);
    EXPECT_EQ(v.contentOffset().y(), v.frameForItemAtIndexPath({ 0, 9000 }).top());
    v.scrollToItemAtIndexPath({ 0, 9000 }, CollectionView::ScrollPosition::CenteredVertically, false);
    // 350 is half the height of the view. The row's top is at 540040, so its centre is at 540140
    // and the offset becomes 539790.
    EXPECT_EQ(v.contentOffset().y(), v.frameForItemAtIndexPath({ 0, 9000 }).center().y() - 350);
}

TEST(CollectionView, AWidthChangeLaysTheGridOutAgain)
{
    Stage s(1024, 700, { 200, 200 }, kShelf, 10);
    // Nothing but the frame changes, with no reload. 728 points inside the insets hold three
    // items, which need 660, but not four, which need 890. Item 3 therefore moves from the end of
    // the first row to the start of the second.
    s.view->setFrame(QRectF(0, 0, 768, 700));
    s.view->layoutIfNeeded();
    EXPECT_EQ(perRow(*s.view), 3);
    EXPECT_EQ(s.view->cellForItemAtIndexPath({ 0, 3 })->frame(), QRectF(20, 280, 200, 200));
}
