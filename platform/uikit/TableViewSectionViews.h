#pragma once
// The section header and footer views of a table view: made when their section comes into view
// (the delegate's view, else a label with the source's title), placed for the table's style and
// dropped when their section leaves the view. Plain style: headers stick to the top and footers
// to the bottom while their section is in view; grouped style: they scroll with their section.
// Owned by its table view, which it places the views in (above the cells, below anything else).
// Thread contract: main thread only.
#include "platform/uikit/TableViewGeometry.h"

#include <QHash>
#include <QRectF>
#include <memory>

namespace ui {

class TableView;
class View;

class TableViewSectionViews
{
public:
    explicit TableViewSectionViews(TableView &table);

    // Shows the views the visible area needs. `cellCount`: the cells at the bottom of the
    // table's subviews, which the section views go above.
    void layout(const TableViewGeometry &geometry, const QRectF &visible, int cellCount);
    // Takes every section view out of the table.
    void clear();

private:
    std::shared_ptr<View> make(int section, bool header) const;

    TableView &m_table;
    QHash<int, std::shared_ptr<View>> m_headers;
    QHash<int, std::shared_ptr<View>> m_footers;
};

} // namespace ui
