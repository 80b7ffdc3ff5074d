#pragma once
// Colours and sizes of a badge: the inset (fill) colour, an optional frame (border) around it,
// an optional shine over its upper half, and one scale applied to text, paddings and frame.
#include <QColor>

namespace ui {

struct BadgeViewStyle
{
    QColor inset { 0xff, 0x3b, 0x30 };
    QColor text { Qt::white };
    bool framed = false;
    QColor frame { Qt::white };
    qreal frameWidth = 2; // before scaling
    bool shining = false;
    QColor shine { 255, 255, 255, 0x70 }; // at the top, fading out by the middle
    qreal scale = 1;
    qreal fontSize = 12; // before scaling
};

} // namespace ui
