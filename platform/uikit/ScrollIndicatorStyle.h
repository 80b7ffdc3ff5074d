#pragma once
// Colours, sizes and timing of a scroll view's indicators.
#include <QColor>

namespace ui {

struct ScrollIndicatorStyle
{
    QColor knob { 0, 0, 0, 0x5a };
    qreal thickness = 3;
    qreal inset = 2; // from the bounds edges
    qreal minimumLength = 36;
    double fadeDelay = 0.5; // seconds after the last scroll before fading starts
    double fadeDuration = 0.2;
};

} // namespace ui
