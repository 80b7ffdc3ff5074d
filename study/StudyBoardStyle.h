#pragma once
// Sizes, shares and durations of the study workspace's own chrome: its bar with the mode buttons
// and the notebook search field, the mode underline, the seam grip between the panes and the
// pane changes. Colours come from the theme.
#include <QPointF>
#include <QSizeF>

struct StudyBoardStyle
{
    qreal barHeight = 40;
    QSizeF buttonSize { 44, 40 };
    // The export button's x; the cloud button's distance from the right edge.
    qreal exportX = 50;
    qreal cloudFromRight = 94;
    // The mode group: four buttons on a wide board, three on a narrow one, this far apart.
    qreal wideGroupWidth = 206;
    qreal narrowGroupWidth = 152;
    qreal groupStep = 54;
    // The notebook search field: on a wide board it starts this far right of the export button
    // and takes this share of the room up to the mode group, at most maxSearchWidth; on a narrow
    // board it fills the bar less narrowSearchInset on each side. It shows its placeholder only
    // when wider than placeholderMinWidth.
    qreal searchGap = 50;
    // The field's least distance from the back button, whose word may reach past the export
    // button's place.
    qreal searchAfterBack = 6;
    qreal searchShare = 0.9;
    qreal maxSearchWidth = 300;
    qreal narrowSearchInset = 50;
    qreal placeholderMinWidth = 200;
    // The underline of the current mode's button: its height and how far its top lies above the
    // button's foot.
    qreal focusHeight = 2;
    qreal focusRise = 3;
    // The bar's foot line: the text colour blended this much over the background.
    qreal lineShare = 0.05;
    // The grip on the seam and its handle.
    QSizeF gripSize { 15, 70 };
    qreal handleWidth = 5;
    qreal handleAlpha = 0.5;
    qreal handleRadius = 2.5;
    // The grip's x: the reader pane's x less half of (grip width - gripSeamOverlap).
    qreal gripSeamOverlap = 10;
    // The due badge's origin from the review button's x and half height.
    QPointF badgeOffset { 26, -20 };
    // The board panel's width (it waits off-screen left of the board).
    qreal panelWidth = 300;
    double paneAnimation = 0.3;
    // A display-mode change counts for the coach marks once the mode stayed this long.
    int countModeChangeAfterMs = 30000;
};
