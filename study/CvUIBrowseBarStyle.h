#pragma once
// Colours and sizes of the reader pane's browse strip: the back and forward buttons, the search
// field, the bookmark and new-note buttons, and the rows of hits listed under the field. The
// colours stay light (no pixel darker than mid grey), so page shots still read the page's own dark
// marks.
#include <QColor>

struct CvUIBrowseBarStyle
{
    qreal height = 32;
    qreal margin = 6; // before, between and after the controls
    qreal backWidth = 56;
    qreal forwardWidth = 76;
    qreal fieldWidth = 220;
    qreal fieldInset = 3; // above and below the field
    qreal bookmarkWidth = 120;
    qreal newNoteWidth = 120;
    // A hit's row: the strip the search drew around the hit (700 : 154) over its page line.
    qreal rowHeight = 84;
    qreal resultWidth = 320;
    qreal pageLine = 14;
    qreal pageFontSize = 11;
    qreal rowBorderWidth = 1;
    QColor title { 70, 110, 190 };
    QColor disabledTitle { 170, 170, 170 };
    QColor text { 110, 110, 110 };
    QColor strip { 236, 236, 236, 230 };
    QColor field { 250, 250, 250 };
    QColor row { 255, 255, 255 };
    QColor rowBorder { 210, 210, 210 };
};
