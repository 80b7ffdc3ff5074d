/*
 * Turns a data source's items into a scrolling grid of cells. computeLayout asks the source and
 * the delegate for counts, metrics and sizes, stores the frames in m_layout and sets the content
 * size. layoutSubviews then compares the items that meet bounds() with m_visibleCells, retires the
 * cells that left and asks the source for those that are missing. Scrolling only marks the view
 * for layout, so frames are reused until a size, a metric, the width or a reload changes them.
 * m_selected is kept apart from the cells, so a selected item that scrolls away gets its look back
 * with its next cell.
 */
#include "platform/uikit/CollectionView.h"

#include "platform/uikit/CollectionViewDataSource.h"
#include "platform/uikit/CollectionViewDelegate.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/VisibleCells.h"

#include <algorithm>
#include <cmath>

namespace ui {

CollectionView::CollectionView(const QRectF &frame)
    : ScrollView(frame)
{
    setAlwaysBounceVertical(true);
    m_tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer &) { handleTap(); });
    m_tap->setCancelsTouchesInView(false);
    m_tap->setDelegate(this);
    addGestureRecognizer(m_tap);
}

CollectionView::~CollectionView()
{
    // The recognizer is shared and may outlive this view, so it must not keep pointing at a
    // destroyed delegate.
    m_tap->setDelegate(nullptr);
}

void CollectionView::setDataSource(CollectionViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    // A null source leaves an empty token, which counts as expired, so dataSource() then returns
    // null just as it does after a source has died.
    m_dataSourceLifetime = dataSource ? dataSource->dataSourceLifetime() : std::weak_ptr<const void>();
}

void CollectionView::setDelegate(CollectionViewDelegate *delegate)
{
    m_collectionDelegate = delegate;
    m_collectionDelegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
    ScrollView::setDelegate(delegate);
}

void CollectionView::setItemSize(const QSizeF &size)
{
    if (size == m_itemSize)
        return;
    m_itemSize = size;
    computeLayout();
}

void CollectionView::setSectionMetrics(const CollectionViewSectionMetrics &metrics)
{
    m_metrics = metrics;
    computeLayout();
}

void CollectionView::setAllowsMultipleSelection(bool on)
{
    m_allowsMultipleSelection = on;
    if (!on && m_selected.size() > 1) {
        // The item selected first stays: of A, B, C only A is left. mid(1) is a copy, needed
        // because deselectItemAtIndexPath removes entries from m_selected during the loop.
        const QList<IndexPath> extra = m_selected.mid(1);
        for (const IndexPath &p : extra)
            deselectItemAtIndexPath(p, false);
    }
}

void CollectionView::registerCellFactory(const QString &identifier, CellFactory factory)
{
    m_cellPool.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<TableViewCell> CollectionView::dequeueReusableCell(
    const QString &identifier, const IndexPath &)
{
    return m_cellPool.dequeueOrMake(identifier);
}

void CollectionView::retireCell(const std::shared_ptr<TableViewCell> &cell)
{
    cell->removeFromSuperview();
    m_cellPool.keep(cell);
}

// ---- Layout --------------------------------------------------------------------------------------

void CollectionView::computeLayout()
{
    m_layout.clear();
    const qreal width = bounds().width();
    // Also marks the layout as computed: the value is -1 until the first pass, which
    // layoutSubviews and scrollToItemAtIndexPath test for.
    m_layoutWidth = width;
    CollectionViewDataSource *const source = dataSource();
    CollectionViewDelegate *const delegate = collectionDelegate();
    // Without a source, or with a negative count, there are no sections and the content height
    // becomes 0.
    const int sections = source ? std::max(0, source->numberOfSectionsInCollectionView(this)) : 0;
    std::vector<QSizeF> sizes;
    for (int s = 0; s < sections; ++s) {
        CollectionViewSectionMetrics m = m_metrics;
        if (delegate) {
            m.inset = delegate->insetForSectionAtIndex(this, s).value_or(m.inset);
            m.lineSpacing = delegate->minimumLineSpacingForSectionAtIndex(this, s).value_or(m.lineSpacing);
            m.itemSpacing
                = delegate->minimumInteritemSpacingForSectionAtIndex(this, s).value_or(m.itemSpacing);
        }
        const int n = std::max(0, source->numberOfItemsInSection(this, s));
        // Every item starts with the default size, so one whose delegate size is rejected below
        // keeps the default whole: an answer of -1 x 40 gives 50 x 50, not 50 x 40.
        sizes.assign(size_t(n), m_itemSize);
        if (delegate) {
            for (int i = 0; i < n; ++i) {
                const QSizeF size
                    = delegate->sizeForItemAtIndexPath(this, IndexPath::forRow(i, s)).value_or(m_itemSize);
                // A size that is not a finite, non-negative number would poison every frame after it.
                if (std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 0
                    && size.height() >= 0)
                    sizes[size_t(i)] = size;
            }
        }
        // Sections must be appended in order, as each one starts where the one before it ended.
        m_layout.appendSection(m, sizes, width);
    }
    setContentSize(QSizeF(width, m_layout.contentHeight()));
    setNeedsLayout();
}

void CollectionView::reloadData()
{
    // Cells go to the pool before the new layout, so that every item is asked for again and the
    // source can reuse them at once.
    for (const auto &cell : std::as_const(m_visibleCells))
        retireCell(cell);
    m_visibleCells.clear();
    m_selected.clear();
    computeLayout();
    // The new content may be shorter than the old, which would leave the offset past its end.
    setContentOffset(clampedOffset(contentOffset()));
    layoutIfNeeded();
}

void CollectionView::reloadItemsAtIndexPaths(const QList<IndexPath> &indexPaths)
{
    for (const IndexPath &p : indexPaths) {
        // Only the cell is dropped here; layoutSubviews finds the item without one and asks the
        // source. An item listed twice is harmless, since the second take returns null.
        if (auto cell = m_visibleCells.take(p))
            retireCell(cell);
    }
    // Must come before the selection is pruned, because that step tells missing items by their
    // null frames in the new layout.
    computeLayout();
    // Selected items the source no longer has are forgotten.
    m_selected.removeIf([this](const IndexPath &p) { return frameForItemAtIndexPath(p).isNull(); });
    layoutIfNeeded();
}

void CollectionView::boundsSizeChanged(const QSizeF &oldSize)
{
    ScrollView::boundsSizeChanged(oldSize);
    // Frames depend on the width alone, so a change of height keeps them and only the set of
    // visible items is worked out again. A negative m_layoutWidth means the first layout is still
    // to come.
    if (bounds().width() != m_layoutWidth && m_layoutWidth >= 0)
        computeLayout();
    setNeedsLayout();
}

void CollectionView::contentOffsetDidChange()
{
    setNeedsLayout();
}

QRectF CollectionView::frameForItemAtIndexPath(const IndexPath &indexPath) const
{
    return m_layout.itemFrame(indexPath);
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const QPointF &point) const
{
    return m_layout.itemAtPoint(point);
}

QList<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    return visiblecells::paths(m_visibleCells);
}

QList<TableViewCell *> CollectionView::visibleCells() const
{
    return visiblecells::inOrder(m_visibleCells);
}

TableViewCell *CollectionView::cellForItemAtIndexPath(const IndexPath &indexPath) const
{
    return visiblecells::at(m_visibleCells, indexPath);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const TableViewCell *cell) const
{
    return visiblecells::pathOf(m_visibleCells, cell);
}

void CollectionView::scrollToItemAtIndexPath(
    const IndexPath &indexPath, ScrollPosition position, bool animated)
{
    // Before the first layout no item has a frame, and the request would be dropped below.
    if (m_layoutWidth < 0)
        computeLayout();
    const QRectF r = frameForItemAtIndexPath(indexPath);
    if (r.isNull())
        return;
    const qreal h = bounds().height();
    QPointF offset = contentOffset();
    // With an item from 600 to 650 and a view 400 high, Top gives 600, CenteredVertically 625 -
    // 200 = 425 and Bottom 650 - 400 = 250. The result is clamped afterwards, so items near either
    // end may not reach the position asked for.
    switch (position) {
    case ScrollPosition::Top:
        offset.ry() = r.top();
        break;
    case ScrollPosition::CenteredVertically:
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

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (m_layoutWidth < 0)
        computeLayout();
    const QList<IndexPath> wanted = m_layout.itemsInRect(bounds());
    m_cellPool.noteScreenful(int(wanted.size()));
    // Cells that left are retired before new ones are requested, so one pass can hand the same
    // cell from an item scrolled out to one scrolled in.
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (!wanted.contains(it.key())) {
            // A copy, since erase destroys the hash's own reference and the cell must live on
            // until it is in the pool.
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
            CollectionViewDataSource *const source = dataSource();
            if (!source)
                break;
            cell = source->cellForItemAtIndexPath(this, p);
            // An item whose source returns no cell stays blank and is asked for again at the next
            // layout pass.
            if (!cell)
                continue;
            // Recorded before willDisplayCell, so that the delegate can already find the cell by
            // its index path.
            m_visibleCells.insert(p, cell);
            // A reused cell may still show the selected state of its previous item.
            cell->setSelected(m_selected.contains(p));
            cell->setSeparator(TableViewCell::SeparatorStyle::None, {}, 0);
            if (collectionDelegate())
                collectionDelegate()->willDisplayCell(this, cell.get(), p);
            insertSubview(cell, 0);
        }
        // Applies to cells that stayed as well, as their frames may have moved with a new layout.
        cell->setFrame(frameForItemAtIndexPath(p));
    }
}

// ---- Selection -----------------------------------------------------------------------------------

void CollectionView::selectItemAtIndexPath(const IndexPath &indexPath, bool animated, ScrollPosition position)
{
    if (frameForItemAtIndexPath(indexPath).isNull())
        return;
    if (!m_allowsMultipleSelection) {
        // A copy, because deselectItemAtIndexPath changes m_selected while the loop runs.
        const QList<IndexPath> old = m_selected;
        for (const IndexPath &p : old)
            if (p != indexPath)
                deselectItemAtIndexPath(p, animated);
    }
    // Selecting an item again keeps its place in the order and adds no duplicate.
    if (!m_selected.contains(indexPath))
        m_selected.append(indexPath);
    if (TableViewCell *c = cellForItemAtIndexPath(indexPath))
        c->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToItemAtIndexPath(indexPath, position, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath &indexPath, bool animated)
{
    // An item that is not selected needs nothing; one without a cell just loses its entry.
    if (!m_selected.removeOne(indexPath))
        return;
    if (TableViewCell *c = cellForItemAtIndexPath(indexPath))
        c->setSelected(false, animated);
}

// Asks the delegate, changes the selection, then reports it; a refusal leaves everything as it
// was. With A selected in single selection, a tap on B gives shouldSelect(B), didDeselect(A),
// didSelect(B). A tap on A itself keeps it selected and reports didSelect(A) again.
void CollectionView::selectByUser(const IndexPath &indexPath)
{
    // A delegate call may drop the last outside reference to this view; this one keeps it alive
    // until the method returns. The delegate is fetched anew before each report for a like reason:
    // an earlier call may have replaced or destroyed it.
    const auto keep = weak_from_this().lock();
    CollectionViewDelegate *delegate = collectionDelegate();
    if (m_allowsMultipleSelection && m_selected.contains(indexPath)) {
        if (delegate && !delegate->shouldDeselectItemAtIndexPath(this, indexPath))
            return;
        deselectItemAtIndexPath(indexPath, false);
        if ((delegate = collectionDelegate()))
            delegate->didDeselectItemAtIndexPath(this, indexPath);
        return;
    }
    if (delegate && !delegate->shouldSelectItemAtIndexPath(this, indexPath))
        return;
    if (!m_allowsMultipleSelection) {
        const QList<IndexPath> old = m_selected;
        for (const IndexPath &p : old) {
            if (p == indexPath)
                continue;
            deselectItemAtIndexPath(p, false);
            if ((delegate = collectionDelegate()))
                delegate->didDeselectItemAtIndexPath(this, p);
        }
    }
    selectItemAtIndexPath(indexPath, false, ScrollPosition::None);
    if ((delegate = collectionDelegate()))
        delegate->didSelectItemAtIndexPath(this, indexPath);
}

void CollectionView::handleTap()
{
    if (!m_allowsSelection)
        return;
    // A tap in a gap or an inset finds no item and leaves the selection alone.
    if (auto p = indexPathForItemAtPoint(m_tap->locationInView(this)))
        selectByUser(*p);
}

bool CollectionView::gestureRecognizerShouldReceiveTouch(GestureRecognizer *, Touch *touch)
{
    // A touch on a control inside an item belongs to the control, not to selection.
    for (View *v = touch->view(); v && v != this; v = v->superview())
        if (dynamic_cast<Control *>(v))
            return false;
    return true;
}

} // namespace ui
