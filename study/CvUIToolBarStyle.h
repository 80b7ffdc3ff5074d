#pragma once
// Sizes of the reader pane's tool bar: its height, the contents and layout buttons between the
// tools and the history buttons, the page label above the slider and the progress bar.
#include <QtGlobal>

struct CvUIToolBarStyle
{
    qreal height = 44;
    qreal margin = 12;
    // The layout button is at least this wide, and wider when its title needs it (with
    // titlePadding on either side), so no translation of the title is cut short.
    qreal buttonWidth = 44;
    qreal titlePadding = 8;
    // The contents button keeps one width, whatever its title.
    qreal contentsButtonWidth = 150;
    qreal labelHeight = 20;
    // The page label's distance from a control beside or below it in the row above the bar.
    qreal labelGap = 6;
    // The held controls' height (the bar is a little higher).
    qreal controlHeight = 40;
    qreal barHeight = 4;
};
