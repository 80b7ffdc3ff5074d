#pragma once
// NoteHitTest: which note of a page lies under a tap or a rectangle, and which end of a selection a
// drag starting at a point takes hold of.
//
// Scoring: every piece of a note on the page that the test rectangle touches adds the area of the
// overlap plus 1 / (the note's area on the page), so of two notes touched equally the smaller
// wins. A lasso piece counts only when the rectangle's centre lies inside its polygon, unless the
// force-rectangle flag is set. Equal scores go to the note met first in the given order (the page
// view passes its notes with the focused note first), so the same tap always finds the same note.
// Notes without a noteid (deleted) are never returned.
//
// Thread contract: main thread (note records and the engine's selection state).
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariant>

#include <memory>

#include "reader/NoteSelectionList.h"

class CvBookNote;
class PdfModel;

class NoteHitTest
{
public:
    // The page the test runs on, as the page view knows it.
    struct Page
    {
        int pageNo = 0;
        // The page view's bounds size: the page as displayed.
        QSizeF viewSize;
        // Its engine handle and what calcSelList needs of the reader.
        NoteSelectionList::Context selection;
        // The page's notes in order, the focused note first; deleted notes may be among them.
        QList<std::shared_ptr<CvBookNote>> notes;
        // The page's current selection (getSelectionDragPoint with no note).
        SelectionPieces selList;
    };

    // Tests a square about 10 view points wide centred on the point (page coordinates).
    static std::shared_ptr<CvBookNote> hitNote(const QPointF &point, bool forceRect, const Page &page);
    // The best-scoring note of the rectangle (page coordinates), looked up by its noteid through
    // the context's model tool; null when no note scores.
    static std::shared_ptr<CvBookNote> hitNoteWithRect(const QRectF &rect, bool forceRect, const Page &page);
    // The handle point (view coordinates) a drag from `point` (view coordinates) takes: the nearer
    // of the start and end when both lie on this page (the end on a tie), else the one that does,
    // else the point itself. A null note works on the page's current selection.
    static QPointF getSelectionDragPoint(const QPointF &point, const CvBookNote *note, const Page &page);

private:
    NoteHitTest() = delete;
};
