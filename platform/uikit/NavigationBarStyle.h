#pragma once
// Colours and sizes of the navigation bar. Its items take the bar's tint colour (the view's
// tintColor) unless they name their own; the title has its own colour.
#include <QColor>

namespace ui {

struct NavigationBarStyle
{
    qreal height = 44;
    QColor background { 0xf7, 0xf7, 0xf7 }; // the bar tint
    QColor separator { 0, 0, 0, 0x4c }; // the hairline along the bottom edge
    QColor title { Qt::black };
    qreal titleFontSize = 17;
    qreal itemFontSize = 17;
    qreal sideMargin = 8;
    qreal itemSpacing = 8;
};

} // namespace ui
