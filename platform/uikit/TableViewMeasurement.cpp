/*
 * Builds the geometry in one pass from the top down, with y as the running position. Each section
 * adds its header, its rows and its footer to y in that order, so every part starts where the one
 * before it ended. Negative counts and heights from the source or delegate are taken as 0, which
 * keeps the tops from decreasing.
 */
#include "platform/uikit/TableViewMeasurement.h"

#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"

namespace ui {

TableViewGeometry TableViewMeasurement::measure(TableView &table, qreal top, qreal *end)
{
    TableViewGeometry geometry;
    TableViewDataSource *source = table.dataSource();
    TableViewDelegate *d = table.tableDelegate();
    const bool grouped = table.style() == TableView::Style::Grouped;
    const TableViewStyle &look = table.tableStyle();
    qreal y = top;
    const int count = qMax(0, source->numberOfSectionsInTableView(&table));
    for (int s = 0; s < count; ++s) {
        TableViewGeometry::Section sec;
        sec.top = y;
        const std::optional<qreal> hh = d ? d->heightForHeaderInSection(&table, s) : std::nullopt;
        // The delegate's view is only tested for existence here and not kept;
        // TableViewSectionViews asks for it again when it is to be shown.
        const bool hasHeader = (d && d->viewForHeaderInSection(&table, s))
            || !source->titleForHeaderInSection(&table, s).isEmpty();
        // A height alone also counts as a header, even without a view or title.
        sec.hasHeaderView = hasHeader || hh.has_value();
        // The delegate's height wins, even when it is 0. A grouped section without a header gets
        // the gap: with y = 0, a gap of 18 and two 44-point rows, rowTops becomes 18, 62, 106.
        sec.headerHeight = hh
            ? qMax<qreal>(0, *hh)
            : (hasHeader ? table.sectionHeaderHeight() : (grouped ? look.groupedSectionGap : 0));
        y += sec.headerHeight;
        const int rows = qMax(0, source->numberOfRowsInSection(&table, s));
        // A new Section starts with one entry in rowTops; left in, it would count as an extra row.
        sec.rowTops.clear();
        sec.rowTops.reserve(size_t(rows) + 1);
        for (int r = 0; r < rows; ++r) {
            sec.rowTops.push_back(y);
            const std::optional<qreal> rh = d ? d->heightForRowAtIndexPath(&table, { s, r }) : std::nullopt;
            y += rh ? qMax<qreal>(0, *rh) : table.rowHeight();
        }
        sec.rowTops.push_back(y);
        const std::optional<qreal> fh = d ? d->heightForFooterInSection(&table, s) : std::nullopt;
        const bool hasFooter = (d && d->viewForFooterInSection(&table, s))
            || !source->titleForFooterInSection(&table, s).isEmpty();
        sec.hasFooterView = hasFooter || fh.has_value();
        sec.footerHeight = fh ? qMax<qreal>(0, *fh) : (hasFooter ? table.sectionFooterHeight() : 0);
        y += sec.footerHeight;
        geometry.append(std::move(sec));
    }
    if (end)
        *end = y;
    return geometry;
}

} // namespace ui
