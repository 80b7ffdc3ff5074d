// SelectionModel: the reader's selection, made through the engine bridge.
#include "reader/SelectionModel.h"

#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"

// Page numbers count from 1, so in a 10-page document 1 and 10 pass while 0 and 11 fail. A missing
// document, or a page count call that returns anything but 0, also fails.
bool SelectionModel::isPageOfDocument(PdfModel *pdf, int page)
{
    int count = 0;
    return pdf && PdfViewGetPageCount(pdf, &count) == 0 && page >= 1 && page <= count;
}

// The page is checked before clear(), so a refused call leaves the old selection whole.
bool SelectionModel::selectAt(PdfModel *pdf, int page, const QPointF &point, bool word, double squareHalf)
{
    if (!isPageOfDocument(pdf, page))
        return false;
    clear();
    PdfObjCAPI api(pdf);
    if (word) {
        m_textMode = true;
        m_pieces = api.selectWord(page, point.x(), point.y());
        m_request.kind = Request::Kind::Word;
        m_request.textMode = true;
        m_request.startPage = m_request.endPage = page;
        m_request.wordPos = point;
        // An empty word list is not kept: control falls through, and the square below replaces
        // both pieces and request.
        if (!m_pieces->isEmpty())
            return true;
    }
    // No word there: a square around the point.
    const QPointF half(squareHalf, squareHalf);
    _PDF_Selection square;
    square.startPage = square.endPage = page;
    // A point of (100, 200) with squareHalf 10 gives corners (90, 190) and (110, 210).
    square.startCVTPoint = point - half;
    square.endCVTPoint = point + half;
    m_textMode = false;
    m_pieces = api.selectTextRect(square, false, false);
    // Starting from a fresh request drops the Word kind, text mode and wordPos that a failed word
    // attempt left behind; otherwise reselect() would ask with text mode on.
    m_request = Request();
    m_request.kind = Request::Kind::Range;
    m_request.startPage = m_request.endPage = page;
    m_request.startPos = square.startCVTPoint;
    m_request.endPos = square.endCVTPoint;
    return true;
}

bool SelectionModel::select(PdfModel *pdf, const _PDF_Selection *selection, bool textMode, bool wholeWord)
{
    // Null passes this check because it names no page; it then clears the selection but still
    // takes over textMode.
    if (!pdf
        || (selection
            && (!isPageOfDocument(pdf, selection->startPage) || !isPageOfDocument(pdf, selection->endPage))))
        return false;
    clear();
    m_textMode = textMode;
    if (!selection)
        return true;
    m_pieces = PdfObjCAPI(pdf).selectTextRect(*selection, textMode, wholeWord);
    m_request.kind = Request::Kind::Range;
    m_request.textMode = textMode;
    m_request.wholeWord = wholeWord;
    m_request.startPage = selection->startPage;
    m_request.endPage = selection->endPage;
    m_request.startPos = selection->startCVTPoint;
    m_request.endPos = selection->endCVTPoint;
    return true;
}

void SelectionModel::setPieces(const SelectionPieces &pieces, bool textMode)
{
    m_pieces = pieces;
    m_textMode = textMode;
    // With the request back at Kind::None, reselect() leaves the engine alone for these pieces.
    m_request = Request();
}

// Text mode and the provisional flag survive a clear; callers here set the text mode themselves.
void SelectionModel::clear()
{
    m_pieces.reset();
    m_request = Request();
}

// Called for its effect on the engine: the returned pieces are dropped and m_pieces stays
// untouched, so the method can be const.
void SelectionModel::reselect(PdfModel *pdf) const
{
    if (!pdf || m_request.kind == Request::Kind::None)
        return;
    PdfObjCAPI api(pdf);
    if (m_request.kind == Request::Kind::Word) {
        api.selectWord(m_request.startPage, m_request.wordPos.x(), m_request.wordPos.y());
        return;
    }
    _PDF_Selection selection;
    selection.startPage = m_request.startPage;
    selection.startCVTPoint = m_request.startPos;
    selection.endPage = m_request.endPage;
    selection.endCVTPoint = m_request.endPos;
    api.selectTextRect(selection, m_request.textMode, m_request.wholeWord);
}

// Does not call reselect() itself, so a caller that needs the engine to match the request must do
// that first. An empty piece list still reaches the engine.
QString SelectionModel::text(PdfModel *pdf, bool fromPieces) const
{
    if (!pdf || !m_pieces)
        return QString();
    return PdfObjCAPI(pdf).copySelToText(*m_pieces, fromPieces);
}
