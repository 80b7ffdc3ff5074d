/*
 * Answers where sections, headers, rows and footers lie, and which rows an area or a point meets.
 * The rectangle methods read the stored tops directly, while rowAtPoint() goes through
 * rowsInRect(), which searches first for a section and then for a row inside it. Both searches
 * need tops that never decrease, so sections have to be appended from the top down.
 */
#include "platform/uikit/TableViewGeometry.h"

#include <algorithm>

namespace ui {

int TableViewGeometry::rowCount(int section) const
{
    if (section < 0 || section >= sectionCount())
        return 0;
    return m_sections[size_t(section)].rowCount();
}

std::vector<int> TableViewGeometry::rowCounts() const
{
    std::vector<int> out;
    out.reserve(m_sections.size());
    for (const Section &s : m_sections)
        out.push_back(s.rowCount());
    return out;
}

QRectF TableViewGeometry::sectionRect(int section, qreal width) const
{
    if (section < 0 || section >= sectionCount())
        return {};
    const Section &s = m_sections[size_t(section)];
    return QRectF(0, s.top, width, s.bottom() - s.top);
}

QRectF TableViewGeometry::headerRect(int section, qreal width) const
{
    if (section < 0 || section >= sectionCount())
        return {};
    const Section &s = m_sections[size_t(section)];
    return QRectF(0, s.top, width, s.headerHeight);
}

QRectF TableViewGeometry::footerRect(int section, qreal width) const
{
    if (section < 0 || section >= sectionCount())
        return {};
    const Section &s = m_sections[size_t(section)];
    return QRectF(0, s.rowsEnd(), width, s.footerHeight);
}

QRectF TableViewGeometry::rowRect(const IndexPath &p, qreal width) const
{
    // rowCount() is 0 for a bad section, so this one test covers both indexes. It also keeps row +
    // 1 below in range, as rowTops has one entry more than there are rows.
    if (p.row < 0 || p.row >= rowCount(p.section))
        return {};
    const Section &s = m_sections[size_t(p.section)];
    const qreal top = s.rowTops[size_t(p.row)];
    return QRectF(0, top, width, s.rowTops[size_t(p.row) + 1] - top);
}

QList<IndexPath> TableViewGeometry::rowsInRect(const QRectF &rect) const
{
    QList<IndexPath> out;
    // Sections are in order and without gaps: start at the first one whose bottom is below the top.
    auto firstSection = std::upper_bound(m_sections.begin(), m_sections.end(), rect.top(),
        [](qreal y, const Section &s) { return y < s.bottom(); });
    for (auto sit = firstSection; sit != m_sections.end() && sit->top < rect.bottom(); ++sit) {
        const Section &s = *sit;
        const int si = int(sit - m_sections.begin());
        // The area may meet only this section's header or footer, which gives no rows.
        if (s.rowCount() < 1 || s.rowsEnd() <= rect.top() || s.rowTops.front() >= rect.bottom())
            continue;
        // First row whose bottom lies below rect.top(), up to the first row starting at rect.bottom().
        auto first = std::upper_bound(s.rowTops.begin() + 1, s.rowTops.end(), rect.top());
        // `it` points at a row's end and `it - 1` at its top. With rowTops {0, 44, 88} and a rect
        // top of 44, the search finds 88, so row 1 comes first and row 0, which ends at 44, is
        // left out.
        for (auto it = first; it != s.rowTops.end(); ++it) {
            if (*(it - 1) >= rect.bottom())
                break;
            if (*it > *(it - 1))
                out.append({ si, int(it - s.rowTops.begin()) - 1 });
        }
    }
    return out;
}

std::optional<IndexPath> TableViewGeometry::rowAtPoint(const QPointF &point, qreal width) const
{
    if (point.x() < 0 || point.x() >= width)
        return std::nullopt;
    // A thin probe can cross a row border, so the first hit counts: with a border at 44, y =
    // 43.9995 meets both rows and the upper one is answered.
    const QList<IndexPath> hits = rowsInRect(QRectF(point.x(), point.y(), 1, 0.001));
    if (hits.isEmpty())
        return std::nullopt;
    return hits.front();
}

} // namespace ui
