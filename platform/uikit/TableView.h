#pragma once
// A vertical list of sections of rows in a scroll view. Only rows that intersect the visible area
// have cells; cells leaving it go to a reuse pool by identifier and come back through
// dequeueReusableCell. Section headers stick to the top while their section is in view.
// Row geometry is computed at reloadData (and when the width changes): a prefix table of row tops
// per section, so finding the rows of an area is a binary search.
// Selection: a tap on a row (not on a control inside it) selects it through the delegate.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/ScrollView.h"

#include <QHash>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;
class TapGestureRecognizer;

class TableView : public ScrollView, private GestureRecognizerDelegate
{
public:
    enum class ScrollPosition { None, Top, Middle, Bottom };
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

    explicit TableView(const QRectF &frame = {});
    ~TableView() override;

    TableViewDataSource *dataSource() const { return m_dataSource; }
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
    View *tableHeaderView() const { return m_tableHeaderView.get(); }
    void setTableHeaderView(const std::shared_ptr<View> &view);

    // Cells: a factory per identifier makes cells when the pool is empty.
    void registerCellFactory(const QString &identifier, CellFactory factory);
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const QString &identifier);
    std::shared_ptr<TableViewCell> dequeueReusableCell(const QString &identifier, const IndexPath &indexPath);

    void reloadData();
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;

    QRectF rectForSection(int section) const;
    QRectF rectForHeaderInSection(int section) const;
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

    void layoutSubviews() override;

protected:
    void contentOffsetDidChange() override { setNeedsLayout(); }
    void boundsSizeChanged(const QSizeF &oldSize) override;

private:
    struct Section
    {
        qreal top = 0; // y of the header (or of the first row without one)
        qreal headerHeight = 0;
        std::vector<qreal> rowTops; // y of each row, plus the section's end as the last entry
    };
    void computeGeometry();
    std::shared_ptr<View> makeHeader(int section);
    void handleTap();
    void selectByUser(const IndexPath &indexPath);
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer *recognizer, Touch *touch) override;

    TableViewDataSource *m_dataSource = nullptr;
    TableViewDelegate *m_tableDelegate = nullptr;
    std::weak_ptr<const void> m_tableDelegateLifetime;
    qreal m_rowHeight = 44;
    qreal m_sectionHeaderHeight = 22;
    std::shared_ptr<View> m_tableHeaderView;
    std::vector<Section> m_sections;
    QHash<QString, CellFactory> m_factories;
    QHash<QString, QList<std::shared_ptr<TableViewCell>>> m_reusePool;
    QHash<IndexPath, std::shared_ptr<TableViewCell>> m_visibleCells;
    QHash<int, std::shared_ptr<View>> m_visibleHeaders;
    QList<IndexPath> m_selected;
    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    bool m_loaded = false;
    std::shared_ptr<TapGestureRecognizer> m_tap;
};

} // namespace ui
