#pragma once
// Colours and sizes of a button that its per-state settings leave open. A system button's
// enabled title takes the button's tint colour.
#include <QColor>

namespace ui {

struct ButtonStyle
{
    qreal titleFontSize = 15;
    QColor disabledTitle { 0x99, 0x99, 0x99 };
    QColor customTitle { Qt::white }; // a custom button's enabled title
    qreal highlightedAlpha = 0.2; // system buttons dim to this while pressed
};

} // namespace ui
