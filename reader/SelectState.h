#pragma once
// _SelectState: the reader's state of the selection being made or changed: the request, which end
// a drag moves, the offset between the touch and that end, the note whose range a drag changes
// and that note's range when the drag began.

#include "pdf/view/_PDF_Selection.h"

#include <QPointF>
#include <QRectF>

#include <memory>

class CvBookNote;

struct _SelectState
{
    _PDF_Selection sel;
    // 0 none (a new selection), 1 the start, 2 the end.
    int selType = 0;
    double off_x = 0;
    double off_y = 0;
    // The note a drag changes, kept until the next drag begins; null when the drag changes the
    // reader's own selection.
    std::shared_ptr<CvBookNote> note;
    int backup_spage = 0;
    int backup_epage = 0;
    QPointF backup_spos;
    QPointF backup_epos;
    bool overText = false;
    // The press point of the current long press, right click, pan selection or quick look-up,
    // page coordinates, always of zero size.
    QRectF startRect;
};
