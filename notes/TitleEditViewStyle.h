#pragma once
// Colours and sizes of the text box in which a note's title or excerpt is retyped.
#include <QColor>

struct TitleEditViewStyle
{
    qreal cornerRadius = 6;
    qreal borderWidth = 1;
    QColor border { 170, 170, 170 };
};
