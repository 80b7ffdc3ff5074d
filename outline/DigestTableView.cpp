#include "outline/DigestTableView.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TextView.h"

DigestTableView::DigestTableView(const QRectF &frame)
    : ui::TableView(frame)
{
}

namespace {
DigestTableView::TitleEditor &titleEditor()
{
    static DigestTableView::TitleEditor editor; // main thread only
    return editor;
}
} // namespace

void DigestTableView::setTitleEditor(TitleEditor editor)
{
    titleEditor() = std::move(editor);
}

void DigestTableView::startEditAtPoint(const QPointF &point)
{
    const std::optional<ui::IndexPath> row = indexPathForRowAtPoint(point);
    if (!row || row->section != 0 || row->row < 0 || row->row >= m_rowNotes.size() || !titleEditor())
        return;
    ui::TableViewCell *cell = cellForRowAtIndexPath(*row);
    if (!cell || !cell->textLabel() || !m_rowNotes.at(row->row))
        return;
    titleEditor()(*this, m_rowNotes.at(row->row), *cell->textLabel(), 0);
}

void DigestTableView::setNoteTitle(
    ui::TextView *textView, const std::shared_ptr<CvBookNote> &note, int subIndex)
{
    CallTrace::record(QStringLiteral("DigestTableView::setNoteTitle:note:subIndex:"),
        { { "text", textView ? textView->text() : QString() },
            { "noteid", note ? note->noteid() : QString() }, { "subIndex", subIndex } });
}

// ---- The contents list of a flashcard review ----------------------------------------------------

void DigestTableView::initTemplate()
{
    CallTrace::record(QStringLiteral("DigestTableView::initTemplate"),
        { { QStringLiteral("topicid"), m_currTopic }, { QStringLiteral("searchText"), m_searchText },
            { QStringLiteral("flashCardsOutline"), m_flashCardsOutline } });
}

void DigestTableView::loadBookNotes(const QVariantList &notes, bool clear)
{
    CallTrace::record(QStringLiteral("DigestTableView::loadBookNotes:clear:"),
        { { QStringLiteral("count"), int(notes.size()) }, { QStringLiteral("clear"), clear } });
}

bool DigestTableView::canProcessKeyDown(const QString &, unsigned, bool *) const
{
    return false;
}

void DigestTableView::keyDown(const QString &key, unsigned flags)
{
    CallTrace::record(QStringLiteral("DigestTableView::keyDown:modifierFlags:"),
        { { QStringLiteral("key"), key }, { QStringLiteral("flags"), flags } });
}

void DigestTableView::setCurrBook(const QString &bookmd5)
{
    CallTrace::record(QStringLiteral("DigestTableView::setCurrBook:"), { { "bookmd5", bookmd5 } });
}

void DigestTableView::renderToPDFPages(pdfkit::PdfOutput &, const QSizeF &pageSize)
{
    CallTrace::record(QStringLiteral("DigestTableView::renderToPDFPages:"), { { "size", pageSize } });
}
