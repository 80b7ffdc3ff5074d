#pragma once
// Where a popover goes: a pure computation from the anchor rectangle, the content size, the
// permitted arrow directions and the window size, so it is testable without any view.
//
// Directions name where the arrow points: Up means the arrow sits on the popover's top edge and
// points up at the anchor, so the popover lies below it. They are tried in the order Up, Down,
// Left, Right; the first permitted one with room for the whole content wins. When none has room,
// the permitted direction with the most room wins and the content is shrunk to fit. Across the
// arrow, the popover is centred on the anchor and pushed inside the window margins; the arrow
// then slides to keep pointing at the anchor, but never into the rounded corners.
#include <QRectF>
#include <QSizeF>

namespace ui {

enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1u << 0,
    PopoverArrowDirectionDown = 1u << 1,
    PopoverArrowDirectionLeft = 1u << 2,
    PopoverArrowDirectionRight = 1u << 3,
    PopoverArrowDirectionAny = 0xF,
    PopoverArrowDirectionUnknown = 0, // no arrow: centred as a dialog
};
using PopoverArrowDirections = unsigned;

struct PopoverPlacement
{
    static constexpr qreal kArrowLength = 13;
    static constexpr qreal kArrowBase = 26;
    static constexpr qreal kCornerRadius = 8;
    static constexpr qreal kMargin = 10;

    QRectF frame; // the whole popover, arrow included, in window coordinates
    QRectF contentFrame; // the content inside it, in window coordinates
    PopoverArrowDirection arrowDirection = PopoverArrowDirectionUnknown;
    QPointF arrowTip; // in window coordinates; meaningless without an arrow

    bool operator==(const PopoverPlacement &) const = default;

    static PopoverPlacement fromRect(const QRectF &anchor, const QSizeF &contentSize,
        PopoverArrowDirections permitted, const QSizeF &windowSize);
    // Centred in the window, no arrow, shrunk to the window less its margins.
    static PopoverPlacement centered(const QSizeF &contentSize, const QSizeF &windowSize);
};

} // namespace ui
