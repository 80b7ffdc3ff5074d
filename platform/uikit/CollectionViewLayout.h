#pragma once
// The frames of a vertical flow layout: sections one below the other, each inset by its section
// insets; items fill rows from the left, a row taking every item that still fits with at least
// the minimum spacing between them. A full row spreads its spare width evenly between its items
// (the first at the left inset, the last at the right one). The last row of a section, and a row
// holding a single item, start at the left inset and use the spacing of the section's full rows
// (the minimum spacing when there are none). Items of different heights are centred in their row;
// rows are apart by the line spacing. Every frame is computed at once (O(items)); lookups by
// rectangle and point search the rows.
// Thread contract: none (a value).
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/IndexPath.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace ui {

struct CollectionViewSectionMetrics
{
    EdgeInsets inset;
    qreal lineSpacing = 10;
    qreal itemSpacing = 10;
};

class CollectionViewLayout
{
public:
    void clear();
    // Lays out the next section below the previous ones within `width`.
    void appendSection(
        const CollectionViewSectionMetrics &metrics, const std::vector<QSizeF> &itemSizes, qreal width);

    int sectionCount() const { return int(m_frames.size()); }
    int itemCount(int section) const;
    // The bottom of the last section's inset.
    qreal contentHeight() const { return m_height; }
    // A null rectangle for an item that does not exist.
    QRectF itemFrame(const IndexPath &indexPath) const;
    // In section and item order.
    QList<IndexPath> itemsInRect(const QRectF &rect) const;
    // None in the gaps between items.
    std::optional<IndexPath> itemAtPoint(const QPointF &point) const;

private:
    struct Row
    {
        qreal top, bottom;
        int section, first, count;
    };
    std::vector<Row> m_rows; // by top, never overlapping
    std::vector<std::vector<QRectF>> m_frames;
    qreal m_height = 0;
};

} // namespace ui
