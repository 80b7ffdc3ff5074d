#pragma once
// A vertical list of sections of rows in a scroll view. Only rows that intersect the visible area
// have cells. Cells leaving it go to a bounded reuse pool by identifier and come back through
// dequeueReusableCell, or, with reuse off, are dropped at once (for sources that make a cell per
// request: the pool never holds more cells than a screen shows, so such a source cannot grow it).
// Plain style: section headers stick to the top and footers to the bottom while their section is
// in view. Grouped style: headers and footers scroll with their section, sections sit apart on a
// grey ground.
// Row geometry is computed at reloadData (and when the width changes) into TableViewGeometry.
// Row changes: insert, delete and reload rows, alone or in a beginUpdates/endUpdates batch, are
// checked against the data source's new counts first (TableViewBatch); a batch that does not
// explain them answers false and changes nothing, so the caller can reload instead.
// Selection: a tap on a row (not on a control inside it) selects it through the delegate. In
// editing mode every row shows a check circle and taps toggle a multiple selection; permanent
// editing cannot be left. A swipe to the left on a row its source lets be edited shows a delete
// button; tapping it commits the delete once.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableViewBatch.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewCellPool.h"
#include "platform/uikit/TableViewGeometry.h"
#include "platform/uikit/TableViewStyle.h"

#include <QHash>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

class Button;
class TableViewDataSource;
class TableViewDelegate;
class TableViewSectionViews;
class TableViewSwipeToDelete;
class TapGestureRecognizer;

class TableView : public ScrollView, private GestureRecognizerDelegate
{
public:
    enum class Style { Plain, Grouped };
    enum class ScrollPosition { None, Top, Middle, Bottom };
    using RowAnimation = TableViewBatch::Animation;
    using SeparatorStyle = TableViewCell::SeparatorStyle;
    using CellFactory = TableViewCellPool::Factory;

    explicit TableView(const QRectF &frame = {}, Style style = Style::Plain);
    ~TableView() override;

    Style style() const { return m_style; }
    const TableViewStyle &tableStyle() const { return m_look; }
    void setTableStyle(const TableViewStyle &style);

    // Null once the source is destroyed: the table then shows no rows after its next reload.
    TableViewDataSource *dataSource() const
    {
        return m_dataSourceLifetime.expired() ? nullptr : m_dataSource;
    }
    void setDataSource(TableViewDataSource *dataSource);
    // Null once the delegate is destroyed, as for the scroll view's delegate.
    TableViewDelegate *tableDelegate() const
    {
        return m_tableDelegateLifetime.expired() ? nullptr : m_tableDelegate;
    }
    void setDelegate(TableViewDelegate *delegate);

    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);
    qreal sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(qreal height);
    qreal sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(qreal height);
    View *tableHeaderView() const { return m_tableHeaderView.get(); }
    void setTableHeaderView(const std::shared_ptr<View> &view);
    View *tableFooterView() const { return m_tableFooterView.get(); }
    void setTableFooterView(const std::shared_ptr<View> &view);
    SeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(SeparatorStyle style);

    // Cells: a factory per identifier makes cells when the pool is empty.
    void registerCellFactory(const QString &identifier, CellFactory factory);
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const QString &identifier);
    std::shared_ptr<TableViewCell> dequeueReusableCell(const QString &identifier, const IndexPath &indexPath);
    bool reusesCells() const { return m_cellPool.reuses(); }
    // Off: cells that leave the screen are dropped, and the pool is emptied.
    void setReusesCells(bool on);

    void reloadData();
    int numberOfSections() const { return m_geometry.sectionCount(); }
    int numberOfRowsInSection(int section) const { return m_geometry.rowCount(section); }

    // ---- Row changes ---------------------------------------------------------------------
    // Outside a batch each call is a batch of its own. Inside one they answer true and
    // endUpdates answers for all of them. False: the changes do not explain the source's new
    // counts; nothing moved.
    void beginUpdates();
    bool endUpdates();
    bool insertRowsAtIndexPaths(const QList<IndexPath> &indexPaths, RowAnimation animation);
    bool deleteRowsAtIndexPaths(const QList<IndexPath> &indexPaths, RowAnimation animation);
    // The rows get new cells and heights from the source; other rows keep theirs.
    bool reloadRowsAtIndexPaths(const QList<IndexPath> &indexPaths, RowAnimation animation);

    QRectF rectForSection(int section) const;
    QRectF rectForHeaderInSection(int section) const;
    QRectF rectForFooterInSection(int section) const;
    QRectF rectForRowAtIndexPath(const IndexPath &indexPath) const;
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF &point) const;
    QList<IndexPath> indexPathsForRowsInRect(const QRectF &rect) const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    QList<TableViewCell *> visibleCells() const;
    // The visible cell of a row, or null.
    TableViewCell *cellForRowAtIndexPath(const IndexPath &indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell *cell) const;
    void scrollToRowAtIndexPath(const IndexPath &indexPath, ScrollPosition position, bool animated);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool on) { m_allowsSelection = on; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool on) { m_allowsMultipleSelection = on; }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    QList<IndexPath> indexPathsForSelectedRows() const { return m_selected; }
    // Programmatic selection tells the delegate nothing, as in the touch interface.
    void selectRowAtIndexPath(
        const std::optional<IndexPath> &indexPath, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath &indexPath, bool animated);

    // ---- Editing -------------------------------------------------------------------------
    // Entering or leaving editing clears the selection. Permanent editing turns editing on and
    // ignores setEditing(false) until it is switched off again.
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated);
    bool isEditingPermanent() const { return m_editingPermanent; }
    void setEditingPermanent(bool permanent);
    // The row showing its delete button after a swipe, if any.
    std::optional<IndexPath> indexPathForSwipedRow() const;
    // Slides the swiped row back without deleting.
    void hideDeleteConfirmation(bool animated);
    Button *deleteConfirmationButton() const;

    void layoutSubviews() override;

protected:
    void contentOffsetDidChange() override;
    void boundsSizeChanged(const QSizeF &oldSize) override;

private:
    bool isMultipleSelection() const { return m_allowsMultipleSelection || m_editing; }
    void invalidateGeometry();
    void computeGeometry();
    void ensureGeometry();
    // A cell that leaves its row: pooled (bounded) when reusing, else dropped.
    void retireCell(const std::shared_ptr<TableViewCell> &cell);
    void prepareDisplayedCell(TableViewCell *cell, const IndexPath &indexPath);
    bool applyBatch();
    void animateEntry(TableViewCell *cell, RowAnimation animation);
    void animateExit(const std::shared_ptr<TableViewCell> &cell, RowAnimation animation);
    void handleTap();
    void selectByUser(const IndexPath &indexPath);
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer *recognizer, Touch *touch) override;

    Style m_style;
    TableViewStyle m_look;
    TableViewDataSource *m_dataSource = nullptr;
    std::weak_ptr<const void> m_dataSourceLifetime;
    TableViewDelegate *m_tableDelegate = nullptr;
    std::weak_ptr<const void> m_tableDelegateLifetime;
    qreal m_rowHeight = 44;
    qreal m_sectionHeaderHeight = 22;
    qreal m_sectionFooterHeight = 22;
    std::shared_ptr<View> m_tableHeaderView;
    std::shared_ptr<View> m_tableFooterView;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    TableViewGeometry m_geometry;
    bool m_loaded = false; // m_geometry is current
    bool m_measured = false; // m_geometry was computed at least once (batches compare with it)
    TableViewCellPool m_cellPool;
    QHash<IndexPath, std::shared_ptr<TableViewCell>> m_visibleCells;
    QList<IndexPath> m_selected;
    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    bool m_editing = false;
    bool m_editingPermanent = false;
    int m_updateDepth = 0;
    TableViewBatch m_batch;
    QHash<IndexPath, RowAnimation> m_pendingEntries; // new rows to animate in as their cells appear
    std::shared_ptr<TapGestureRecognizer> m_tap;
    std::unique_ptr<TableViewSwipeToDelete> m_swipe;
    std::unique_ptr<TableViewSectionViews> m_sectionViews;
};

} // namespace ui
