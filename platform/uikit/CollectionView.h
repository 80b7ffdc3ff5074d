#pragma once
// A grid of items in sections, laid out by a vertical flow layout (CollectionViewLayout) in a
// scroll view. The delegate gives each item's size and each section's spacings and insets; what it
// leaves open takes the view's defaults. reloadData computes every frame at once; only items that
// meet the visible area have cells, which leave for the table views' reuse pool and come back
// through dequeueReusableCell. A width change lays the grid out again.
// Selection: a tap on an item (not on a control inside it) asks the delegate, then selects it; in
// single selection the previous item is deselected first (did deselect, then did select); in
// multiple selection a tap on a selected item deselects it. Selecting and deselecting by code tell
// the delegate nothing and, without a scroll position, leave the offset as it is.
// Items are index paths whose row is the item's index in its section.
// Thread contract: main thread only.
#include "platform/uikit/CollectionViewLayout.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewCellPool.h"

#include <QHash>
#include <QList>
#include <optional>

namespace ui {

class CollectionViewDataSource;
class CollectionViewDelegate;
class TapGestureRecognizer;

class CollectionView : public ScrollView, private GestureRecognizerDelegate
{
public:
    enum class ScrollPosition { None, Top, CenteredVertically, Bottom };
    using CellFactory = TableViewCellPool::Factory;

    explicit CollectionView(const QRectF &frame = {});
    ~CollectionView() override;

    CollectionViewDataSource *dataSource() const
    {
        return m_dataSourceLifetime.expired() ? nullptr : m_dataSource;
    }
    void setDataSource(CollectionViewDataSource *dataSource);
    CollectionViewDelegate *collectionDelegate() const
    {
        return m_collectionDelegateLifetime.expired() ? nullptr : m_collectionDelegate;
    }
    void setDelegate(CollectionViewDelegate *delegate);

    // What items and sections use when the delegate gives nothing (50 x 50, spacings 10, no insets).
    QSizeF itemSize() const { return m_itemSize; }
    void setItemSize(const QSizeF &size);
    const CollectionViewSectionMetrics &sectionMetrics() const { return m_metrics; }
    void setSectionMetrics(const CollectionViewSectionMetrics &metrics);

    void registerCellFactory(const QString &identifier, CellFactory factory);
    std::shared_ptr<TableViewCell> dequeueReusableCell(const QString &identifier, const IndexPath &indexPath);

    // Every frame anew from the source and the delegate; the selection is cleared.
    void reloadData();
    // The items' cells are asked for again and every frame recomputed; the selection stays.
    void reloadItemsAtIndexPaths(const QList<IndexPath> &indexPaths);
    int numberOfSections() const { return m_layout.sectionCount(); }
    int numberOfItemsInSection(int section) const { return m_layout.itemCount(section); }

    QRectF frameForItemAtIndexPath(const IndexPath &indexPath) const;
    std::optional<IndexPath> indexPathForItemAtPoint(const QPointF &point) const;
    QList<IndexPath> indexPathsForVisibleItems() const;
    QList<TableViewCell *> visibleCells() const;
    TableViewCell *cellForItemAtIndexPath(const IndexPath &indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell *cell) const;
    void scrollToItemAtIndexPath(const IndexPath &indexPath, ScrollPosition position, bool animated);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool on) { m_allowsSelection = on; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool on);
    // In the order they were selected.
    QList<IndexPath> indexPathsForSelectedItems() const { return m_selected; }
    void selectItemAtIndexPath(const IndexPath &indexPath, bool animated, ScrollPosition position);
    void deselectItemAtIndexPath(const IndexPath &indexPath, bool animated);

    void layoutSubviews() override;

protected:
    void contentOffsetDidChange() override;
    void boundsSizeChanged(const QSizeF &oldSize) override;

private:
    void computeLayout();
    void retireCell(const std::shared_ptr<TableViewCell> &cell);
    void handleTap();
    void selectByUser(const IndexPath &indexPath);
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer *recognizer, Touch *touch) override;

    CollectionViewDataSource *m_dataSource = nullptr;
    std::weak_ptr<const void> m_dataSourceLifetime;
    CollectionViewDelegate *m_collectionDelegate = nullptr;
    std::weak_ptr<const void> m_collectionDelegateLifetime;
    QSizeF m_itemSize { 50, 50 };
    CollectionViewSectionMetrics m_metrics;
    CollectionViewLayout m_layout;
    qreal m_layoutWidth = -1; // the width m_layout was computed for
    TableViewCellPool m_cellPool;
    QHash<IndexPath, std::shared_ptr<TableViewCell>> m_visibleCells;
    QList<IndexPath> m_selected;
    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    std::shared_ptr<TapGestureRecognizer> m_tap;
};

} // namespace ui
