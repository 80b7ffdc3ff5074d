#pragma once
// Colours and sizes of a slider drawn without images. The minimum track (left of the thumb) takes
// the slider's tint colour unless the style names one.
#include <QColor>

namespace ui {

struct SliderStyle
{
    qreal height = 31; // what sizeThatFits answers
    qreal trackHeight = 2;
    QColor minimumTrack; // invalid: the tint colour
    QColor maximumTrack { 0xb6, 0xb6, 0xb6 };
    qreal thumbDiameter = 28;
    QColor thumb { Qt::white };
    QColor thumbOutline { 0, 0, 0, 0x40 };
    // Touches this far around the thumb still grab it, also outside the slider's bounds: a thumb
    // is smaller than a fingertip.
    qreal thumbHitOutset = 12;
    qreal disabledAlpha = 0.5;
};

} // namespace ui
