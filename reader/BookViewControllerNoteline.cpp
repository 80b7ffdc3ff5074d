// The reader's note line entries: for the pages on screen, one entry per card note and per page
// link, anchored in the reader's coordinates, handed to the note line host (ReaderNoteLineLink).
// EPUB pages work out their own entries and are not handled here yet.
#include "reader/BookViewController.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "model/NotePosition.h"
#include "platform/foundation/DelayedCalls.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/NoteLineEntryList.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderPane.h"

namespace {
const QByteArray kRefreshNoteline = QByteArrayLiteral("refreshNoteline");

// A deferred refresh carries asyncUpdate in its parameters: it is pending under that form.
QVariantMap deferredNotelineParams(const QVariant &param)
{
    QVariantMap deferred = param.toMap();
    deferred.insert(QStringLiteral("asyncUpdate"), true);
    return deferred;
}

bool showsNoteLine(const BookViewController &reader)
{
    const std::shared_ptr<ReaderPane> pane = reader.readerPane();
    return pane && pane->notemode() != 0;
}
} // namespace

void BookViewController::refreshNotelineAsync(const QVariant &param, double delay)
{
    if (!showsNoteLine(*this))
        return;
    const QVariantMap deferred = deferredNotelineParams(param);
    const void *self = this;
    fnd::DelayedCalls::cancel(self, kRefreshNoteline, deferred);
    if (delay != 0) {
        // The destructor cancels this reader's delayed calls, so `this` outlives the call.
        fnd::DelayedCalls::perform(self, kRefreshNoteline, deferred, int(delay * 1000),
            [this, deferred] { refreshNoteline(deferred); });
    } else {
        refreshNoteline(param);
    }
}

void BookViewController::cancelNotelineRefresh(const QVariant &param)
{
    fnd::DelayedCalls::cancel(
        static_cast<const void *>(this), kRefreshNoteline, deferredNotelineParams(param));
}

void BookViewController::dropPendingNoteLineRefreshes()
{
    if (!isActiveReader())
        return;
    cancelNotelineRefresh(QVariant());
    cancelNotelineRefresh(QVariantMap { { QStringLiteral("inScroll"), true } });
    cancelNotelineRefresh(QVariantMap { { QStringLiteral("NotesDirty"), true } });
}

void BookViewController::refreshNoteline(const QVariant &param)
{
    // Inside an undo group's close the notes may be half changed: the next refresh reads them.
    if (CvUndoManager::sharedInstance()->inRunloop() || !isActiveReader() || !showsNoteLine(*this))
        return;
    ReaderNoteLineLink *const link = m_hosts.noteLine;
    if (m_epub || !link)
        return;

    ui::View *content = m_pagingScrollView ? static_cast<ui::View *>(m_pagingScrollView.get()) : view();
    const QRectF frame = view()->frame();
    NoteLineEntryList list(view()->bounds().height());
    // The layout's adjustment of a point of the content (step 3 of the anchor).
    auto adjusted = [&](const QPointF &point) {
        if (pageLayout())
            return NoteLineEntryList::pagedAnchor(point, frame, m_currPage);
        ui::View *outer = view()->superview();
        return outer ? content->convertPointTo(point, outer) - frame.topLeft() : point;
    };
    for (const std::shared_ptr<PDFPageScrollView> &container : visiblePages()) {
        PDFPageView *page = container->imageView();
        if (!page)
            continue;
        auto pagePoint = [&](const QPointF &p) { return page->convertPointTo(page->cvtToView(p), content); };
        for (const std::shared_ptr<CvBookNote> &note : page->bookNotes()) {
            if (!note || note->noteid().isEmpty())
                continue;
            // A note the page has not drawn yet (one read back from the store by an undo or a
            // redo) gets its outline from its stored positions now, as the drawing pass would;
            // otherwise its card would sit off the column until the next refresh.
            page->calcSelList(*note);
            bool atTop = false;
            QPointF anchor = getContextPoint(
                SelectionPiece::fromList(note->userData().value(QStringLiteral("selLst")).toList()), &atTop);
            // A point note anchors at its own position.
            if (note->startpos() == note->endpos() && note->startpage() == note->endpage()) {
                if (const std::optional<QPointF> at = NotePosition::point(note->startpos()))
                    anchor = pagePoint(*at);
            }
            // A merged note shows on its leader's card; a leader that is gone leaves its own.
            std::shared_ptr<CvBookNote> card = note;
            if (const QString leader = note->groupnoteid(); !leader.isEmpty()) {
                if (auto found = CvModelTool::sharedInstance()->getNoteFromId(leader))
                    card = found;
            }
            list.addNote(card, adjusted(anchor), frame.width());
        }
        for (const PageLink &link : page->pdfLinks())
            list.addLink(link, page->pageNo(), adjusted(pagePoint(link.rect.center())), frame.width());
    }
    link->showNoteLineEntries(list.entries(), param.toMap().value(QStringLiteral("NotesDirty")).toBool());
}
