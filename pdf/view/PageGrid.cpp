/*
 * Lays pages out in two passes over the same list. The first walks down the rows, fixing each
 * shown page's y and collecting the widest page of each column; the second sets x, which needs
 * those final widths. Centring in the viewport and right-to-left mirroring are applied on top of
 * the plain positions.
 */
#include "pdf/view/PageGrid.h"

#include <algorithm>

PageGrid::Result PageGrid::Arrange(const Options &o, std::vector<Page> &pages)
{
    const PageSpacing &s = o.spacing;
    const int count = int(pages.size());
    const bool firstAlone = o.firstPageAlone && o.columns == 2;
    int columnWidth[2] = { 0, 0 };
    std::vector<int> columnOf(pages.size(), 0);

    // Vertical pass: rows in page order over the shown pages.
    int y = s.top;
    int rowHeight = 0;
    int column = 0;
    for (int i = 0; i < count; ++i) {
        Page &page = pages[size_t(i)];
        // A hidden page takes no slot in a row, and its rectangle is left as it came in.
        if (!page.shown)
            continue;
        if (i == 0 && firstAlone)
            column = 1;
        columnOf[size_t(i)] = column;
        columnWidth[column] = std::max(columnWidth[column], page.width);
        rowHeight = std::max(rowHeight, page.height);
        page.canvasRect = { 0, y, page.width, page.height };
        if (++column == o.columns) {
            y += rowHeight + s.rowGap;
            rowHeight = 0;
            column = 0;
        }
    }
    if (column != 0)
        y += rowHeight + s.rowGap;
    // The last row added a gap that nothing follows. Two pages 200 high in one column with
    // standard spacing: y runs 5, 233, 461, and the height is 461 + 7 - 28 = 440.
    const int canvasHeight = y + s.bottom - s.rowGap;

    // A lone page lends its width to the empty column, so it keeps its side of a full spread.
    if (o.columns == 2 && count == 1) {
        const int used = firstAlone ? 1 : 0;
        columnWidth[0] = columnWidth[1] = columnWidth[used];
    }
    Result result;
    result.totalWidth = s.left + columnWidth[0] + s.right;
    if (o.columns == 2)
        result.totalWidth += s.columnGap + columnWidth[1];

    int offset = 0;
    if (result.totalWidth < o.viewport.width) {
        result.centredHorizontally = true;
        offset = (o.viewport.width - result.totalWidth) / 2;
        // The width grows to the viewport's so that the mirroring below reflects across the whole
        // viewport.
        result.totalWidth = o.viewport.width;
    }

    // Horizontal pass: every row starts at the left margin plus the centring offset.
    const int columnStart[2] = { s.left + offset, s.left + offset + columnWidth[0] + s.columnGap };
    for (int i = 0; i < count; ++i) {
        Page &page = pages[size_t(i)];
        if (!page.shown)
            continue;
        const int c = columnOf[size_t(i)];
        int x = columnStart[c] + (columnWidth[c] - page.width) / 2;
        if (o.centreFirstPage && i == 0)
            x = (columnWidth[0] - page.width + s.columnGap + columnWidth[1]) / 2 + s.left + offset;
        // With two columns of 100 and standard spacing the total is 240: x 5 becomes 135 and x 133
        // becomes 7.
        if (o.columns == 2 && o.rightToLeft)
            x = result.totalWidth - page.width - x;
        page.canvasRect.x = x;
    }

    // Content lower than the viewport moves down to its middle.
    if (canvasHeight < o.viewport.height) {
        const int down = s.top + (o.viewport.height - canvasHeight) / 2;
        for (Page &page : pages) {
            if (page.shown)
                page.canvasRect.y += down;
        }
    }
    result.canvasSize
        = { std::max(o.viewport.width, result.totalWidth), std::max(o.viewport.height, canvasHeight) };
    return result;
}
