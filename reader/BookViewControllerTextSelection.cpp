// The reader's selection on the pages of a PDF book: a word or a small square at a point, the
// selection of a request, showing it on the page views, which end of it (or of the focus note's
// selection) a touch takes, dragging it out of the window, and where the selection menu anchors.
// The gestures drive these, the drags through BookViewControllerSelectionDrag.cpp; highlight
// creation, the menus and the selection actions read the result (see the text selection block of
// BookViewController.h).
//
// Two coordinate systems meet here: view coordinates of a page view (y downward) and page
// coordinates of one page (y upward, the page rotation applied). Everything kept in the selection
// and in notes is in page coordinates; touches are converted at the page view.
//
// The selection itself, its pieces and the request that made them, is the SelectionModel part;
// this file feeds it points and requests and shows what it holds.
//
// Every operation does nothing while no PDF is open (null pdfHandle).
#include "reader/BookViewController.h"

#include "model/CvBookNote.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "reader/HighlightPanGesture.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderNotifications.h"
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
// The menu anchors above or below a selection only with more room than this (view points).
constexpr qreal kMenuRoom = 50;

} // namespace

// ---- Showing the selection ---------------------------------------------------------------------

void BookViewController::refreshSelection(PDFPageScrollView *container)
{
    if (!pdfHandle() || !container)
        return;
    PDFPageView *page = container->imageView();
    if (!page)
        return;
    // The modes first: handing over the list redraws.
    page->setSelTextMode(m_selection.textMode());
    page->setSelTempMode(m_selection.provisional());
    page->setSelList(m_selection.pieces().value_or(SelectionPieces()));
}

void BookViewController::refreshSelection()
{
    if (!pdfHandle())
        return;
    for (const auto &page : visiblePages())
        refreshSelection(page.get());
}

void BookViewController::updateSelState()
{
    if (m_selection.pieces() && !m_selection.pieces()->isEmpty())
        m_selState.sel = findCorrectSelection(*m_selection.pieces(), m_selection.textMode(), 0);
}

bool BookViewController::isPageOfDocument(int page) const
{
    int count = 0;
    return pdfHandle() && PdfViewGetPageCount(pdfHandle(), &count) == 0 && page >= 1 && page <= count;
}

bool BookViewController::wholeWordSetting() const
{
    const std::shared_ptr<ReaderPane> pane = readerPane();
    return pane && pane->wholeWord();
}

// ---- Making a selection ------------------------------------------------------------------------

void BookViewController::setPDFSelectionAtPoint(int page, const QPointF &point)
{
    if (!isPageOfDocument(page))
        return;
    // A square of 2 x kSquareHalf view points where there is no word, in this page's units. A
    // page turned a quarter shows its height across the view.
    double x0 = 0, y0 = 0, width = 0, height = 0;
    PdfViewGetPageMediabox(pdfHandle(), page, &x0, &y0, &width, &height);
    const int rotation = PdfViewGetPageRotation(pdfHandle(), page);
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

    const bool word = m_highlightMode == 1 || (m_highlightMode == 0 && isOverText(page, point));
    m_selection.selectAt(pdfHandle(), page, point, word, kSquareHalf * scale);
    if (m_selection.request().kind == SelectionModel::Request::Kind::Word)
        updateSelState();
    refreshSelection();
}

void BookViewController::setPDFSelection(const _PDF_Selection *sel, bool texSelMode, bool wholeWord)
{
    // A request naming a page the document lacks is not a selection: what is shown stays.
    if (m_selection.select(pdfHandle(), sel, texSelMode, wholeWord))
        refreshSelection();
}

// ---- Helpers -----------------------------------------------------------------------------------

bool BookViewController::isOverText(int pageNo, const QPointF &point) const
{
    if (!pdfHandle())
        return false;
    PdfObjCAPI api(pdfHandle());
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
    const QPointF &point, qint64 pageNo, PDFPageView *inView, const SelectionPieces &selList) const
{
    if (selList.isEmpty() || !inView)
        return 0;
    qreal d1 = kNoHandle;
    if (pageNo == selList.first().pageNo) {
        const QRectF r1 = inView->cvtRectToView(selList.first().rect);
        d1 = QLineF(point, QPointF(r1.x(), r1.y() - kHandleLift)).length();
    }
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

BookViewController::SelectionGrab BookViewController::willModifySelection(
    const QPointF &point, qint64 pageNo, PDFPageView *inView) const
{
    SelectionGrab grab;
    if (!inView)
        return grab;
    if (m_selection.pieces()) {
        grab.ret = willModifySelection(point, pageNo, inView, *m_selection.pieces());
        if (grab.ret != 0) {
            grab.selLst = *m_selection.pieces();
            return grab;
        }
    }
    // Only the focus note's ends can be grabbed, and only while it may be edited.
    if (!focusNote())
        return grab;
    const PDFPageView::NoteList &notes = inView->bookNotes();
    for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
        const std::shared_ptr<CvBookNote> &note = *it;
        if (!note || note->noteid().isEmpty() || note->noteid() != focusNote()->noteid()
            || !isNoteEditable(note.get()))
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

// ---- Dragging the selection out of the window --------------------------------------------------

bool BookViewController::checkDraggingSelection(ui::GestureRecognizer &recognizer)
{
    m_pdfSelectionDraggingMode = false;
    if (!pdfHandle() || !m_selection.pieces())
        return false;
    const PageTouch touch = pageTouch(recognizer, TouchPoint::Start);
    if (!touch.page)
        return false;
    for (const SelectionPiece &piece : std::as_const(*m_selection.pieces())) {
        if (piece.pageNo != touch.pageNo)
            continue;
        const QRectF area = touch.page->cvtRectToView(piece.rect)
                                .adjusted(-kDragOutMargin, -kDragOutMargin, kDragOutMargin, kDragOutMargin);
        if (!area.contains(touch.point))
            continue;
        m_pdfSelectionDraggingMode = true;
        fnd::NotificationCenter::defaultCenter().post(notif::kStartDraggingPdfSelection,
            static_cast<const void *>(this),
            { { QStringLiteral("draggingPosition"), touch.page->convertPointTo(touch.point, nullptr) } });
        break;
    }
    return m_pdfSelectionDraggingMode;
}

// ---- The selection menu's anchor ---------------------------------------------------------------

void BookViewController::openSelectionMenu()
{
    if (!m_selection.pieces())
        return;
    bool atTop = false;
    const QPointF point = getContextPoint(*m_selection.pieces(), &atTop);
    if (point == QPointF(-1, -1))
        return;
    openContextualMenuAt(point, atTop);
    showContextMenu(true);
}

QPointF BookViewController::getContextPoint(const SelectionPieces &pieces, bool *atTop) const
{
    if (atTop)
        *atTop = false;
    const QPointF none(-1, -1);
    ui::View *content = readerView();
    if (pieces.isEmpty() || !content)
        return none;
    SelectionPieces used;
    for (const SelectionPiece &piece : pieces)
        if (piece.pageNo == m_currPage)
            used.append(piece);
    std::shared_ptr<PDFPageScrollView> container = used.isEmpty() ? nullptr : currPageView();
    if (!container) {
        used = pieces;
        for (const auto &page : visiblePages()) {
            const int no = int(page->index()) + 1;
            if (no == pieces.first().pageNo || no == pieces.last().pageNo) {
                container = page;
                break;
            }
        }
    }
    PDFPageView *page = container ? container->imageView() : nullptr;
    if (!page)
        return none;
    const QRectF first = used.first().rect;
    const QRectF last = used.last().rect;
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
