// The reader's selection on the pages of a PDF book: a word or a small square at a point, the
// selection of a request, showing it on the page views, grabbing an end of it (or of the focus
// note's selection) and moving it, press-and-sweep, dragging it out of the window, and where the
// selection menu anchors. The gestures drive these; highlight creation, the menus and the
// selection actions read the result (see the text selection block of BookViewController.h).
//
// Two coordinate systems meet here: view coordinates of a page view (y downward) and page
// coordinates of one page (y upward, the page rotation applied). Everything kept in the selection
// and in notes is in page coordinates; touches are converted at the page view.
//
// pdfSelectionParams keys: a word at a point {"textMode": true, "pageNo", "wordpos"}; the square at
// a point {"textMode": false, "startPage", "endPage", "startPos", "endPos"}; a request {"textMode",
// "startPage", "endPage", "startPos", "endPos", "wholeWord"}.
//
// Every operation does nothing while no PDF is open (null pdfHandle).
#include "reader/BookViewController.h"

#include "base/CallTrace.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/MenuController.h"
#include "reader/HighlightPanGesture.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionPanGesture.h"

#include <QLineF>

#include <cmath>

namespace {
// Handle points sit this far above the selection's top-left and below its bottom-right corner; a
// touch nearer than kHandleReach to one grabs it. kNoHandle stands for "no start handle here".
constexpr qreal kHandleLift = 5;
constexpr qreal kHandleReach = 22;
constexpr qreal kNoHandle = 100;
// Half the side of the square selected where there is no word, in view points.
constexpr qreal kSquareHalf = 5;
// A touch this near (view points) a piece of the selection drags the selection out.
constexpr qreal kDragOutMargin = 5;
// A sweep changes nothing until it leaves a square of this half-size (page units) around the press.
constexpr qreal kSweepDeadZone = 16;
// A sweep onto a later page counts its point this many page units further down per page.
constexpr qreal kPageStride = 1000;
// The menu anchors above or below a selection only with more room than this (view points).
constexpr qreal kMenuRoom = 50;
constexpr int kRefreshHighlightsDelayMs = 100;

const QByteArray kRefreshHighlights = QByteArrayLiteral("RefreshHighlights");

int pageOf(const QVariant &piece)
{
    return piece.toMap().value(QStringLiteral("pageNo")).toInt();
}

QRectF rectOf(const QVariant &piece)
{
    return piece.toMap().value(QStringLiteral("rect")).toRectF();
}

// A stored position "x,y[,...]" as its first two numbers; (0, 0) when it has fewer.
QPointF firstPoint(const QString &pos)
{
    const QStringList parts = pos.split(QLatin1Char(','));
    if (parts.size() < 2)
        return {};
    return { parts.at(0).trimmed().toDouble(), parts.at(1).trimmed().toDouble() };
}

QString formatPoint(const QPointF &point)
{
    return QString::asprintf("%f,%f", point.x(), point.y());
}

// A note whose excerpt is text (not a picture): what its handle drag selects.
bool isTextNote(const CvBookNote &note)
{
    return !note.highlight_text().isEmpty() && note.highlight_pic().isEmpty();
}
} // namespace

// ---- Showing the selection ---------------------------------------------------------------------

void BookViewController::refreshSelection(PDFPageScrollView *container)
{
    if (!m_pdfHandle || !container)
        return;
    PDFPageView *page = container->imageView();
    if (!page)
        return;
    // The modes first: handing over the list redraws.
    page->setSelTextMode(m_pdfSelectionTexMode);
    page->setSelTempMode(m_pdfSelectionTempMode);
    page->setSelList(m_pdfSelectionLst.value_or(QVariantList()));
}

void BookViewController::refreshSelection()
{
    CallTrace::record(QStringLiteral("BookViewController::refreshSelection"));
    showSelectionOnPages();
}

void BookViewController::showSelectionOnPages()
{
    if (!m_pdfHandle)
        return;
    for (const auto &page : visiblePages())
        refreshSelection(page.get());
}

void BookViewController::updateSelState()
{
    if (m_pdfSelectionLst && !m_pdfSelectionLst->isEmpty())
        m_selState.sel = findCorrectSelection(*m_pdfSelectionLst, m_pdfSelectionTexMode, 0);
}

bool BookViewController::isPageOfDocument(int page) const
{
    int count = 0;
    return m_pdfHandle && PdfViewGetPageCount(m_pdfHandle, &count) == 0 && page >= 1 && page <= count;
}

bool BookViewController::wholeWordSetting() const
{
    const std::shared_ptr<ReaderPane> pane = readerPane();
    return pane && pane->wholeWord();
}

// ---- Making a selection ------------------------------------------------------------------------

void BookViewController::setPDFSelectionAtPoint(int page, const QPointF &point)
{
    CallTrace::record(QStringLiteral("BookViewController::setPDFSelection:atPoint:"),
        { { QStringLiteral("page"), page }, { QStringLiteral("x"), point.x() },
            { QStringLiteral("y"), point.y() } });
    if (!isPageOfDocument(page))
        return;
    m_pdfSelectionLst.reset();
    m_pdfSelectionParams.clear();
    PdfObjCAPI api(m_pdfHandle);

    const bool word = m_highlightMode == 1 || (m_highlightMode == 0 && isOverText(page, point));
    if (word) {
        m_pdfSelectionTexMode = true;
        m_pdfSelectionLst = api.selectWord(page, point.x(), point.y());
        m_pdfSelectionParams = { { QStringLiteral("textMode"), true }, { QStringLiteral("pageNo"), page },
            { QStringLiteral("wordpos"), point } };
        updateSelState();
    }
    if (!word || m_pdfSelectionLst->isEmpty()) {
        // No word there: a square of 2 x kSquareHalf view points, in this page's units. A page
        // turned a quarter shows its height across the view.
        double x0 = 0, y0 = 0, width = 0, height = 0;
        PdfViewGetPageMediabox(m_pdfHandle, page, &x0, &y0, &width, &height);
        const int rotation = PdfViewGetPageRotation(m_pdfHandle, page);
        const double across = (rotation == 90 || rotation == 270) ? height : width;
        // The page's own view measures the scale; the current page's when that one is not shown.
        PDFPageView *view = nullptr;
        for (const auto &container : visiblePages())
            if (container->index() + 1 == quint64(page))
                view = container->imageView();
        if (!view)
            if (const auto current = currPageView())
                view = current->imageView();
        const double viewWidth = view ? view->bounds().width() : 0;
        const double scale = viewWidth > 0 ? across / viewWidth : 1;
        const QPointF l(kSquareHalf * scale, kSquareHalf * scale);
        _PDF_Selection square;
        square.startPage = square.endPage = page;
        square.startCVTPoint = point - l;
        square.endCVTPoint = point + l;
        m_pdfSelectionTexMode = false;
        m_pdfSelectionLst = api.selectTextRect(square, false, false);
        m_pdfSelectionParams = { { QStringLiteral("textMode"), false }, { QStringLiteral("startPage"), page },
            { QStringLiteral("endPage"), page }, { QStringLiteral("startPos"), square.startCVTPoint },
            { QStringLiteral("endPos"), square.endCVTPoint } };
    }
    showSelectionOnPages();
}

void BookViewController::setPDFSelection(const _PDF_Selection *sel, bool texSelMode, bool wholeWord)
{
    CallTrace::record(QStringLiteral("BookViewController::setPDFSelection:texSelMode:wholeWord:"));
    // A request naming a page the document lacks is not a selection: what is shown stays.
    if (!m_pdfHandle || (sel && (!isPageOfDocument(sel->startPage) || !isPageOfDocument(sel->endPage))))
        return;
    m_pdfSelectionLst.reset();
    m_pdfSelectionParams.clear();
    m_pdfSelectionTexMode = texSelMode;
    if (sel) {
        m_pdfSelectionLst = PdfObjCAPI(m_pdfHandle).selectTextRect(*sel, texSelMode, wholeWord);
        m_pdfSelectionParams = { { QStringLiteral("textMode"), texSelMode },
            { QStringLiteral("startPage"), sel->startPage }, { QStringLiteral("endPage"), sel->endPage },
            { QStringLiteral("startPos"), sel->startCVTPoint },
            { QStringLiteral("endPos"), sel->endCVTPoint }, { QStringLiteral("wholeWord"), wholeWord } };
    }
    showSelectionOnPages();
}

// ---- Helpers -----------------------------------------------------------------------------------

bool BookViewController::isOverText(int pageNo, const QPointF &point) const
{
    if (!m_pdfHandle)
        return false;
    PdfObjCAPI api(m_pdfHandle);
    return NoteSelectionList::isOverText(api, pageNo, point.x(), point.y());
}

QPointF BookViewController::getFarestPoint(const QPointF &point, const QRectF &rect)
{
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
        if (d > bestDistance) {
            best = corners[i];
            bestDistance = d;
        }
    }
    return best;
}

BookViewController::PageTouch BookViewController::pageTouch(
    const ui::GestureRecognizer &recognizer, TouchPoint which) const
{
    PageTouch touch;
    ui::View *view = readerView();
    if (!view)
        return touch;
    const auto *selectionPan = dynamic_cast<const SelectionPanGesture *>(&recognizer);
    const auto *highlightPan = dynamic_cast<const HighlightPanGesture *>(&recognizer);
    // Where the touch is in the reader's view, to find the page under it.
    QPointF inReader = recognizer.locationInView(view);
    if (which == TouchPoint::Start && selectionPan)
        inReader = selectionPan->panStartInView(view);
    else if (which == TouchPoint::Start && highlightPan)
        inReader = view->convertPointFrom(highlightPan->startPos(), recognizer.view());
    const std::shared_ptr<PDFPageScrollView> container = currPageViewOfPoint(inReader);
    touch.page = container ? container->imageView() : nullptr;
    if (!touch.page)
        return touch;
    touch.pageNo = int(container->index()) + 1;
    touch.point = which == TouchPoint::Start && selectionPan ? selectionPan->panStartInView(touch.page)
                                                             : touch.page->convertPointFrom(inReader, view);
    return touch;
}

// ---- Grabbing an end ---------------------------------------------------------------------------

int BookViewController::willModifySelection(
    const QPointF &point, qint64 pageNo, PDFPageView *inView, const QVariantList &selList) const
{
    if (selList.isEmpty() || !inView)
        return 0;
    qreal d1 = kNoHandle;
    if (pageNo == pageOf(selList.first())) {
        const QRectF r1 = inView->cvtRectToView(rectOf(selList.first()));
        d1 = QLineF(point, QPointF(r1.x(), r1.y() - kHandleLift)).length();
    }
    if (pageNo != pageOf(selList.last()))
        return d1 < kHandleReach ? 1 : 0;
    const QRectF r2 = inView->cvtRectToView(rectOf(selList.last()));
    const qreal d2 = QLineF(point, QPointF(r2.x() + r2.width(), r2.y() + r2.height() + kHandleLift)).length();
    if (d1 < kHandleReach && d2 < kHandleReach)
        return d2 > d1 ? 1 : 2; // a tie grabs the end
    if (d1 < kHandleReach)
        return 1;
    return d2 < kHandleReach ? 2 : 0;
}

BookViewController::SelectionGrab BookViewController::willModifySelection(
    const QPointF &point, qint64 pageNo, PDFPageView *inView) const
{
    SelectionGrab grab;
    if (!inView)
        return grab;
    if (m_pdfSelectionLst) {
        grab.ret = willModifySelection(point, pageNo, inView, *m_pdfSelectionLst);
        if (grab.ret != 0) {
            grab.selLst = *m_pdfSelectionLst;
            return grab;
        }
    }
    // Only the focus note's ends can be grabbed, and only while it may be edited.
    if (!m_focusNote)
        return grab;
    const PDFPageView::NoteList &notes = inView->bookNotes();
    for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
        const std::shared_ptr<CvBookNote> &note = *it;
        if (!note || note->noteid().isEmpty() || note->noteid() != m_focusNote->noteid()
            || !isNoteEditable(note.get()))
            continue;
        const QVariantList list = note->userData().value(QStringLiteral("selLst")).toList();
        grab.ret = willModifySelection(point, pageNo, inView, list);
        if (grab.ret != 0) {
            grab.selLst = list;
            grab.note = note;
            return grab;
        }
    }
    return {};
}

// ---- Dragging the selection out of the window --------------------------------------------------

bool BookViewController::checkDraggingSelection(ui::GestureRecognizer &recognizer)
{
    m_pdfSelectionDraggingMode = false;
    if (!m_pdfHandle || !m_pdfSelectionLst)
        return false;
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Start);
    if (!touch.page)
        return false;
    for (const QVariant &piece : std::as_const(*m_pdfSelectionLst)) {
        if (pageOf(piece) != touch.pageNo)
            continue;
        const QRectF area = touch.page->cvtRectToView(rectOf(piece))
                                .adjusted(-kDragOutMargin, -kDragOutMargin, kDragOutMargin, kDragOutMargin);
        if (!area.contains(touch.point))
            continue;
        m_pdfSelectionDraggingMode = true;
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("StartDraggingPdfSelection"),
            static_cast<const void *>(this),
            { { QStringLiteral("draggingPosition"), touch.page->convertPointTo(touch.point, nullptr) } });
        break;
    }
    return m_pdfSelectionDraggingMode;
}

// ---- Handle drag -------------------------------------------------------------------------------

void BookViewController::selectionPanBegan(ui::GestureRecognizer &recognizer)
{
    CallTrace::record(QStringLiteral("BookViewController::selectionPanBegan"));
    if (!m_pdfHandle)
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
        if (!m_pdfSelectionLst || m_pdfSelectionLst->isEmpty())
            return;
        const QRectF first = rectOf(m_pdfSelectionLst->first());
        const QPointF corner = touch.page->cvtToView({ first.x() + first.width(), first.y() });
        info = willModifySelection(corner, touch.pageNo, touch.page);
        if (info.ret == 0)
            return;
        m_directDragSelection = true;
    }

    const std::shared_ptr<CvBookNote> note = info.note;
    m_selState.selType = int(info.ret);
    m_selState.note = note;
    const bool texMode = note ? isTextNote(*note) : m_pdfSelectionTexMode;
    m_selState.sel = findCorrectSelection(info.selLst, texMode, m_selState.selType);
    m_selState.overText = texMode;
    if (note) {
        m_selState.backup_spage = note->startpage().toInt();
        m_selState.backup_epage = note->endpage().toInt();
        m_selState.backup_spos = firstPoint(note->startpos());
        m_selState.backup_epos = firstPoint(note->endpos());
        QVariantMap userData = note->userData();
        userData.insert(QStringLiteral("texSelMode"), texMode);
        note->setUserData(userData);
        if (m_pdfSelectionLst)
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
    CallTrace::record(QStringLiteral("BookViewController::selectionPanChanged"));
    if (!m_pdfHandle || m_selState.selType == 0 || recognizer.numberOfTouches() < 1)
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
        setPDFSelection(&m_selState.sel, m_pdfSelectionTexMode, wholeWordSetting());
        return;
    }
    QVariantMap userData = note->userData();
    userData.insert(QStringLiteral("texSelMode"), m_selState.overText);
    const QVariantList list
        = PdfObjCAPI(m_pdfHandle).selectTextRect(m_selState.sel, m_selState.overText, wholeWordSetting());
    // An empty answer leaves the note's range as it was for this move.
    if (!list.isEmpty()) {
        userData.insert(QStringLiteral("selLst"), list);
        const QString postFix = note->startposPostFix();
        note->setStartpage(m_selState.sel.startPage);
        note->setEndpage(m_selState.sel.endPage);
        note->setStartpos(formatPoint(m_selState.sel.startCVTPoint) + postFix);
        note->setEndpos(formatPoint(m_selState.sel.endCVTPoint));
    }
    note->setUserData(userData);
    reloadVisibleNotes();
}

void BookViewController::selectionPanEnded(ui::GestureRecognizer &)
{
    CallTrace::record(QStringLiteral("BookViewController::selectionPanEnded"));
    if (!m_pdfHandle)
        return;
    if (m_pdfSelectionLst)
        openSelectionMenu();
    else if (const std::shared_ptr<CvBookNote> note = m_selState.note)
        commitNoteRange(note);
    if (m_focusNote)
        openNoteEditContextMenu(m_focusNote);
}

void BookViewController::commitNoteRange(const std::shared_ptr<CvBookNote> &note)
{
    QVariantMap userData = note->userData();
    userData.remove(QStringLiteral("selLst"));
    note->setUserData(userData);
    const bool newTexMode = userData.value(QStringLiteral("texSelMode")).toBool();
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("ReloadDigestNotes"),
        static_cast<const void *>(this),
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
    note->setStartpos(formatPoint(m_selState.backup_spos) + postFix);
    note->setEndpos(formatPoint(m_selState.backup_epos));
    note->setHighlight_pic({});
    note->setHighlight_text(QString());

    CvUndoManager *undo = CvUndoManager::sharedInstance();
    undo->beginUndoGroup(QStringLiteral("changeHighlightRange"),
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
    undo->endUndoGroup();

    // The old picture's media stays: undo may bring the old picture back, and clearUnusedMedias
    // removes media no note names.
    CvModelTool::sharedInstance()->setTopicDirty(m_currTopicId);
    reloadVisibleNotes();

    if (const QString leaderId = note->groupnoteid(); !leaderId.isEmpty()) {
        if (const auto leader = CvModelTool::sharedInstance()->getNoteFromId(leaderId)) {
            undo->beginUndoGroup(QStringLiteral("refreshNotelinks"),
                { { QStringLiteral("noteid"), leader->noteid() },
                    { QStringLiteral("topicid"), leader->topicid() } });
            leader->refreshNotelinks();
            undo->endUndoGroup();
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
    CallTrace::record(QStringLiteral("BookViewController::sweepBegan"));
    if (!m_pdfHandle)
        return;
    if (m_focusNote)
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
    if (m_pdfSelectionLst && !m_pdfSelectionLst->isEmpty() && m_pdfSelectionTexMode)
        m_longpressStartText = PdfObjCAPI(m_pdfHandle).copySelToText(*m_pdfSelectionLst, true);
}

void BookViewController::sweepChanged(ui::GestureRecognizer &recognizer)
{
    CallTrace::record(QStringLiteral("BookViewController::sweepChanged"));
    if (!m_pdfHandle)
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
    if (m_pdfSelectionTexMode && !m_longpressStartText.isEmpty() && m_highlightMode == 0) {
        unchanged = (m_longpressChanged && m_pdfSelectionTempMode)
            || (m_pdfSelectionLst
                && PdfObjCAPI(m_pdfHandle).copySelToText(*m_pdfSelectionLst, true) == m_longpressStartText);
    }
    if (!unchanged) {
        m_longpressChanged = true;
        m_pdfSelectionTempMode = true;
    }
    showSelectionOnPages();
}

void BookViewController::sweepEnded(ui::GestureRecognizer &recognizer)
{
    CallTrace::record(QStringLiteral("BookViewController::sweepEnded"));
    if (!m_pdfHandle)
        return;
    m_pdfSelectionTempMode = false;
    if (!m_pdfSelectionLst)
        return;
    if (m_longpressChanged && isNoteEditable(nullptr)) {
        highlight(QVariant::fromValue(&recognizer));
        return;
    }
    showSelectionOnPages();
    openSelectionMenu();
}

void BookViewController::sweepCancelled(ui::GestureRecognizer &)
{
    CallTrace::record(QStringLiteral("BookViewController::sweepCancelled"));
    m_pdfSelectionTempMode = false;
}

// ---- The selection menu's anchor ---------------------------------------------------------------

void BookViewController::openSelectionMenu()
{
    if (!m_pdfSelectionLst)
        return;
    bool atTop = false;
    const QPointF point = getContextPoint(*m_pdfSelectionLst, &atTop);
    if (point == QPointF(-1, -1))
        return;
    openContextualMenuAt(point, atTop);
    showContextMenu(true);
}

QPointF BookViewController::getContextPoint(const QVariantList &pieces, bool *atTop) const
{
    if (atTop)
        *atTop = false;
    const QPointF none(-1, -1);
    ui::View *content = readerView();
    if (pieces.isEmpty() || !content)
        return none;
    QVariantList used;
    for (const QVariant &piece : pieces)
        if (pageOf(piece) == m_currPage)
            used.append(piece);
    std::shared_ptr<PDFPageScrollView> container = used.isEmpty() ? nullptr : currPageView();
    if (!container) {
        used = pieces;
        for (const auto &page : visiblePages()) {
            const int no = int(page->index()) + 1;
            if (no == pageOf(pieces.first()) || no == pageOf(pieces.last())) {
                container = page;
                break;
            }
        }
    }
    PDFPageView *page = container ? container->imageView() : nullptr;
    if (!page)
        return none;
    const QRectF first = rectOf(used.first());
    const QRectF last = rectOf(used.last());
    const QPointF top
        = page->convertPointTo(page->cvtToView(QPointF(first.x(), first.y() + first.height())), content);
    const QPointF bottom
        = page->convertPointTo(page->cvtToView(QPointF(last.x() + last.width(), last.y())), content);
    const QRectF bounds = content->bounds();
    const qreal above = top.y() - bounds.y();
    const qreal below = bounds.height() - (bottom.y() - bounds.y());
    if (qMax(above, below) > kMenuRoom) {
        if (above > below) {
            if (atTop)
                *atTop = true;
            return top;
        }
        return bottom;
    }
    return m_currentTapPoint.value_or(bounds.center());
}
