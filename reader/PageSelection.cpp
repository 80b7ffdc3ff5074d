// The reader's selection on its PDF pages: made at a point or from a request, shown on the page
// views, and where its menu anchors. The pieces live in the reader's SelectionModel.
#include "reader/PageSelection.h"

#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "platform/uikit/View.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/SelectionGestures.h"
#include "reader/SelectionModel.h"

PageSelection::PageSelection(SelectionModel &selection, std::unique_ptr<Reader> reader)
    : m_selection(selection)
    , m_reader(std::move(reader))
{
}

PageSelection::~PageSelection() = default;

// ---- Showing the selection ---------------------------------------------------------------------

void PageSelection::refreshSelection(PDFPageScrollView *container)
{
    // Without an open document the page views keep what they last showed.
    if (!m_reader->pdfHandle() || !container)
        return;
    PDFPageView *page = container->imageView();
    if (!page)
        return;
    // The modes first: handing over the list redraws.
    page->setSelTextMode(m_selection.textMode());
    page->setSelTempMode(m_selection.provisional());
    // With no selection an empty list is handed over, which takes the old pieces off the page.
    page->setSelList(m_selection.pieces().value_or(SelectionPieces()));
}

void PageSelection::refreshSelection()
{
    if (!m_reader->pdfHandle())
        return;
    for (const auto &page : m_reader->containers())
        refreshSelection(page.get());
}

void PageSelection::setPdfSelectionPieces(const SelectionPieces &pieces, bool texSelMode)
{
    // This does not call refreshSelection, so a caller that wants the page views to show the new
    // pieces has to do so.
    m_selection.setPieces(pieces, texSelMode);
    updateSelState();
}

void PageSelection::updateSelState()
{
    // With no pieces the gestures keep the request they had.
    if (m_selection.pieces() && !m_selection.pieces()->isEmpty())
        m_reader->selectionGestures().selState().sel
            = m_reader->correctedRequest(*m_selection.pieces(), m_selection.textMode(), 0);
}

bool PageSelection::isPageOfDocument(int page) const
{
    PdfModel *pdf = m_reader->pdfHandle();
    int count = 0;
    // The count is used only when the engine answers 0. In a document of 10 pages, 1 and 10 pass
    // while 0 and 11 fail.
    return pdf && PdfViewGetPageCount(pdf, &count) == 0 && page >= 1 && page <= count;
}

// ---- Making a selection ------------------------------------------------------------------------

void PageSelection::setPDFSelectionAtPoint(int page, const QPointF &point)
{
    if (!isPageOfDocument(page))
        return;
    PdfModel *pdf = m_reader->pdfHandle();
    // A square of 2 x kSquareHalf view points where there is no word, in this page's units. A
    // page turned a quarter shows its height across the view.
    double x0 = 0, y0 = 0, width = 0, height = 0;
    PdfViewGetPageMediabox(pdf, page, &x0, &y0, &width, &height);
    const int rotation = PdfViewGetPageRotation(pdf, page);
    const double across = (rotation == 90 || rotation == 270) ? height : width;
    // The page's own view measures the scale; the current page's when that one is not shown.
    PDFPageView *view = nullptr;
    // Container indexes start at 0 and page numbers at 1.
    for (const auto &container : m_reader->containers())
        if (container->index() + 1 == quint64(page))
            view = container->imageView();
    if (!view)
        if (const auto current = m_reader->currentContainer())
            view = current->imageView();
    const double viewWidth = view ? view->bounds().width() : 0;
    // Page units per view point. A page 600 units across in a view 300 points wide gives 2, so the
    // half side becomes 10 units. Without a measurable view the scale is 1 and the half side is 5
    // units.
    const double scale = viewWidth > 0 ? across / viewWidth : 1;

    const qint64 tool = m_reader->highlightMode();
    // The text tool takes the word wherever the point is, the select tool only over text, and the
    // other tools get the square. The engine is asked about text for the select tool alone.
    const bool word = tool == 1 || (tool == 0 && isOverText(page, point));
    m_selection.selectAt(pdf, page, point, word, kSquareHalf * scale);
    // Only a word passes its corrected corners on to the gestures here; after a square their
    // request is not updated by this step.
    if (m_selection.request().kind == SelectionModel::Request::Kind::Word)
        updateSelState();
    refreshSelection();
}

void PageSelection::setPDFSelection(const _PDF_Selection *sel, bool texSelMode, bool wholeWord)
{
    // A request naming a page the document lacks is not a selection: what is shown stays.
    if (m_selection.select(m_reader->pdfHandle(), sel, texSelMode, wholeWord))
        refreshSelection();
}

bool PageSelection::isOverText(int pageNo, const QPointF &point) const
{
    PdfModel *pdf = m_reader->pdfHandle();
    if (!pdf)
        return false;
    PdfObjCAPI api(pdf);
    return NoteSelectionList::isOverText(api, pageNo, point.x(), point.y());
}

// ---- The selection menu's anchor ---------------------------------------------------------------

void PageSelection::openSelectionMenu()
{
    if (!m_selection.pieces())
        return;
    bool atTop = false;
    const QPointF point = getContextPoint(*m_selection.pieces(), &atTop);
    // (-1, -1) is how getContextPoint reports that there is no anchor, so no menu opens.
    if (point == QPointF(-1, -1))
        return;
    m_reader->openMenuAt(point, atTop);
    m_reader->showNoteMenus();
}

QPointF PageSelection::getContextPoint(const SelectionPieces &pieces, bool *atTop) const
{
    if (atTop)
        *atTop = false;
    const QPointF none(-1, -1);
    ui::View *content = m_reader->view();
    if (pieces.isEmpty() || !content)
        return none;
    // Pieces on the current page come first, so a selection running over pages 3 to 5 anchors on
    // page 4 while that is current.
    SelectionPieces used;
    const int current = m_reader->currentPage();
    for (const SelectionPiece &piece : pieces)
        if (piece.pageNo == current)
            used.append(piece);
    std::shared_ptr<PDFPageScrollView> container = used.isEmpty() ? nullptr : m_reader->currentContainer();
    // Reached when the current page holds no piece or its container is not placed. All pieces
    // count again, and the first container with the first or last piece's page is taken.
    if (!container) {
        used = pieces;
        for (const auto &page : m_reader->containers()) {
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
    // Page y runs upward, so y plus height is the upper edge. The two anchors are the top left
    // corner of the first piece and the bottom right corner of the last, both converted to the
    // reader's view.
    const QPointF top
        = page->convertPointTo(page->cvtToView(QPointF(first.x(), first.y() + first.height())), content);
    const QPointF bottom
        = page->convertPointTo(page->cvtToView(QPointF(last.x() + last.width(), last.y())), content);
    const QRectF bounds = content->bounds();
    const qreal above = top.y() - bounds.y();
    const qreal below = bounds.height() - (bottom.y() - bounds.y());
    // In a view 800 high with the selection from 200 to 300, above is 200 and below is 500, so the
    // menu anchors at the bottom. Equal room also goes to the bottom.
    if (qMax(above, below) > kMenuRoom) {
        if (above > below) {
            if (atTop)
                *atTop = true;
            return top;
        }
        return bottom;
    }
    // Too little room on both sides, as when the selection fills the view; atTop stays false.
    return m_reader->tapPoint().value_or(bounds.center());
}
