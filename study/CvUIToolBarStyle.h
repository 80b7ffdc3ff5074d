#pragma once
// Sizes of the reader pane's tool bar: the contents button at its left, the page slider with its
// progress bar, the page label and the layout button at its right.
#include <QtGlobal>

struct CvUIToolBarStyle
{
    qreal height = 44;
    qreal margin = 12;
    // The layout button is at least this wide, and wider when its title needs it (with
    // titlePadding on either side), so no translation of the title is cut short.
    qreal buttonWidth = 44;
    qreal titlePadding = 8;
    // The contents button keeps one width, whatever its title, so the slider starts at one place.
    qreal contentsButtonWidth = 150;
    qreal labelWidth = 90;
    qreal barHeight = 4;
};
