/*
 * Builds the rows and frames of a flow layout and answers lookups on them. appendSection starts at
 * m_height and moves it down to the section's end, so the order of calls is the order of sections,
 * and a rebuild has to begin with clear. Frames are stored by section and item for direct access;
 * rows are stored from top to bottom, which the binary searches in itemsInRect and itemAtPoint
 * rely on.
 */
#include "platform/uikit/CollectionViewLayout.h"

#include <algorithm>

namespace ui {

void CollectionViewLayout::clear()
{
    m_rows.clear();
    m_frames.clear();
    m_height = 0;
}

void CollectionViewLayout::appendSection(
    const CollectionViewSectionMetrics &m, const std::vector<QSizeF> &sizes, qreal width)
{
    const int section = int(m_frames.size());
    std::vector<QRectF> &frames = m_frames.emplace_back(sizes.size());
    const qreal left = m.inset.left;
    const qreal available = std::max<qreal>(0, width - m.inset.left - m.inset.right);
    qreal y = m_height + m.inset.top;
    qreal fullRowSpacing = -1; // none yet
    const int n = int(sizes.size());
    bool firstRow = true;
    for (int first = 0; first < n;) {
        // What fits: at least one item, then each next one with the minimum spacing before it.
        int end = first + 1;
        qreal used = sizes[size_t(first)].width();
        // With 320 available, items 50 wide and spacing 10, the used width grows 50, 110, 170,
        // 230, 290; a sixth item would need 350, so the row takes five. An item wider than the row
        // still gets a row of its own, so the outer loop always advances.
        while (end < n && used + m.itemSpacing + sizes[size_t(end)].width() <= available) {
            used += m.itemSpacing + sizes[size_t(end)].width();
            ++end;
        }
        const int count = end - first;
        const bool last = end == n;
        qreal spacing = m.itemSpacing;
        // The five items above leave 320 - 250 = 70 to share over four gaps, 17.5 each. Requiring
        // more than one item also avoids dividing by zero.
        if (!last && count > 1) {
            qreal widths = 0;
            for (int i = first; i < end; ++i)
                widths += sizes[size_t(i)].width();
            spacing = (available - widths) / (count - 1);
            // Only the section's first full row sets this, so later rows with other item widths do
            // not change it.
            if (fullRowSpacing < 0)
                fullRowSpacing = spacing;
        } else if (fullRowSpacing >= 0) {
            spacing = fullRowSpacing;
        }
        qreal height = 0;
        for (int i = first; i < end; ++i)
            height = std::max(height, sizes[size_t(i)].height());
        if (!firstRow)
            y += m.lineSpacing;
        firstRow = false;
        qreal x = left;
        for (int i = first; i < end; ++i) {
            const QSizeF s = sizes[size_t(i)];
            // In a row 60 high, an item 40 high sits 10 below the row's top.
            frames[size_t(i)] = QRectF(x, y + (height - s.height()) / 2, s.width(), s.height());
            x += s.width() + spacing;
        }
        m_rows.push_back({ y, y + height, section, first, count });
        y += height;
        first = end;
    }
    // A section without items still takes up its top and bottom insets.
    m_height = y + m.inset.bottom;
}

int CollectionViewLayout::itemCount(int section) const
{
    return section >= 0 && section < sectionCount() ? int(m_frames[size_t(section)].size()) : 0;
}

QRectF CollectionViewLayout::itemFrame(const IndexPath &p) const
{
    if (p.section < 0 || p.section >= sectionCount() || p.row < 0 || p.row >= itemCount(p.section))
        return {};
    return m_frames[size_t(p.section)][size_t(p.row)];
}

QList<IndexPath> CollectionViewLayout::itemsInRect(const QRectF &rect) const
{
    QList<IndexPath> out;
    // The first row whose bottom lies below the rectangle's top.
    auto it = std::upper_bound(
        m_rows.begin(), m_rows.end(), rect.top(), [](qreal top, const Row &row) { return top < row.bottom; });
    for (; it != m_rows.end() && it->top < rect.bottom(); ++it) {
        for (int i = it->first; i < it->first + it->count; ++i) {
            if (m_frames[size_t(it->section)][size_t(i)].intersects(rect))
                out.append(IndexPath::forRow(i, it->section));
        }
    }
    return out;
}

std::optional<IndexPath> CollectionViewLayout::itemAtPoint(const QPointF &point) const
{
    auto it = std::upper_bound(
        m_rows.begin(), m_rows.end(), point.y(), [](qreal y, const Row &row) { return y < row.bottom; });
    // The search finds the first row ending below the point; if that row also starts below it, the
    // point lies between rows.
    if (it == m_rows.end() || point.y() < it->top)
        return std::nullopt;
    for (int i = it->first; i < it->first + it->count; ++i) {
        if (m_frames[size_t(it->section)][size_t(i)].contains(point))
            return IndexPath::forRow(i, it->section);
    }
    return std::nullopt;
}

} // namespace ui
