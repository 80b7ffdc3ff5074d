#pragma once
// Colours and sizes of the edit menu's bar: a dark rounded strip of titles or images, side by
// side, with thin separators.
#include <QColor>

namespace ui {

struct EditMenuStyle
{
    QColor background { 0x1c, 0x1c, 0x1e, 0xf2 };
    QColor text { Qt::white };
    QColor separator { 0xff, 0xff, 0xff, 0x40 };
    QColor highlight { 0xff, 0xff, 0xff, 0x33 };
    qreal fontSize = 14;
    qreal height = 36;
    qreal itemPadding = 12; // each side of a title or image
    qreal cornerRadius = 8;
    qreal gap = 6; // between the bar and its target
    qreal windowMargin = 4; // the bar stays this far inside the window
    qreal shadowOpacity = 0.25;
    qreal shadowRadius = 6;
};

} // namespace ui
