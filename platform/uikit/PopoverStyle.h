#pragma once
// Colours of a popover's bubble and its shadow. The bubble's corner radius and arrow size belong
// to PopoverPlacement, which needs them to place the bubble.
#include <QColor>
#include <QSizeF>

namespace ui {

struct PopoverStyle
{
    QColor bubble { Qt::white };
    QColor shadow { Qt::black };
    qreal shadowOpacity = 0.25;
    qreal shadowRadius = 10;
    QSizeF shadowOffset { 0, 3 };
};

} // namespace ui
