/*
 * Runs the normal hit test, then discards a hit on itself.
 */
#include "notes/NoteLineFrameView.h"

ui::View *NoteLineFrameView::hitTest(const QPointF &point, const ui::Event *event)
{
    ui::View *hit = ui::View::hitTest(point, event);
    return hit == this ? nullptr : hit;
}
