#pragma once
// Colours and sizes of a progress bar drawn without images. The filled part takes the tint colour
// unless the style names one.
#include <QColor>

namespace ui {

struct ProgressViewStyle
{
    qreal height = 2; // what sizeThatFits answers
    QColor progress; // invalid: the tint colour
    QColor track { 0xb6, 0xb6, 0xb6 };
    qreal cornerRadius = 1;
    double animationDuration = 0.25; // seconds an animated change takes
};

} // namespace ui
