#pragma once
// Colours and sizes of a table view cell. The check mark takes the cell's tint colour, so it
// follows the palette tint through the view tree rather than this style.
#include <QColor>

namespace ui {

struct TableViewCellStyle
{
    QColor background { Qt::white };
    QColor selectedBackground { 0xd9, 0xd9, 0xd9 };
    QColor detailText { 0x80, 0x80, 0x80 };
    qreal detailFontSize = 12;
    QColor disclosure { 0xc7, 0xc7, 0xcc };
    qreal accessoryLineWidth = 2;
    // Editing: a check circle at the left, empty (ring colour) or filled with the tint colour.
    QColor editingRing { 0xc7, 0xc7, 0xcc };
    QColor editingCheck { Qt::white };
    qreal editingControlWidth = 38;
    qreal editingCircleDiameter = 22;
};

} // namespace ui
