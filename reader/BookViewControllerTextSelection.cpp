// The reader's selection on the pages of a PDF book: a word or a small square at a point, the
// selection of a request, showing it on the page views, and where the selection menu anchors.
// The gestures that make and change it are the SelectionGestures part (fed and answered in
// BookViewControllerSelectionDrag.cpp); highlight creation, the menus and the selection actions
// read the result (see the text selection block of BookViewController.h).
//
// The selection itself, its pieces and the request that made them, is the SelectionModel part;
// this file feeds it points and requests and shows what it holds. Points are page coordinates
// (y upward, the page rotation applied).
//
// Every operation does nothing while no PDF is open (null pdfHandle).
#include "reader/BookViewController.h"

#include "model/CvBookNote.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionGestures.h"

namespace {
// Half the side of the square selected where there is no word, in view points.
constexpr qreal kSquareHalf = 5;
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
        m_selectionGestures->selState().sel
            = findCorrectSelection(*m_selection.pieces(), m_selection.textMode(), 0);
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
    return m_gestures->currentTapPoint().value_or(bounds.center());
}
