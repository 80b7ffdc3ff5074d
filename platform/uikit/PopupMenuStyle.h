#pragma once
// Colours and sizes of a popup menu. The default follows the current palette (the highlight is
// the tint) and is read again on every paint, so a theme change reaches an open menu; a menu given
// its own style keeps it.
#include "platform/uikit/Palette.h"

#include <QColor>
#include <QSizeF>

namespace ui {

struct PopupMenuStyle
{
    QColor background { 0xfb, 0xfb, 0xfb };
    QColor border { 0, 0, 0, 0x33 };
    qreal borderWidth = 0.5;
    qreal cornerRadius = 6;
    QColor shadow { Qt::black };
    qreal shadowOpacity = 0.2;
    qreal shadowRadius = 8;
    QSizeF shadowOffset { 0, 2 };
    QColor text { Qt::black };
    QColor disabledText { 0xa0, 0xa0, 0xa0 };
    QColor separator { 0xdd, 0xdd, 0xdd };
    QColor highlight { 0x00, 0x7a, 0xff };
    QColor highlightedText { Qt::white };
    qreal textInset = 28; // room for the check mark
    qreal rightInset = 16;
    qreal checkInset = 8;
    qreal highlightInset = 4; // the highlight stops short of the menu's sides
    qreal imageSpacing = 6; // between an item's image and its title
    qreal imagePadding = 4; // above and below an image taller than a row
    double fadeDuration = 0.2; // an animated dismissal, seconds on the animation clock

    static PopupMenuStyle fromPalette(const Palette &palette)
    {
        PopupMenuStyle s;
        s.highlight = palette.tint;
        return s;
    }
};

} // namespace ui
