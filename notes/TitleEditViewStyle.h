#pragma once
// Colours and sizes of the text box in which a note's title or excerpt is retyped.
#include <QColor>

struct TitleEditViewStyle
{
    qreal cornerRadius = 10;
    qreal borderWidth = 1;
    QColor border = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
    QColor boxBackground = Qt::white;
    // The overlay is clear: the card's page under it (a native web view, which no drawing can
    // dim) stays in sight while the box is open.
    QColor overlay = Qt::transparent;
    // A title is set bold, larger on a full-size card; an excerpt as the page sets it.
    qreal titleFontSize = 22;
    qreal miniTitleFontSize = 20;
    const char *excerptFontName = "Georgia";
    qreal excerptFontSize = 20;
    // The words start in from the box's sides as the card's own title and excerpt do.
    qreal textInset = 10;
};
