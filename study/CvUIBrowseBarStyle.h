#pragma once
// Colours and sizes of the reader pane's browse strip: the back and forward buttons and the
// bookmark and new-note buttons. The colours stay light (no pixel darker than mid grey), so page
// shots still read the page's own dark marks.
#include <QColor>

struct CvUIBrowseBarStyle
{
    qreal height = 32;
    qreal margin = 6; // before, between and after the controls
    qreal backWidth = 56;
    qreal forwardWidth = 76;
    qreal bookmarkWidth = 120;
    qreal newNoteWidth = 120;
    QColor title { 70, 110, 190 };
    QColor disabledTitle { 170, 170, 170 };
    QColor strip { 236, 236, 236, 230 };
};
