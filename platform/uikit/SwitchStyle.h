#pragma once
// Colours and sizes of the flat on/off switch: a rounded track with a round knob and an optional
// short text on the side the knob leaves free. The "on" track takes the tint colour unless the
// style names one.
#include <QColor>
#include <QSizeF>

namespace ui {

struct SwitchStyle
{
    QSizeF size { 80, 30 };
    QColor onTrack; // invalid: the tint colour
    QColor offTrack { 0xe0, 0xe0, 0xe0 };
    QColor knob { Qt::white };
    QColor onText { Qt::white };
    QColor offText { 0x70, 0x70, 0x70 };
    qreal knobInset = 2; // between knob and track edge
    qreal textFontSize = 12;
    qreal disabledAlpha = 0.5;
    double toggleDuration = 0.2; // seconds the knob takes to cross when animated
};

} // namespace ui
