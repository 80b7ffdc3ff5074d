#pragma once
// Colours of a label's text. The text and highlighted colours are also set one by one through the
// label's setters; a disabled label draws all its text in the disabled colour.
#include <QColor>

namespace ui {

struct LabelStyle
{
    QColor text { Qt::black };
    QColor highlightedText; // invalid: a highlighted label keeps its text colours
    QColor disabledText { 0x99, 0x99, 0x99 };
};

} // namespace ui
