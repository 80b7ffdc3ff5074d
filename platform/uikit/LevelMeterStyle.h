#pragma once
// Colours, zones and timing of the level meter. The bar is coloured by zone: up to `midFrom` the
// low colour, up to `highFrom` the middle colour, above it the high colour.
#include <QColor>

namespace ui {

struct LevelMeterStyle
{
    QColor low { 0x4c, 0xd9, 0x64 };
    QColor mid { 0xff, 0xcc, 0x00 };
    QColor high { 0xff, 0x3b, 0x30 };
    qreal midFrom = 0.6;
    qreal highFrom = 0.85;
    QColor unlit { 0, 0, 0, 0x20 }; // the part of the bar above the level
    qreal peakWidth = 2; // points along the bar
    qreal inset = 3; // between the view's edge and the bar
    double pollInterval = 1.0 / 30; // seconds between readings of the source
    double peakHold = 0.5; // seconds a new peak stays before it falls
    double peakFallRate = 0.8; // level units per second while falling
};

} // namespace ui
