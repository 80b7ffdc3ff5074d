#include "reader/NoteHitTest.h"

std::shared_ptr<CvBookNote> NoteHitTest::hitNote(const QPointF &, bool, const Page &)
{
    return {};
}

std::shared_ptr<CvBookNote> NoteHitTest::hitNoteWithRect(const QRectF &, bool, const Page &)
{
    return {};
}

QPointF NoteHitTest::getSelectionDragPoint(const QPointF &point, const CvBookNote *, const Page &)
{
    return point;
}
