#pragma once
// Colours and sizes of a tab bar. The selected item takes the bar's tint colour.
#include <QColor>

namespace ui {

struct TabBarStyle
{
    QColor background { 0xf7, 0xf7, 0xf7 };
    QColor separator { 0xb2, 0xb2, 0xb2 }; // a hairline along the top
    QColor unselected { 0x92, 0x92, 0x92 };
    qreal imageSide = 30;
    qreal titleFontSize = 10;
    qreal titleBottomMargin = 2;
    double itemsFadeDuration = 0.25; // new items fade in when set animated
};

} // namespace ui
