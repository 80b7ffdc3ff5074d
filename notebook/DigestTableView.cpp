/*
 * Writes the title editor's two requests to the call trace and does nothing else with them: no row
 * changes and no note is stored.
 */
#include "notebook/DigestTableView.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "platform/uikit/TextView.h"

DigestTableView::DigestTableView(const QRectF &frame)
    : ui::TableView(frame)
{
}

void DigestTableView::startEditAtPoint(const QPointF &point)
{
    CallTrace::record(
        QStringLiteral("DigestTableView::startEditAtPoint:"), { { "x", point.x() }, { "y", point.y() } });
}

void DigestTableView::setNoteTitle(
    ui::TextView *textView, const std::shared_ptr<CvBookNote> &note, int subIndex)
{
    // A null pointer is recorded as an empty string, so the entry keeps its three keys.
    CallTrace::record(QStringLiteral("DigestTableView::setNoteTitle:note:subIndex:"),
        { { "text", textView ? textView->text() : QString() },
            { "noteid", note ? note->noteid() : QString() }, { "subIndex", subIndex } });
}
