/*
 * Shows the rows of a data source, holding cells for the visible ones. Measuring fills m_geometry;
 * layoutSubviews then compares the rows inside the bounds with m_visibleCells, retires cells that
 * left and asks the source for missing ones. Row changes gather in m_batch, and applyBatch checks
 * them against the source's new counts before it moves anything, so the source must hold the new
 * data by then. Selection is kept as index paths in m_selected, apart from the cells, so it
 * survives scrolling and follows its rows through a batch.
 */
#include "platform/uikit/TableView.h"

#include "platform/uikit/Control.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/TableViewMeasurement.h"
#include "platform/uikit/TableViewSectionViews.h"
#include "platform/uikit/TableViewSwipeToDelete.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/VisibleCells.h"

#include <algorithm>

namespace ui {

TableView::TableView(const QRectF &frame, Style style)
    : ScrollView(frame)
    , m_style(style)
    , m_swipe(std::make_unique<TableViewSwipeToDelete>(*this))
    , m_sectionViews(std::make_unique<TableViewSectionViews>(*this))
{
    setBackgroundColor(style == Style::Grouped ? m_look.groupedBackground : m_look.plainBackground);
    m_tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer &) { handleTap(); });
    // Cells and the views in them still get the touches the tap recognizer is watching.
    m_tap->setCancelsTouchesInView(false);
    m_tap->setDelegate(this);
    addGestureRecognizer(m_tap);
}

TableView::~TableView()
{
    // The recognizer is shared and may outlive the table, which it holds as its delegate.
    m_tap->setDelegate(nullptr);
    // Cells may outlive the table (a source that keeps them): their swipe recognizers must not
    // call back into it.
    for (const auto &cell : std::as_const(m_visibleCells))
        m_swipe->uninstall(cell.get());
    // Pooled cells keep their swipe recognizer while they wait for reuse, so they need the same
    // treatment as the visible ones.
    for (const auto &cell : m_cellPool.cells())
        m_swipe->uninstall(cell.get());
}

void TableView::setTableStyle(const TableViewStyle &style)
{
    m_look = style;
    setBackgroundColor(m_style == Style::Grouped ? style.groupedBackground : style.plainBackground);
    invalidateGeometry();
}

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    // The token tells later whether the source still exists. Without a source it is empty, which
    // counts as expired.
    m_dataSourceLifetime = dataSource ? dataSource->dataSourceLifetime() : std::weak_ptr<const void>();
    m_measured = false; // another source: no old counts to compare batches with
    invalidateGeometry();
}

void TableView::setDelegate(TableViewDelegate *delegate)
{
    m_tableDelegate = delegate;
    m_tableDelegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
    // The scroll view part reports to the same delegate, so the base class needs it too.
    ScrollView::setDelegate(delegate);
    invalidateGeometry();
}

void TableView::invalidateGeometry()
{
    // Only marks the geometry as old; it is measured at the next layout or ensureGeometry, so
    // several setters in a row cost one measurement. Until then the rectFor calls answer from the
    // old geometry. m_measured stays set, so a batch can still compare row counts.
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setRowHeight(qreal height)
{
    m_rowHeight = height;
    invalidateGeometry();
}

void TableView::setSectionHeaderHeight(qreal height)
{
    m_sectionHeaderHeight = height;
    invalidateGeometry();
}

void TableView::setSectionFooterHeight(qreal height)
{
    m_sectionFooterHeight = height;
    invalidateGeometry();
}

void TableView::setTableHeaderView(const std::shared_ptr<View> &view)
{
    if (m_tableHeaderView)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = view;
    if (view)
        addSubview(view);
    invalidateGeometry();
}

void TableView::setTableFooterView(const std::shared_ptr<View> &view)
{
    if (m_tableFooterView)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = view;
    if (view)
        addSubview(view);
    invalidateGeometry();
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    if (style == m_separatorStyle)
        return;
    m_separatorStyle = style;
    // Cells shown later get the style from prepareDisplayedCell.
    for (const auto &cell : std::as_const(m_visibleCells))
        cell->setSeparator(style, m_look.separator, m_look.separatorInset);
}

void TableView::registerCellFactory(const QString &identifier, CellFactory factory)
{
    m_cellPool.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    return m_cellPool.dequeue(identifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const QString &identifier, const IndexPath &)
{
    return m_cellPool.dequeueOrMake(identifier);
}

void TableView::setReusesCells(bool on)
{
    // The cells the pool hands back lose their swipe recognizer, as those it refuses do in
    // retireCell.
    for (const auto &cell : m_cellPool.setReuses(on))
        m_swipe->uninstall(cell.get());
}

void TableView::retireCell(const std::shared_ptr<TableViewCell> &cell)
{
    // The delete button goes before the cell does, or it could turn up again with the cell in
    // another row.
    if (m_swipe->isShownIn(cell.get()))
        m_swipe->hide(false);
    cell->removeFromSuperview();
    if (!m_cellPool.keep(cell))
        m_swipe->uninstall(cell.get()); // dropped: the cell may live on in the source, never calling back
}

// ---- Geometry ------------------------------------------------------------------------------------

void TableView::computeGeometry()
{
    // y runs down the content: it starts below the header view, measure moves it past the
    // sections, and the footer view is added last. A header of 44, sections of 300 and a footer of
    // 50 make 394.
    qreal y = m_tableHeaderView ? m_tableHeaderView->frame().height() : 0;
    m_geometry.clear();
    if (dataSource())
        m_geometry = TableViewMeasurement::measure(*this, y, &y);
    if (m_tableFooterView)
        y += m_tableFooterView->frame().height();
    setContentSize(QSizeF(bounds().width(), y));
    // m_loaded falls with each invalidation, m_measured only when the source is set. The second
    // tells applyBatch that m_geometry holds row counts worth comparing.
    m_loaded = true;
    m_measured = true;
}

void TableView::ensureGeometry()
{
    if (!m_loaded)
        computeGeometry();
}

void TableView::reloadData()
{
    // A full restart: cells, section views, selection and delete button all go before the source
    // is measured again.
    for (const auto &cell : std::as_const(m_visibleCells))
        retireCell(cell);
    m_visibleCells.clear();
    m_sectionViews->clear();
    m_selected.clear();
    m_swipe->hide(false);
    computeGeometry();
    // Follows computeGeometry because the content may now be shorter, which would leave the table
    // scrolled past its end.
    setContentOffset(clampedOffset(contentOffset()));
    setNeedsLayout();
    layoutIfNeeded();
}

void TableView::boundsSizeChanged(const QSizeF &oldSize)
{
    ScrollView::boundsSizeChanged(oldSize);
    // Only the content width follows the bounds; the rows keep their measured heights.
    if (oldSize.width() != bounds().width())
        setContentSize(QSizeF(bounds().width(), contentSize().height()));
    setNeedsLayout();
}

void TableView::contentOffsetDidChange()
{
    // A scroll takes the delete button away, as a tap elsewhere does.
    if (m_swipe->isActive())
        m_swipe->hide(false);
    // The wanted rows depend on the offset, so each scroll step needs a layout to retire and fetch
    // cells.
    setNeedsLayout();
}

QRectF TableView::rectForSection(int section) const
{
    // The width is passed in on each call, so the rects follow the present bounds without a new
    // measurement.
    return m_geometry.sectionRect(section, bounds().width());
}

QRectF TableView::rectForHeaderInSection(int section) const
{
    return m_geometry.headerRect(section, bounds().width());
}

QRectF TableView::rectForFooterInSection(int section) const
{
    return m_geometry.footerRect(section, bounds().width());
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath &p) const
{
    return m_geometry.rowRect(p, bounds().width());
}

QList<IndexPath> TableView::indexPathsForRowsInRect(const QRectF &rect) const
{
    return m_geometry.rowsInRect(rect);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF &point) const
{
    return m_geometry.rowAtPoint(point, bounds().width());
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    return visiblecells::paths(m_visibleCells);
}

QList<TableViewCell *> TableView::visibleCells() const
{
    return visiblecells::inOrder(m_visibleCells);
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &indexPath) const
{
    // Finds cells on screen only. The selection code takes null to mean there is no cell to update
    // and relies on m_selected alone.
    return visiblecells::at(m_visibleCells, indexPath);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell *cell) const
{
    return visiblecells::pathOf(m_visibleCells, cell);
}

void TableView::scrollToRowAtIndexPath(const IndexPath &indexPath, ScrollPosition position, bool animated)
{
    // Lets a scroll be asked for before the first layout has measured the rows.
    ensureGeometry();
    const QRectF r = rectForRowAtIndexPath(indexPath);
    if (r.isNull())
        return;
    const qreal h = bounds().height();
    QPointF offset = contentOffset();
    // For a row from 400 to 444 in a table 300 high, Top gives an offset of 400, Middle 422 - 150
    // = 272 and Bottom 444 - 300 = 144. The clamp below then keeps rows near the ends from
    // scrolling past the content.
    switch (position) {
    case ScrollPosition::Top:
        offset.ry() = r.top();
        break;
    case ScrollPosition::Middle:
        offset.ry() = r.center().y() - h / 2;
        break;
    case ScrollPosition::Bottom:
        offset.ry() = r.bottom() - h;
        break;
    case ScrollPosition::None:
        scrollRectToVisible(r, animated);
        return;
    }
    setContentOffset(clampedOffset(offset), animated);
}

// ---- Layout --------------------------------------------------------------------------------------

void TableView::prepareDisplayedCell(TableViewCell *cell, const IndexPath &p)
{
    // A cell from the pool still carries the state of its former row, so selection, editing, swipe
    // offset and separator are all set anew. install may meet a cell that has its recognizer
    // already, since pooled cells keep theirs.
    cell->setSelected(m_selected.contains(p));
    cell->setEditing(m_editing, false);
    cell->setSwipeOffset(0);
    cell->setSeparator(m_separatorStyle, m_look.separator, m_look.separatorInset);
    m_swipe->install(cell);
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    ensureGeometry();
    // The bounds move with the content offset, so they are the visible part of the content.
    const QRectF visible = bounds();
    const qreal width = visible.width();
    if (m_tableHeaderView)
        m_tableHeaderView->setFrame(QRectF(0, 0, width, m_tableHeaderView->frame().height()));
    if (m_tableFooterView) {
        const qreal h = m_tableFooterView->frame().height();
        // The footer view's height was added last to the content, so its top is found from the
        // content's end.
        m_tableFooterView->setFrame(QRectF(0, contentSize().height() - h, width, h));
    }

    // Rows: retire cells that left the visible area, then fill in the missing ones.
    const QList<IndexPath> wanted = indexPathsForRowsInRect(visible);
    m_cellPool.noteScreenful(int(wanted.size()));
    // Cells leave before new ones are asked for, so a row scrolling in can take the cell of a row
    // scrolling out.
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (!wanted.contains(it.key())) {
            // The copy keeps the cell alive once its entry is erased.
            const std::shared_ptr<TableViewCell> cell = it.value();
            it = m_visibleCells.erase(it);
            retireCell(cell);
        } else {
            ++it;
        }
    }
    for (const IndexPath &p : wanted) {
        std::shared_ptr<TableViewCell> cell = m_visibleCells.value(p);
        if (!cell) {
            // Asked for again for each row, as the source could go away during the callbacks.
            TableViewDataSource *const source = dataSource();
            if (!source)
                break;
            cell = source->cellForRowAtIndexPath(this, p);
            // The row stays empty and, having no entry, is asked for again at the next layout.
            if (!cell)
                continue;
            // Entered before the delegate is told, so cellForRowAtIndexPath and indexPathForCell
            // already know the cell in willDisplayCell.
            m_visibleCells.insert(p, cell);
            prepareDisplayedCell(cell.get(), p);
            if (tableDelegate())
                tableDelegate()->willDisplayCell(this, cell.get(), p);
            // Index 0 puts cells beneath the table's other subviews.
            insertSubview(cell, 0);
            // Must come before animateEntry, which takes the present frame as the place to end at.
            cell->setFrame(rectForRowAtIndexPath(p));
            if (auto entry = m_pendingEntries.constFind(p); entry != m_pendingEntries.constEnd())
                animateEntry(cell.get(), *entry);
            continue;
        }
        cell->setFrame(rectForRowAtIndexPath(p));
    }
    m_sectionViews->layout(m_geometry, visible, int(m_visibleCells.size()));
}

// ---- Row changes ---------------------------------------------------------------------------------

void TableView::beginUpdates()
{
    ++m_updateDepth;
}

bool TableView::endUpdates()
{
    // An end without a begin does nothing and counts as success.
    if (m_updateDepth <= 0)
        return true;
    // Only the outermost end applies the batch: after two begins, the first end just counts down.
    if (--m_updateDepth > 0)
        return true;
    return applyBatch();
}

bool TableView::insertRowsAtIndexPaths(const QList<IndexPath> &rows, RowAnimation animation)
{
    m_batch.add(TableViewBatch::Kind::Insert, rows, animation);
    // Outside beginUpdates and endUpdates each call is a batch of its own. Inside, true only means
    // the change was noted; whether it fits the source is answered by endUpdates.
    return m_updateDepth > 0 || applyBatch();
}

bool TableView::deleteRowsAtIndexPaths(const QList<IndexPath> &rows, RowAnimation animation)
{
    m_batch.add(TableViewBatch::Kind::Delete, rows, animation);
    return m_updateDepth > 0 || applyBatch();
}

bool TableView::reloadRowsAtIndexPaths(const QList<IndexPath> &rows, RowAnimation animation)
{
    m_batch.add(TableViewBatch::Kind::Reload, rows, animation);
    return m_updateDepth > 0 || applyBatch();
}

bool TableView::applyBatch()
{
    // Taken out and cleared first, so a batch that fails is not carried into the next one and
    // changes made from callbacks start afresh.
    const TableViewBatch batch = m_batch;
    m_batch.clear();
    if (!m_measured) {
        // Nothing was shown yet: the new counts simply stand.
        if (batch.isEmpty())
            return true;
        reloadData();
        return true;
    }
    std::vector<int> newCounts;
    TableViewDataSource *const source = dataSource();
    const int sections = source ? qMax(0, source->numberOfSectionsInTableView(this)) : 0;
    for (int s = 0; s < sections; ++s)
        newCounts.push_back(qMax(0, source->numberOfRowsInSection(this, s)));
    // Each section gets a map from old to new rows. Deleting row 1 of 4 needs a new count of 3 and
    // gives 0 to 0, 2 to 1 and 3 to 2, with a negative entry for row 1. This runs before the test
    // for an empty batch, so changed counts are noticed even when no change was announced.
    const auto maps = batch.resolve(m_geometry.rowCounts(), newCounts);
    if (!maps)
        return false; // the source's counts and the changes disagree: nothing moves
    if (batch.isEmpty())
        return true;
    hideDeleteConfirmation(false);
    auto moved = [&maps](const IndexPath &p) -> std::optional<IndexPath> {
        const std::vector<int> &map = (*maps)[size_t(p.section)].oldToNew;
        if (p.row < 0 || p.row >= int(map.size()) || map[size_t(p.row)] < 0)
            return std::nullopt;
        return IndexPath { p.section, map[size_t(p.row)] };
    };

    // Cells of deleted and reloaded rows leave; the others follow their rows.
    QHash<IndexPath, std::shared_ptr<TableViewCell>> kept;
    // The table is rebuilt rather than changed in place, because new paths overlap old ones: with
    // row 1 deleted, row 2 takes the key row 1 had.
    for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it) {
        const IndexPath &old = it.key();
        const auto target = moved(old);
        // A reloaded row has a target too but still gives up its cell, so that layout asks the
        // source for a fresh one.
        if (target && !batch.reloads().contains(old)) {
            kept.insert(*target, it.value());
            continue;
        }
        animateExit(it.value(),
            batch.deletes().contains(old) ? batch.deletes().value(old) : batch.reloads().value(old));
    }
    m_visibleCells = kept;
    // Selection follows its rows; deleted and reloaded rows lose it, as in the touch interface.
    QList<IndexPath> selected;
    for (const IndexPath &p : std::as_const(m_selected))
        if (const auto target = moved(p); target && !batch.reloads().contains(p))
            selected.append(*target);
    m_selected = selected;

    // Entries are keyed by new paths and tell layoutSubviews which cells to animate as it creates
    // them. Reloaded rows join at the place they moved to.
    m_pendingEntries = batch.inserts();
    for (auto it = batch.reloads().constBegin(); it != batch.reloads().constEnd(); ++it)
        if (const auto target = moved(it.key()))
            m_pendingEntries.insert(*target, it.value());

    computeGeometry();
    setContentOffset(clampedOffset(contentOffset()));
    const qreal width = bounds().width();
    const bool animated = batch.isAnimated();
    // The cells that stayed are already under their new paths, so each can look up its place in
    // the new geometry.
    for (auto it = m_visibleCells.constBegin(); it != m_visibleCells.constEnd(); ++it) {
        const QRectF target = m_geometry.rowRect(it.key(), width);
        TableViewCell *cell = it.value().get();
        if (animated)
            View::animate(m_look.rowAnimationDuration, [cell, target] { cell->setFrame(target); });
        else
            cell->setFrame(target);
    }
    setNeedsLayout();
    // Runs now because the pending entries are meant for this pass alone. They are cleared right
    // after, so a row scrolled in later does not animate.
    layoutIfNeeded();
    m_pendingEntries.clear();
    return true;
}

void TableView::animateEntry(TableViewCell *cell, RowAnimation animation)
{
    if (animation == RowAnimation::None)
        return;
    // The frame is already the final one. With Top, a 44 high row that belongs at 88 starts at 44
    // and slides down while it fades in.
    const QRectF target = cell->frame();
    cell->setAlpha(0);
    if (animation == RowAnimation::Top)
        cell->setFrame(target.translated(0, -target.height()));
    View::animate(m_look.rowAnimationDuration, [cell, target] {
        cell->setAlpha(1);
        cell->setFrame(target);
    });
}

void TableView::animateExit(const std::shared_ptr<TableViewCell> &cell, RowAnimation animation)
{
    if (animation == RowAnimation::None) {
        retireCell(cell);
        return;
    }
    // The cell stays a subview, out of the row table, until it has faded; then it is retired
    // (or dropped, when the table went away meanwhile).
    std::weak_ptr<View> weakTable = weak_from_this();
    const QRectF from = cell->frame();
    View::animate(
        m_look.rowAnimationDuration,
        [cell, from, animation] {
            cell->setAlpha(0);
            if (animation == RowAnimation::Top)
                cell->setFrame(from.translated(0, -from.height()));
        },
        [weakTable, cell](bool) {
            // The alpha goes back to 1 because the cell may return from the pool for another row.
            // This block's own reference keeps the cell alive through the fade.
            cell->setAlpha(1);
            if (auto table = std::static_pointer_cast<TableView>(weakTable.lock()))
                table->retireCell(cell);
            else
                cell->removeFromSuperview();
        });
}

// ---- Selection and editing -----------------------------------------------------------------------

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (m_selected.isEmpty())
        return std::nullopt;
    // m_selected is in the order of selecting, so the first selected row has to be searched for.
    return *std::min_element(m_selected.begin(), m_selected.end());
}

void TableView::selectRowAtIndexPath(
    const std::optional<IndexPath> &indexPath, bool animated, ScrollPosition position)
{
    // No index path clears the whole selection, even when several rows may be selected. The
    // delegate is not told here; selectByUser does that.
    if (!isMultipleSelection() || !indexPath) {
        for (const IndexPath &p : std::as_const(m_selected))
            if (TableViewCell *c = cellForRowAtIndexPath(p))
                c->setSelected(false, animated);
        m_selected.clear();
    }
    // With single selection the old row has already been deselected by now, so a row past the end
    // leaves nothing selected.
    if (!indexPath || indexPath->row >= numberOfRowsInSection(indexPath->section))
        return;
    if (!m_selected.contains(*indexPath))
        m_selected.append(*indexPath);
    if (TableViewCell *c = cellForRowAtIndexPath(*indexPath))
        c->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRowAtIndexPath(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath &indexPath, bool animated)
{
    if (!m_selected.removeOne(indexPath))
        return;
    if (TableViewCell *c = cellForRowAtIndexPath(indexPath))
        c->setSelected(false, animated);
}

void TableView::selectByUser(const IndexPath &indexPath)
{
    std::optional<IndexPath> target = indexPath;
    // The delegate may refuse by answering nothing, or name another row, which is then used
    // throughout.
    if (tableDelegate())
        target = tableDelegate()->willSelectRowAtIndexPath(this, indexPath);
    if (!target)
        return;
    // With multiple selection, a tap on a selected row deselects it.
    if (isMultipleSelection() && m_selected.contains(*target)) {
        deselectRowAtIndexPath(*target, false);
        if (tableDelegate())
            tableDelegate()->didDeselectRowAtIndexPath(this, *target);
        return;
    }
    if (!isMultipleSelection()) {
        // A copy, because deselectRowAtIndexPath removes entries from m_selected during the loop.
        const QList<IndexPath> old = m_selected;
        for (const IndexPath &p : old) {
            if (p == *target)
                continue;
            deselectRowAtIndexPath(p, false);
            if (tableDelegate())
                tableDelegate()->didDeselectRowAtIndexPath(this, p);
        }
    }
    // The selection is in place before the delegate hears of it, so it can read the new state in
    // didSelectRowAtIndexPath.
    selectRowAtIndexPath(*target, false, ScrollPosition::None);
    if (tableDelegate())
        tableDelegate()->didSelectRowAtIndexPath(this, *target);
}

void TableView::handleTap()
{
    if (m_swipe->isActive()) {
        m_swipe->hide(true); // the tap only takes the delete button away
        return;
    }
    // Tested after the delete button, so a tap takes that away even in a table without selection.
    if (!m_allowsSelection)
        return;
    // A tap that hits no row selects nothing and leaves the selection as it was.
    if (auto p = indexPathForRowAtPoint(m_tap->locationInView(this)))
        selectByUser(*p);
}

void TableView::setEditing(bool editing, bool animated)
{
    // Once permanent, editing cannot be switched off until setEditingPermanent(false) is called.
    if (!editing && m_editingPermanent)
        return;
    if (editing == m_editing)
        return;
    // The delete button and the selection belong to the mode being left, so both go before the
    // cells change.
    hideDeleteConfirmation(false);
    selectRowAtIndexPath(std::nullopt, false, ScrollPosition::None);
    m_editing = editing;
    // Cells that come into view later take the mode from m_editing in prepareDisplayedCell.
    for (const auto &cell : std::as_const(m_visibleCells))
        cell->setEditing(editing, animated);
}

void TableView::setEditingPermanent(bool permanent)
{
    m_editingPermanent = permanent;
    // Taking the permanence away does not end editing; that needs a setEditing(false) of its own.
    if (permanent)
        setEditing(true, false);
}

void TableView::hideDeleteConfirmation(bool animated)
{
    m_swipe->hide(animated);
}

std::optional<IndexPath> TableView::indexPathForSwipedRow() const
{
    return m_swipe->swipedRow();
}

Button *TableView::deleteConfirmationButton() const
{
    return m_swipe->button();
}

bool TableView::gestureRecognizerShouldReceiveTouch(GestureRecognizer *, Touch *touch)
{
    // A touch on a control inside a row belongs to the control, not to row selection.
    for (View *v = touch->view(); v && v != this; v = v->superview())
        if (dynamic_cast<Control *>(v))
            return false;
    // Reached when no control lies between the touched view and the table, or when the touch has
    // no view.
    return true;
}

} // namespace ui
