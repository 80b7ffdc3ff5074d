#pragma once
// Colours and sizes of an alert. The default's ordinary action colour is the palette tint; the
// style is read when the alert is shown, so an alert already on screen keeps its look.
#include "platform/uikit/Palette.h"

#include <QColor>

namespace ui {

struct AlertStyle
{
    QColor dimming { 0, 0, 0, 0x66 }; // the cover behind the box
    QColor background { 0xf8, 0xf8, 0xf8 };
    QColor separator { 0xdb, 0xdb, 0xdf }; // shows through the gaps between buttons
    QColor action { 0x00, 0x7a, 0xff };
    QColor destructiveAction { 0xff, 0x3b, 0x30 };
    qreal padding = 16;
    qreal cornerRadius = 13;
    qreal titleFontSize = 17;
    qreal messageFontSize = 13;
    qreal actionFontSize = 17;
    qreal actionMargin = 8; // the least room left and right of an action's title
    // Text fields: stacked under the message, each framed by a hairline.
    QColor fieldBackground { 0xff, 0xff, 0xff };
    QColor fieldBorder { 0xc7, 0xc7, 0xcc };
    qreal fieldHeight = 26;
    qreal fieldSpacing = 8; // between fields, and between the last one and the buttons' area
    qreal fieldTextInset = 5; // left and right of the text inside a field
    qreal fieldFontSize = 13;

    static AlertStyle fromPalette(const Palette &palette)
    {
        AlertStyle s;
        s.action = palette.tint;
        return s;
    }
};

} // namespace ui
