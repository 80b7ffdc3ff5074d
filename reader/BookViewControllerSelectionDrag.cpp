// The reader's drags over its PDF selection: a drag that takes an end of the selection (or of
// the focus note's selection) and moves it, committing a note's new range as one undo step when it
// ends, and press-and-sweep, which grows a selection from the press point and turns it into a note
// when it changed (see the text selection block of BookViewController.h; the selection itself is
// made and shown in BookViewControllerTextSelection.cpp).
//
// Drag state lives in selState: which end moves (selType), the offset between the touch and that
// end, and for a note its range when the drag began, kept until the next drag begins.
#include "reader/BookViewController.h"

#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/MenuController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"

#include <cmath>

namespace {
// A sweep changes nothing until it leaves a square of this half-size (page units) around the press.
constexpr qreal kSweepDeadZone = 16;
// A sweep onto a later page counts its point this many page units further down per page.
constexpr qreal kPageStride = 1000;
constexpr int kRefreshHighlightsDelayMs = 100;

const QByteArray kRefreshHighlights = QByteArrayLiteral("RefreshHighlights");

// A note whose excerpt is text (not a picture): what its handle drag selects.
bool isTextNote(const CvBookNote &note)
{
    return !note.highlight_text().isEmpty() && note.highlight_pic().isEmpty();
}
} // namespace

// ---- Handle drag -------------------------------------------------------------------------------

void BookViewController::selectionPanBegan(ui::GestureRecognizer &recognizer)
{
    if (!pdfHandle())
        return;
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Start);
    if (!touch.page)
        return;
    // The note of an earlier drag is let go: End must not commit it again.
    m_selState.note.reset();
    SelectionGrab info = willModifySelection(touch.point, touch.pageNo, touch.page);
    m_directDragSelection = false;
    if (info.ret == 0) {
        // Away from any end: the word under the touch, whose end the drag then takes.
        setPdfFocusNote(nullptr);
        const QPointF c = touch.page->viewToCvt(touch.point);
        m_selState.sel = { touch.pageNo, c, touch.pageNo, c };
        m_selState.selType = 0;
        setPDFSelectionAtPoint(touch.pageNo, c);
        m_selState.startRect = QRectF(c, QSizeF());
        if (!m_selection.pieces() || m_selection.pieces()->isEmpty())
            return;
        const QRectF first = m_selection.pieces()->first().rect;
        const QPointF corner = touch.page->cvtToView({ first.x() + first.width(), first.y() });
        info = willModifySelection(corner, touch.pageNo, touch.page);
        if (info.ret == 0)
            return;
        m_directDragSelection = true;
    }

    const std::shared_ptr<CvBookNote> note = info.note;
    m_selState.selType = int(info.ret);
    m_selState.note = note;
    const bool texMode = note ? isTextNote(*note) : m_selection.textMode();
    m_selState.sel = findCorrectSelection(info.selLst, texMode, m_selState.selType);
    m_selState.overText = texMode;
    if (note) {
        m_selState.backup_spage = note->startpage().toInt();
        m_selState.backup_epage = note->endpage().toInt();
        m_selState.backup_spos = NotePosition::point(note->startpos()).value_or(QPointF());
        m_selState.backup_epos = NotePosition::point(note->endpos()).value_or(QPointF());
        QVariantMap userData = note->userData();
        userData.insert(QStringLiteral("texSelMode"), texMode);
        note->setUserData(userData);
        if (m_selection.pieces())
            setPDFSelection(nullptr, false);
        setPdfFocusNote(note);
    }
    if (m_selState.selType == 0 || m_directDragSelection) {
        m_selState.off_x = m_selState.off_y = 0;
    } else {
        const QPointF grabbed
            = m_selState.selType == 1 ? m_selState.sel.startCVTPoint : m_selState.sel.endCVTPoint;
        const QPointF offset = touch.page->viewToCvt(touch.point) - grabbed;
        m_selState.off_x = offset.x();
        m_selState.off_y = offset.y();
    }
    showContextMenu(false);
    ui::MenuController::shared().setMenuVisible(false, true);
}

void BookViewController::selectionPanChanged(ui::GestureRecognizer &recognizer)
{
    if (!pdfHandle() || m_selState.selType == 0 || recognizer.numberOfTouches() < 1)
        return;
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Current);
    if (!touch.page)
        return;
    const QPointF c = touch.page->viewToCvt(touch.point) - QPointF(m_selState.off_x, m_selState.off_y);
    if (m_selState.selType == 2) {
        m_selState.sel.endPage = touch.pageNo;
        m_selState.sel.endCVTPoint = c;
    } else {
        m_selState.sel.startPage = touch.pageNo;
        m_selState.sel.startCVTPoint = c;
    }
    const std::shared_ptr<CvBookNote> note = m_selState.note;
    if (!note) {
        setPDFSelection(&m_selState.sel, m_selection.textMode(), wholeWordSetting());
        return;
    }
    QVariantMap userData = note->userData();
    userData.insert(QStringLiteral("texSelMode"), m_selState.overText);
    const SelectionPieces list
        = PdfObjCAPI(pdfHandle()).selectTextRect(m_selState.sel, m_selState.overText, wholeWordSetting());
    // An empty answer leaves the note's range as it was for this move.
    if (!list.isEmpty()) {
        userData.insert(QStringLiteral("selLst"), SelectionPiece::toList(list));
        const QString postFix = note->startposPostFix();
        note->setStartpage(m_selState.sel.startPage);
        note->setEndpage(m_selState.sel.endPage);
        note->setStartpos(NotePosition::format(m_selState.sel.startCVTPoint) + postFix);
        note->setEndpos(NotePosition::format(m_selState.sel.endCVTPoint));
    }
    note->setUserData(userData);
    reloadVisibleNotes();
}

void BookViewController::selectionPanEnded(ui::GestureRecognizer &)
{
    if (!pdfHandle())
        return;
    if (m_selection.pieces())
        openSelectionMenu();
    else if (const std::shared_ptr<CvBookNote> note = m_selState.note)
        commitNoteRange(note);
    if (focusNote())
        openNoteEditContextMenu(focusNote());
}

void BookViewController::commitNoteRange(const std::shared_ptr<CvBookNote> &note)
{
    QVariantMap userData = note->userData();
    userData.remove(QStringLiteral("selLst"));
    note->setUserData(userData);
    const bool newTexMode = userData.value(QStringLiteral("texSelMode")).toBool();
    fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, static_cast<const void *>(this),
        { { QStringLiteral("note"), QVariant::fromValue(note) },
            { QStringLiteral("command"), QStringLiteral("modify") } });

    // The moves changed the note outside any undo group. Put the old range back, then set the new
    // one inside the group, so that undo returns to the old range. The excerpt is cleared outside
    // the group: the page view makes it again from whichever range the note has when drawn.
    const QVariant startpage = note->startpage();
    const QVariant endpage = note->endpage();
    const QString startpos = note->startpos();
    const QString endpos = note->endpos();
    const QString postFix = note->startposPostFix();
    note->setStartpage(m_selState.backup_spage);
    note->setEndpage(m_selState.backup_epage);
    note->setStartpos(NotePosition::format(m_selState.backup_spos) + postFix);
    note->setEndpos(NotePosition::format(m_selState.backup_epos));
    note->setHighlight_pic({});
    note->setHighlight_text(QString());

    EditCommit edit(QStringLiteral("changeHighlightRange"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() },
            { QStringLiteral("oldTexMode"), m_selState.overText },
            { QStringLiteral("newTexMode"), newTexMode } });
    note->setStartpage(startpage);
    note->setEndpage(endpage);
    note->setStartpos(startpos);
    note->setEndpos(endpos);
    if (newTexMode)
        note->setWholeWord(wholeWordSetting());
    // Drawings placed on the page as comments become the note's own drawings, which follow it.
    QVariantList highlights = note->highlights();
    QVariantList comments = note->notes();
    for (qsizetype i = comments.size() - 1; i >= 0; --i) {
        QVariantMap item = comments.at(i).toMap();
        if (item.value(QStringLiteral("type")).toString() != CvBookNote::kPaintNote
            || !item.contains(QStringLiteral("pdf_rect")))
            continue;
        item.remove(QStringLiteral("type"));
        item.remove(QStringLiteral("paintPdfAll"));
        item.remove(QStringLiteral("sizePdfAll"));
        highlights.append(item);
        comments.removeAt(i);
    }
    if (!highlights.isEmpty()) {
        note->setHighlights(highlights);
        note->setNotes(comments); // updateMediaList below turns an empty list into nil
        const void *self = this;
        fnd::DelayedCalls::cancel(self, kRefreshHighlights, {});
        // The destructor cancels this reader's delayed calls, so `this` outlives the call.
        fnd::DelayedCalls::perform(
            self, kRefreshHighlights, {}, kRefreshHighlightsDelayMs, [this] { RefreshHighlights({}); });
    }
    note->setNote_date(fnd::Clock::now());
    note->updateMediaList();
    // The old picture's media stays: undo may bring the old picture back, and clearUnusedMedias
    // removes media no note names.
    edit.markTopicDirty(m_currTopicId);
    edit.commit();
    reloadVisibleNotes();

    if (const QString leaderId = note->groupnoteid(); !leaderId.isEmpty()) {
        if (const auto leader = CvModelTool::sharedInstance()->getNoteFromId(leaderId)) {
            EditCommit links(QStringLiteral("refreshNotelinks"),
                { { QStringLiteral("noteid"), leader->noteid() },
                    { QStringLiteral("topicid"), leader->topicid() } });
            leader->refreshNotelinks();
            links.commit();
        }
    }
}

void BookViewController::reloadVisibleNotes()
{
    const QString bookmd5 = m_currBook ? m_currBook->md5real() : QString();
    for (const auto &container : visiblePages()) {
        PDFPageView *page = container->imageView();
        if (!page)
            continue;
        page->setBookNotes(getBookNotes(bookmd5, m_currTopicId, int(container->index()) + 1));
        page->refreshUserLayer();
    }
}

// ---- Press and sweep ---------------------------------------------------------------------------

void BookViewController::sweepBegan(ui::GestureRecognizer &recognizer)
{
    if (!pdfHandle())
        return;
    if (focusNote())
        setPdfFocusNote(nullptr);
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Start);
    if (!touch.page)
        return;
    const QPointF c = touch.page->viewToCvt(touch.point);
    m_selState.sel = { touch.pageNo, c, touch.pageNo, c };
    m_selState.selType = 0;
    m_longpressChanged = false;
    if (recognizer.numberOfTouches() != 1)
        return;
    setPDFSelectionAtPoint(touch.pageNo, c);
    m_selState.startRect = QRectF(c, QSizeF());
    m_longpressStartText.clear();
    if (m_selection.pieces() && !m_selection.pieces()->isEmpty() && m_selection.textMode())
        m_longpressStartText = PdfObjCAPI(pdfHandle()).copySelToText(*m_selection.pieces(), true);
}

void BookViewController::sweepChanged(ui::GestureRecognizer &recognizer)
{
    if (!pdfHandle())
        return;
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Current);
    if (!touch.page)
        return;
    const QPointF c = touch.page->viewToCvt(touch.point);
    _PDF_Selection &sel = m_selState.sel;
    QPointF r = sel.startCVTPoint;
    const QPointF pressed = m_selState.startRect.topLeft();
    if (sel.endCVTPoint != sel.startCVTPoint && pressed.x() != 0 && pressed.y() != 0)
        r = pressed;
    if (!m_longpressChanged && std::abs(c.x() - r.x()) <= kSweepDeadZone
        && std::abs(c.y() - r.y()) <= kSweepDeadZone)
        return;

    sel.endPage = touch.pageNo;
    sel.endCVTPoint = c;
    sel.startCVTPoint = getFarestPoint(
        { c.x(), c.y() - kPageStride * (touch.pageNo - sel.startPage) }, m_selState.startRect);
    const bool texMode = m_highlightMode == 0
        ? isOverText(sel.startPage, sel.startCVTPoint) && isOverText(sel.endPage, sel.endCVTPoint)
        : m_highlightMode == 1;
    setPDFSelection(&sel, texMode, wholeWordSetting());

    // Over text with the select tool, a sweep that still selects what the press selected has not
    // changed anything yet (the press may have grown a word sideways).
    bool unchanged = false;
    if (m_selection.textMode() && !m_longpressStartText.isEmpty() && m_highlightMode == 0) {
        unchanged = (m_longpressChanged && m_selection.provisional())
            || (m_selection.pieces()
                && PdfObjCAPI(pdfHandle()).copySelToText(*m_selection.pieces(), true)
                    == m_longpressStartText);
    }
    if (!unchanged) {
        m_longpressChanged = true;
        m_selection.setProvisional(true);
    }
    refreshSelection();
}

void BookViewController::sweepEnded(ui::GestureRecognizer &recognizer)
{
    if (!pdfHandle())
        return;
    m_selection.setProvisional(false);
    if (!m_selection.pieces())
        return;
    if (m_longpressChanged && isNoteEditable(nullptr)) {
        highlight(QVariant::fromValue(&recognizer));
        return;
    }
    refreshSelection();
    openSelectionMenu();
}

void BookViewController::sweepCancelled(ui::GestureRecognizer &)
{
    m_selection.setProvisional(false);
}
