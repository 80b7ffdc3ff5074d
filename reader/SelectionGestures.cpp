/*
 * Turns pans and long-press sweeps on the reader into selections and changes of note ranges. A
 * handle drag runs through selectionPanBegan, selectionPanChanged and selectionPanEnded; a sweep
 * runs through sweepBegan, sweepChanged and then sweepEnded or sweepCancelled. Both keep their
 * request in m_selState, so the began step must set it before the later steps use it. Touches are
 * resolved to a page and a point by pageTouch, and the reader carries out selecting, menus and
 * redrawing. A drag on a note edits it live, and commitNoteRange turns the result into one
 * undoable change.
 */
#include "reader/SelectionGestures.h"

#include "base/views/SelectionPanGesture.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/View.h"
#include "reader/HighlightPanGesture.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderNotifications.h"
#include "reader/SelectionModel.h"

#include <QLineF>
#include <QVariant>

#include <cmath>
#include <utility>

namespace {
// Handle points sit this far above the selection's top-left and below its bottom-right corner; a
// touch nearer than kHandleReach to one grabs it. kNoHandle stands for "no start handle here".
constexpr qreal kHandleLift = 5;
constexpr qreal kHandleReach = 22;
// Must stay above kHandleReach: at 100 the missing start handle fails the "nearer than 22" test
// without a separate flag.
constexpr qreal kNoHandle = 100;
// A touch this near (view points) a piece of the selection drags the selection out.
constexpr qreal kDragOutMargin = 5;
// A sweep changes nothing until it leaves a square of this half-size (page units) around the press.
constexpr qreal kSweepDeadZone = 16;
// A sweep onto a later page counts its point this many page units further down per page.
constexpr qreal kPageStride = 1000;

// A note whose excerpt is text (not a picture): what its handle drag selects.
bool isTextNote(const CvBookNote &note)
{
    // A note with both text and a picture counts as a picture note.
    return !note.highlight_text().isEmpty() && note.highlight_pic().isEmpty();
}
} // namespace

SelectionGestures::SelectionGestures(SelectionModel &selection, std::unique_ptr<Reader> reader)
    : m_selection(selection)
    , m_reader(std::move(reader))
{
}

SelectionGestures::~SelectionGestures() = default;

// ---- Where a touch is --------------------------------------------------------------------------

SelectionGestures::PageTouch SelectionGestures::pageTouch(
    const ui::GestureRecognizer &recognizer, TouchPoint which) const
{
    // A null page is the answer for "no page here", and callers test it before using the page
    // number or point.
    PageTouch touch;
    ui::View *view = m_reader->view();
    if (!view)
        return touch;
    const auto *selectionPan = dynamic_cast<const SelectionPanGesture *>(&recognizer);
    const auto *highlightPan = dynamic_cast<const HighlightPanGesture *>(&recognizer);
    // Where the touch is in the reader's view, to find the page under it.
    QPointF inReader = recognizer.locationInView(view);
    // The two pan classes remember where they began; for other recognizers Start gives the same
    // point as Current. The highlight pan's start is in the coordinates of its own view, hence the
    // conversion.
    if (which == TouchPoint::Start && selectionPan)
        inReader = selectionPan->panStartInView(view);
    else if (which == TouchPoint::Start && highlightPan)
        inReader = view->convertPointFrom(highlightPan->startPos(), recognizer.view());
    const std::shared_ptr<PDFPageScrollView> container = m_reader->containerAt(inReader);
    touch.page = container ? container->imageView() : nullptr;
    if (!touch.page)
        return touch;
    // Container indexes count from 0 and page numbers from 1: index 4 is page 5.
    touch.pageNo = int(container->index()) + 1;
    touch.point = which == TouchPoint::Start && selectionPan ? selectionPan->panStartInView(touch.page)
                                                             : touch.page->convertPointFrom(inReader, view);
    return touch;
}

QPointF SelectionGestures::getFarestPoint(const QPointF &point, const QRectF &rect)
{
    // Used to anchor a sweep at the far side of the pressed rectangle, so that the rectangle stays
    // inside the selection. For the rectangle (10, 10) sized 20 by 10 and the point (35, 22), the
    // answer is (10, 10), about 27.7 away.
    const QPointF corners[] = { { rect.x(), rect.y() }, { rect.x() + rect.width(), rect.y() },
        { rect.x(), rect.y() + rect.height() }, { rect.x() + rect.width(), rect.y() + rect.height() } };
    // Single precision, as the distances were always compared: a near tie resolves the same way.
    auto distance = [&](const QPointF &c) {
        const float dx = float(c.x() - point.x());
        const float dy = float(c.y() - point.y());
        return std::sqrt(dx * dx + dy * dy);
    };
    QPointF best = corners[0];
    float bestDistance = distance(best);
    for (int i = 1; i < 4; ++i) {
        const float d = distance(corners[i]);
        // The comparison is strict, so among equally far corners the earlier one in the array
        // wins.
        if (d > bestDistance) {
            best = corners[i];
            bestDistance = d;
        }
    }
    return best;
}

// ---- Grabbing an end ---------------------------------------------------------------------------

int SelectionGestures::willModifySelection(
    const QPointF &point, qint64 pageNo, PDFPageView *inView, const SelectionPieces &selList)
{
    // Answers 0 for no end, 1 for the start and 2 for the end. Distances are measured in view
    // coordinates, so the reach stays the same on screen at any zoom.
    if (selList.isEmpty() || !inView)
        return 0;
    qreal d1 = kNoHandle;
    if (pageNo == selList.first().pageNo) {
        const QRectF r1 = inView->cvtRectToView(selList.first().rect);
        // A first piece whose view rectangle begins at (50, 80) has its handle point at (50, 75).
        d1 = QLineF(point, QPointF(r1.x(), r1.y() - kHandleLift)).length();
    }
    // The end handle is on another page, which leaves the start as the one candidate.
    if (pageNo != selList.last().pageNo)
        return d1 < kHandleReach ? 1 : 0;
    const QRectF r2 = inView->cvtRectToView(selList.last().rect);
    const qreal d2 = QLineF(point, QPointF(r2.x() + r2.width(), r2.y() + r2.height() + kHandleLift)).length();
    if (d1 < kHandleReach && d2 < kHandleReach)
        return d2 > d1 ? 1 : 2; // a tie grabs the end
    if (d1 < kHandleReach)
        return 1;
    return d2 < kHandleReach ? 2 : 0;
}

SelectionGestures::SelectionGrab SelectionGestures::willModifySelection(
    const QPointF &point, qint64 pageNo, PDFPageView *inView) const
{
    SelectionGrab grab;
    if (!inView)
        return grab;
    // The live selection is asked before the focus note and wins where their handles overlap. In
    // that case grab.note stays null, which is how callers tell the two apart.
    if (m_selection.pieces()) {
        grab.ret = willModifySelection(point, pageNo, inView, *m_selection.pieces());
        if (grab.ret != 0) {
            grab.selLst = *m_selection.pieces();
            return grab;
        }
    }
    // Only the focus note's ends can be grabbed, and only while it may be edited.
    const std::shared_ptr<CvBookNote> focus = m_reader->focusNote();
    if (!focus)
        return grab;
    const PDFPageView::NoteList &notes = inView->bookNotes();
    for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
        const std::shared_ptr<CvBookNote> &note = *it;
        // Notes are matched by id, not by pointer, so a note with an empty id can never be
        // grabbed.
        if (!note || note->noteid().isEmpty() || note->noteid() != focus->noteid()
            || !m_reader->isNoteEditable(note.get()))
            continue;
        const SelectionPieces list
            = SelectionPiece::fromList(note->userData().value(QStringLiteral("selLst")).toList());
        grab.ret = willModifySelection(point, pageNo, inView, list);
        if (grab.ret != 0) {
            grab.selLst = list;
            grab.note = note;
            return grab;
        }
    }
    return {};
}

bool SelectionGestures::grabsFocusNoteEnd(const ui::GestureRecognizer &recognizer) const
{
    const auto *selectionPan = dynamic_cast<const SelectionPanGesture *>(&recognizer);
    const std::shared_ptr<CvBookNote> focus = m_reader->focusNote();
    for (PDFPageView *page : m_reader->pageViews()) {
        // A selection pan is judged by where it began, since the finger may have left the handle
        // by now. Other recognizers use their first touch, or their overall location when no touch
        // is down.
        const QPointF at = selectionPan        ? selectionPan->panStartInView(page)
            : recognizer.numberOfTouches() > 0 ? recognizer.locationOfTouch(0, page)
                                               : recognizer.locationInView(page);
        const SelectionGrab grab = willModifySelection(at, page->pageNo(), page);
        // An end of the live selection comes back with a null note, so while a note has focus such
        // a grab does not count.
        if (grab.ret != 0 && grab.note == focus)
            return true;
    }
    return false;
}

// ---- Dragging the selection out of the window --------------------------------------------------

bool SelectionGestures::checkDraggingSelection(const ui::GestureRecognizer &recognizer)
{
    // Cleared first, so that each early return leaves the mode off from an earlier drag.
    m_pdfSelectionDraggingMode = false;
    if (!m_reader->pdfHandle() || !m_selection.pieces())
        return false;
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Start);
    if (!touch.page)
        return false;
    for (const SelectionPiece &piece : std::as_const(*m_selection.pieces())) {
        if (piece.pageNo != touch.pageNo)
            continue;
        // A piece shown at (100, 50) sized 80 by 12 accepts touches from (95, 45) to (185, 67).
        const QRectF area = touch.page->cvtRectToView(piece.rect)
                                .adjusted(-kDragOutMargin, -kDragOutMargin, kDragOutMargin, kDragOutMargin);
        if (!area.contains(touch.point))
            continue;
        m_pdfSelectionDraggingMode = true;
        fnd::NotificationCenter::defaultCenter().post(notif::kStartDraggingPdfSelection, m_reader->sender(),
            { { QStringLiteral("draggingPosition"), touch.page->convertPointTo(touch.point, nullptr) } });
        // One hit is enough; going on could post the start of the drag again for a neighbouring
        // piece whose margin overlaps.
        break;
    }
    return m_pdfSelectionDraggingMode;
}

// ---- Handle drag -------------------------------------------------------------------------------

void SelectionGestures::selectionPanBegan(const ui::GestureRecognizer &recognizer)
{
    if (!m_reader->pdfHandle())
        return;
    // Uses the start of the pan, because the finger has already moved when a pan is recognized and
    // may be off the handle.
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Start);
    if (!touch.page)
        return;
    // The note of an earlier drag is let go: End must not commit it again.
    m_selState.note.reset();
    SelectionGrab info = willModifySelection(touch.point, touch.pageNo, touch.page);
    m_directDragSelection = false;
    if (info.ret == 0) {
        // Away from any end: the word under the touch, whose end the drag then takes.
        m_reader->setFocusNote(nullptr);
        const QPointF c = touch.page->viewToCvt(touch.point);
        // An empty request with both ends at the touch. Type 0 makes selectionPanChanged ignore
        // further moves unless an end is grabbed below.
        m_selState.sel = { touch.pageNo, c, touch.pageNo, c };
        m_selState.selType = 0;
        m_reader->selectAt(touch.pageNo, c);
        m_selState.startRect = QRectF(c, QSizeF());
        if (!m_selection.pieces() || m_selection.pieces()->isEmpty())
            return;
        const QRectF first = m_selection.pieces()->first().rect;
        // On an unrotated page this is the bottom-right of the word just selected. The end handle
        // point is 5 below it, inside the reach of 22 and nearer than the start of a single piece,
        // so the second call answers 2.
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
    m_selState.sel = m_reader->correctedRequest(info.selLst, texMode, m_selState.selType);
    m_selState.overText = texMode;
    if (note) {
        // The range is saved before any move writes to the note; commitNoteRange needs it to
        // record the old values for undo. A position that cannot be read is saved as (0, 0).
        m_selState.backup_spage = note->startpage().toInt();
        m_selState.backup_epage = note->endpage().toInt();
        m_selState.backup_spos = NotePosition::point(note->startpos()).value_or(QPointF());
        m_selState.backup_epos = NotePosition::point(note->endpos()).value_or(QPointF());
        QVariantMap userData = note->userData();
        userData.insert(QStringLiteral("texSelMode"), texMode);
        note->setUserData(userData);
        // selectionPanEnded looks at the live selection first and commits the note only without
        // one, so a selection left here would keep the dragged range from being committed.
        if (m_selection.pieces())
            m_reader->select(nullptr, false, true);
        m_reader->setFocusNote(note);
    }
    if (m_selState.selType == 0 || m_directDragSelection) {
        // After a direct drag the end goes straight to the finger, since the touch was on the word
        // and not on a handle.
        m_selState.off_x = m_selState.off_y = 0;
    } else {
        const QPointF grabbed
            = m_selState.selType == 1 ? m_selState.sel.startCVTPoint : m_selState.sel.endCVTPoint;
        // Keeps the end from jumping to the finger. If the end is at (100, 200) and the touch at
        // (103, 190), the offset is (3, -10); a move to (150, 190) then puts the end at (147,
        // 200).
        const QPointF offset = touch.page->viewToCvt(touch.point) - grabbed;
        m_selState.off_x = offset.x();
        m_selState.off_y = offset.y();
    }
    m_reader->hideMenus();
}

void SelectionGestures::selectionPanChanged(const ui::GestureRecognizer &recognizer)
{
    if (!m_reader->pdfHandle() || m_selState.selType == 0 || recognizer.numberOfTouches() < 1)
        return;
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Current);
    if (!touch.page)
        return;
    const QPointF c = touch.page->viewToCvt(touch.point) - QPointF(m_selState.off_x, m_selState.off_y);
    // The other end keeps its page and point, and the two are not swapped when the drag passes the
    // fixed end.
    if (m_selState.selType == 2) {
        m_selState.sel.endPage = touch.pageNo;
        m_selState.sel.endCVTPoint = c;
    } else {
        m_selState.sel.startPage = touch.pageNo;
        m_selState.sel.startCVTPoint = c;
    }
    const std::shared_ptr<CvBookNote> note = m_selState.note;
    if (!note) {
        // Without a note the live selection itself is made again on each move, in the text or area
        // mode it already has.
        m_reader->select(&m_selState.sel, m_selection.textMode(), m_reader->wholeWord());
        return;
    }
    QVariantMap userData = note->userData();
    userData.insert(QStringLiteral("texSelMode"), m_selState.overText);
    const SelectionPieces list
        = PdfObjCAPI(m_reader->pdfHandle())
              .selectTextRect(m_selState.sel, m_selState.overText, m_reader->wholeWord());
    // An empty answer leaves the note's range as it was for this move.
    if (!list.isEmpty()) {
        userData.insert(QStringLiteral("selLst"), SelectionPiece::toList(list));
        // Read before setStartpos replaces the string, then appended to the new position so that
        // it survives the move. The end position carries no such suffix.
        const QString postFix = note->startposPostFix();
        note->setStartpage(m_selState.sel.startPage);
        note->setEndpage(m_selState.sel.endPage);
        note->setStartpos(NotePosition::format(m_selState.sel.startCVTPoint) + postFix);
        note->setEndpos(NotePosition::format(m_selState.sel.endCVTPoint));
    }
    note->setUserData(userData);
    m_reader->reloadPageNotes();
}

void SelectionGestures::selectionPanEnded()
{
    if (!m_reader->pdfHandle())
        return;
    // With a live selection the drag has already done its work and needs only the menu. A dragged
    // note still has to be committed.
    if (m_selection.pieces())
        m_reader->openSelectionMenu();
    else if (const std::shared_ptr<CvBookNote> note = m_selState.note)
        commitNoteRange(note);
    if (const std::shared_ptr<CvBookNote> focus = m_reader->focusNote())
        m_reader->openNoteMenu(focus);
}

void SelectionGestures::commitNoteRange(const std::shared_ptr<CvBookNote> &note)
{
    QVariantMap userData = note->userData();
    // The pieces stored during the drag are dropped from the note; texSelMode stays in the map and
    // is read just below.
    userData.remove(QStringLiteral("selLst"));
    note->setUserData(userData);
    const bool newTexMode = userData.value(QStringLiteral("texSelMode")).toBool();
    // Posted while the note still holds the dragged range, before the old one is put back.
    fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, m_reader->sender(),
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
    // The group sees the change from old to new: if the drag took the start from page 2 to page 3,
    // the note is back on 2 when the group opens and becomes 3 here.
    note->setStartpage(startpage);
    note->setEndpage(endpage);
    note->setStartpos(startpos);
    note->setEndpos(endpos);
    if (newTexMode)
        note->setWholeWord(m_reader->wholeWord());
    // Drawings placed on the page as comments become the note's own drawings, which follow it.
    QVariantList highlights = note->highlights();
    QVariantList comments = note->notes();
    // Walks backwards because removeAt shifts the items behind the removed one. The moved drawings
    // are therefore appended in reverse: comments A, B arrive in highlights as B, A.
    for (qsizetype i = comments.size() - 1; i >= 0; --i) {
        QVariantMap item = comments.at(i).toMap();
        // Drawings without a pdf_rect stay among the comments, as do comments of other types.
        if (item.value(QStringLiteral("type")).toString() != CvBookNote::kPaintNote
            || !item.contains(QStringLiteral("pdf_rect")))
            continue;
        item.remove(QStringLiteral("type"));
        item.remove(QStringLiteral("paintPdfAll"));
        item.remove(QStringLiteral("sizePdfAll"));
        highlights.append(item);
        comments.removeAt(i);
    }
    // Also true when the note had drawings before and none were moved; the lists are then written
    // back with the same content.
    if (!highlights.isEmpty()) {
        note->setHighlights(highlights);
        note->setNotes(comments); // updateMediaList below turns an empty list into nil
        m_reader->refreshHighlightsLater();
    }
    note->setNote_date(fnd::Clock::now());
    note->updateMediaList();
    // The old picture's media stays: undo may bring the old picture back, and clearUnusedMedias
    // removes media no note names.
    edit.markTopicDirty(m_reader->topicId());
    // The setters above must come before this, or undo would not cover them; the reload follows so
    // that pages draw the committed range.
    edit.commit();
    m_reader->reloadPageNotes();

    // An empty id means that the note has no leader. The leader's links are refreshed in an edit
    // of their own, opened after the range change is committed, and a leader that cannot be found
    // is skipped.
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

// ---- Press and sweep ---------------------------------------------------------------------------

void SelectionGestures::sweepBegan(const ui::GestureRecognizer &recognizer)
{
    if (!m_reader->pdfHandle())
        return;
    if (m_reader->focusNote())
        m_reader->setFocusNote(nullptr);
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Start);
    if (!touch.page)
        return;
    const QPointF c = touch.page->viewToCvt(touch.point);
    // The request and the changed flag are reset even when the touch count then stops the press
    // from selecting.
    m_selState.sel = { touch.pageNo, c, touch.pageNo, c };
    m_selState.selType = 0;
    m_longpressChanged = false;
    if (recognizer.numberOfTouches() != 1)
        return;
    m_reader->selectAt(touch.pageNo, c);
    // A default QSizeF is -1 by -1, so the corners getFarestPoint chooses from are the press point
    // and the points one unit less in x, in y or in both. For a press at (100, 200) and a sweep to
    // (150, 200) it answers (99, 199).
    m_selState.startRect = QRectF(c, QSizeF());
    m_longpressStartText.clear();
    // Kept so that sweepChanged can tell whether the sweep selects anything other than what the
    // press did.
    if (m_selection.pieces() && !m_selection.pieces()->isEmpty() && m_selection.textMode())
        m_longpressStartText = PdfObjCAPI(m_reader->pdfHandle()).copySelToText(*m_selection.pieces(), true);
}

void SelectionGestures::sweepChanged(const ui::GestureRecognizer &recognizer)
{
    if (!m_reader->pdfHandle())
        return;
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Current);
    if (!touch.page)
        return;
    const QPointF c = touch.page->viewToCvt(touch.point);
    _PDF_Selection &sel = m_selState.sel;
    // The dead zone is measured from the press. Once a sweep has moved the end, the start may have
    // gone to another corner, so the saved press point replaces it.
    QPointF r = sel.startCVTPoint;
    const QPointF pressed = m_selState.startRect.topLeft();
    if (sel.endCVTPoint != sel.startCVTPoint && pressed.x() != 0 && pressed.y() != 0)
        r = pressed;
    // After a press at (200, 300) a move to (210, 316) changes nothing, while (217, 300) starts
    // the sweep. Once m_longpressChanged is set the zone no longer applies, and the sweep may come
    // back to the press.
    if (!m_longpressChanged && std::abs(c.x() - r.x()) <= kSweepDeadZone
        && std::abs(c.y() - r.y()) <= kSweepDeadZone)
        return;

    sel.endPage = touch.pageNo;
    sel.endCVTPoint = c;
    // The shifted point serves just to choose the anchor; the end itself keeps the real touch.
    // From page 2 to y 700 on page 3 the anchor is chosen as if the touch were at y -300.
    sel.startCVTPoint = getFarestPoint(
        { c.x(), c.y() - kPageStride * (touch.pageNo - sel.startPage) }, m_selState.startRect);
    const int mode = m_reader->highlightMode();
    // Mode 0 selects text only if both ends lie over text, so the kind of selection can switch
    // during a sweep. Mode 1 is text wherever the ends are, and the other modes select an area.
    const bool texMode = mode == 0 ? m_reader->isOverText(sel.startPage, sel.startCVTPoint)
            && m_reader->isOverText(sel.endPage, sel.endCVTPoint)
                                   : mode == 1;
    m_reader->select(&sel, texMode, m_reader->wholeWord());

    // Over text with the select tool, a sweep that still selects what the press selected has not
    // changed anything yet (the press may have grown a word sideways).
    bool unchanged = false;
    if (m_selection.textMode() && !m_longpressStartText.isEmpty() && mode == 0) {
        // The first test covers a sweep already marked as changed: nothing is left to set, and the
        // text need not be copied from the engine again on each move.
        unchanged = (m_longpressChanged && m_selection.provisional())
            || (m_selection.pieces()
                && PdfObjCAPI(m_reader->pdfHandle()).copySelToText(*m_selection.pieces(), true)
                    == m_longpressStartText);
    }
    if (!unchanged) {
        m_longpressChanged = true;
        m_selection.setProvisional(true);
    }
    m_reader->showSelection();
}

void SelectionGestures::sweepEnded(ui::GestureRecognizer &recognizer)
{
    if (!m_reader->pdfHandle())
        return;
    // Cleared before the check for pieces, so that a sweep that ends with nothing selected does
    // not leave the provisional state on.
    m_selection.setProvisional(false);
    if (!m_selection.pieces())
        return;
    // A real sweep is handed to highlight at once when editing is allowed. A press that never
    // changed the selection, or a sweep where editing is not allowed, shows the selection with its
    // menu instead.
    if (m_longpressChanged && m_reader->isNoteEditable(nullptr)) {
        m_reader->highlight(QVariant::fromValue(&recognizer));
        return;
    }
    m_reader->showSelection();
    m_reader->openSelectionMenu();
}

void SelectionGestures::sweepCancelled()
{
    // The selection made so far is left in place, and neither a highlight nor a menu follows.
    m_selection.setProvisional(false);
}
