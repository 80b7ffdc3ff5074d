#pragma once
// Colours and sizes of a toolbar. Items take the toolbar's tint colour unless they name their own.
#include <QColor>

namespace ui {

struct ToolbarStyle
{
    qreal height = 44; // what sizeThatFits answers
    QColor background { 0xf7, 0xf7, 0xf7 }; // the bar tint
    QColor separator { 0, 0, 0, 0x4c }; // the hairline along the top edge
    qreal sideMargin = 12; // before the first item and after the last
    qreal itemSpacing = 8; // between two neighbouring items that are not spaces
    qreal itemFontSize = 17;
};

} // namespace ui
