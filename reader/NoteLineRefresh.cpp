#include "reader/NoteLineRefresh.h"

#include "base/SelectionPiece.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "model/NotePosition.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/View.h"
#include "reader/NoteLineEntryList.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderNoteLineLink.h"

namespace {

const QByteArray kRefreshNoteline = QByteArrayLiteral("refreshNoteline");

// A deferred refresh carries asyncUpdate in its parameters: it is pending under that form.
QVariantMap deferredParams(const QVariant &param)
{
    QVariantMap deferred = param.toMap();
    deferred.insert(QStringLiteral("asyncUpdate"), true);
    return deferred;
}

} // namespace

NoteLineRefresh::NoteLineRefresh(std::unique_ptr<NoteLinePages> pages)
    : m_pages(std::move(pages))
{
}

NoteLineRefresh::~NoteLineRefresh()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void NoteLineRefresh::refreshAsync(const QVariant &param, double delay)
{
    if (!m_pages->noteLineShown())
        return;
    const QVariantMap deferred = deferredParams(param);
    const void *self = this;
    fnd::DelayedCalls::cancel(self, kRefreshNoteline, deferred);
    if (delay != 0) {
        // The destructor cancels this part's delayed calls, so `this` outlives the call.
        fnd::DelayedCalls::perform(
            self, kRefreshNoteline, deferred, int(delay * 1000), [this, deferred] { refresh(deferred); });
    } else {
        refresh(param);
    }
}

void NoteLineRefresh::cancel(const QVariant &param)
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kRefreshNoteline, deferredParams(param));
}

void NoteLineRefresh::dropPending()
{
    if (!m_pages->isActiveReader())
        return;
    cancel(QVariant());
    cancel(QVariantMap { { QStringLiteral("inScroll"), true } });
    cancel(QVariantMap { { QStringLiteral("NotesDirty"), true } });
}

void NoteLineRefresh::refresh(const QVariant &param)
{
    if (CvUndoManager::sharedInstance()->inRunloop() || !m_pages->isActiveReader()
        || !m_pages->noteLineShown())
        return;
    ReaderNoteLineLink *const link = m_pages->noteLine();
    ui::View *view = m_pages->readerView();
    if (m_pages->showsEpub() || !link || !view)
        return;

    ui::View *content = m_pages->contentView();
    const QRectF frame = view->frame();
    NoteLineEntryList list(view->bounds().height());
    const bool paged = m_pages->paged();
    const int currPage = m_pages->currentPage();
    // The layout's adjustment of a point of the content (step 3 of the anchor).
    auto adjusted = [&](const QPointF &point) {
        if (paged)
            return NoteLineEntryList::pagedAnchor(point, frame, currPage);
        ui::View *outer = view->superview();
        return outer ? content->convertPointTo(point, outer) - frame.topLeft() : point;
    };
    for (PDFPageView *page : m_pages->visiblePageViews()) {
        auto pagePoint = [&](const QPointF &p) { return page->convertPointTo(page->cvtToView(p), content); };
        for (const std::shared_ptr<CvBookNote> &note : page->bookNotes()) {
            if (!note || note->noteid().isEmpty())
                continue;
            // A note the page has not drawn yet (one read back from the store by an undo or a
            // redo) gets its outline from its stored positions now, as the drawing pass would;
            // otherwise its card would sit off the column until the next refresh.
            page->calcSelList(*note);
            // The card and its page badge mark the passage's start on this page, not the selection
            // menu's anchor: that one takes the side of the passage with more room in the view, so
            // a badge would move to the passage's other end as the page scrolls (and a book opened
            // again seldom comes back at the very same offset).
            QPointF anchor(-1, -1);
            const SelectionPieces pieces
                = SelectionPiece::fromList(note->userData().value(QStringLiteral("selLst")).toList());
            if (const std::optional<QPointF> start = NoteLineEntryList::passageStart(pieces, page->pageNo()))
                anchor = pagePoint(*start);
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
        for (const PageLink &pageLink : page->pdfLinks())
            list.addLink(
                pageLink, page->pageNo(), adjusted(pagePoint(pageLink.rect.center())), frame.width());
    }
    link->showNoteLineEntries(list.entries(), param.toMap().value(QStringLiteral("NotesDirty")).toBool());
}
