#pragma once
// Where everything of a table view lies, in content coordinates: per section the top, the header,
// a prefix table of row tops and the footer. Finding the rows of an area is a binary search per
// section, so a table of many thousand rows answers a point or a rectangle without a scan.
// Invariants: sections follow one another without gaps (a section's top is the previous one's
// bottom); rowTops holds one entry per row plus the end of the last row; heights are >= 0, and a
// zero-height row owns no point.
// Thread contract: main thread only (plain data, owned by its table view).
#include "platform/uikit/IndexPath.h"

#include <QList>
#include <QRectF>
#include <optional>
#include <vector>

namespace ui {

class TableViewGeometry
{
public:
    struct Section
    {
        qreal top = 0; // y of the header (or of the first row without one)
        qreal headerHeight = 0;
        std::vector<qreal> rowTops { 0 }; // y of each row, plus the end of the last one
        qreal footerHeight = 0;
        bool hasHeaderView = false; // a header view fills headerHeight (else it is a grouped gap)
        bool hasFooterView = false;

        int rowCount() const { return int(rowTops.size()) - 1; }
        qreal rowsEnd() const { return rowTops.back(); }
        qreal bottom() const { return rowTops.back() + footerHeight; }
    };

    void clear() { m_sections.clear(); }
    void append(Section section) { m_sections.push_back(std::move(section)); }
    int sectionCount() const { return int(m_sections.size()); }
    // 0 for a section that does not exist.
    int rowCount(int section) const;
    std::vector<int> rowCounts() const;
    const Section &section(int index) const { return m_sections[size_t(index)]; }

    // Rectangles `width` wide; empty for what does not exist.
    QRectF sectionRect(int section, qreal width) const;
    QRectF headerRect(int section, qreal width) const;
    QRectF footerRect(int section, qreal width) const;
    QRectF rowRect(const IndexPath &indexPath, qreal width) const;
    // Rows of non-zero height that intersect the rectangle's vertical span, in order.
    QList<IndexPath> rowsInRect(const QRectF &rect) const;
    // The row under a point (headers, footers and zero-height rows are no row).
    std::optional<IndexPath> rowAtPoint(const QPointF &point, qreal width) const;

private:
    std::vector<Section> m_sections;
};

} // namespace ui
