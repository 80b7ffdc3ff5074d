#pragma once
// Colours and sizes of the spinner: twelve spokes fading behind the leading one, turning once per
// period. The three kinds of the touch interface differ in size and colour only.
#include <QColor>

namespace ui {

struct ActivityIndicatorStyle
{
    qreal side = 20; // white and gray
    qreal largeSide = 37; // white large
    QColor white { Qt::white };
    QColor gray { 0x99, 0x99, 0x99 };
    qreal spokeWidthRatio = 0.09; // of the side
    qreal spokeInnerRatio = 0.25; // radii, of the side
    qreal spokeOuterRatio = 0.48;
    double period = 1.0; // seconds per turn
};

} // namespace ui
