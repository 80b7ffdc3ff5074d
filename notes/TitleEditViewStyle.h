#pragma once
// Colours and sizes of the text box in which a note's title or excerpt is retyped.
#include <QColor>

struct TitleEditViewStyle
{
    qreal cornerRadius = 10;
    qreal borderWidth = 1;
    QColor border = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
    QColor boxBackground = Qt::white;
    // The overlay dims what lies under it a little.
    QColor overlay = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.2f);
    // A title is set bold, larger on a full-size card; an excerpt as the page sets it.
    qreal titleFontSize = 22;
    qreal miniTitleFontSize = 20;
    const char *excerptFontName = "Georgia";
    qreal excerptFontSize = 20;
};
