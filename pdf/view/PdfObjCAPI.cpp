// PdfObjCAPI: the bridge object, selections, copied text and pictures of areas.
#include "pdf/view/PdfObjCAPI.h"

#include "pdf/BaseEngine.h"
#include "pdf/TextSelection.h"
#include "pdf/view/DisplayModel.h"
#include "pdf/view/PageWorkingSpace.h"
#include "pdf/view/PdfView.h"
#include "pdf/view/SelectionText.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

// A selection's width in pixels when its page box is copied whole.
constexpr double kCopyWidth = 1680;

DRect toDRect(const QRectF &r)
{
    return { r.x(), r.y(), r.width(), r.height() };
}

QRectF toQRect(const DRect &r)
{
    return QRectF(r.x, r.y, r.width, r.height);
}

// Areas that do not meet come out with zero width or height, not a negative one: spans 0 to 10 and
// 20 to 30 give max(0, 10 - 20) = 0. Callers test for sizes above zero.
DRect intersected(const DRect &a, const DRect &b)
{
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return { x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0) };
}

SelectionPiece pieceOf(int page, const DRect &rect)
{
    SelectionPiece piece;
    piece.pageNo = page;
    piece.rect = toQRect(rect);
    return piece;
}

SelectionPieces piecesOf(const std::vector<TextSelectionRect> &rects)
{
    SelectionPieces pieces;
    pieces.reserve(qsizetype(rects.size()));
    for (const TextSelectionRect &r : rects)
        pieces.append(pieceOf(r.pageNo, r.rect));
    return pieces;
}

// The selection methods collect pieces from the last to the first and answer them turned round.
SelectionPieces reversed(SelectionPieces pieces)
{
    std::reverse(pieces.begin(), pieces.end());
    return pieces;
}

std::vector<DPoint> pathOf(const SelectionPiece &piece)
{
    std::vector<DPoint> path;
    path.reserve(size_t(piece.path.size()));
    for (const QPointF &p : piece.path)
        path.push_back({ p.x(), p.y() });
    return path;
}

} // namespace

PdfObjCAPI::PdfObjCAPI(PdfModel *viewHandle)
    : pdfViewHandle(viewHandle)
{
    // The count taken here keeps the handle and its display model alive for as long as this object
    // exists; the destructor gives it back.
    PdfViewRetain(pdfViewHandle);
}

PdfObjCAPI::~PdfObjCAPI()
{
    PdfViewRelease(pdfViewHandle);
}

DisplayModel *PdfObjCAPI::model() const
{
    return pdfViewHandle ? PdfViewGetDisplayModel(pdfViewHandle) : nullptr;
}

// Also false when there is no display model, so a true answer covers both.
bool PdfObjCAPI::validPage(int page) const
{
    const DisplayModel *dm = model();
    return dm && dm->ValidPage(page);
}

// Answers the pieces between two drag points. Area mode is plain geometry and leaves the
// document's text selection alone; text mode moves that selection and reads its rectangles back.
SelectionPieces PdfObjCAPI::selectTextRect(const _PDF_Selection &selection, bool textSelMode, bool wholeWord)
{
    DisplayModel *dm = model();
    if (!dm)
        return {};
    int firstPage = selection.startPage, lastPage = selection.endPage;
    QPointF start = selection.startCVTPoint, end = selection.endCVTPoint;
    // A drag that ended on an earlier page is turned round, points along with pages, so the code
    // below can count on firstPage <= lastPage.
    if (firstPage > lastPage) {
        std::swap(firstPage, lastPage);
        std::swap(start, end);
    }

    if (!textSelMode) {
        SelectionPieces pieces;
        if (firstPage == lastPage) {
            if (validPage(firstPage)) {
                const DRect box = PageWorkingSpace::Of(pdfViewHandle, firstPage).pageBox();
                // The drag may run in any direction, hence the normalizing. What sticks out of the
                // page box is cut off, and a drag wholly outside gives no piece.
                const DRect r = intersected(toDRect(QRectF(start, end).normalized()), box);
                if (r.width > 0 && r.height > 0)
                    pieces.append(pieceOf(firstPage, r));
            }
            return pieces;
        }
        // One band across the pages, each page measured as displayed (its own rotation).
        const double u0
            = PageWorkingSpace::Of(pdfViewHandle, firstPage).toSpace(DPoint { start.x(), start.y() }).x;
        const DPoint endInLast
            = PageWorkingSpace::Of(pdfViewHandle, lastPage).toSpace(DPoint { end.x(), end.y() });
        // The left and right edges are shared by all pages of the band, whichever end lies further
        // left.
        const double left = std::min(u0, endInLast.x), right = std::max(u0, endInLast.x);
        for (int page = lastPage; page >= firstPage; --page) {
            if (!validPage(page))
                continue;
            const PageWorkingSpace space = PageWorkingSpace::Of(pdfViewHandle, page);
            // The first page is taken from the start point down, the last from its top to the end
            // point, and those between in full. With pages 800 high, a drag from depth 700 on page
            // 2 to depth 100 on page 4 takes 700 to 800, 0 to 800 and 0 to 100.
            double top = 0, bottom = space.height();
            if (page == firstPage)
                top = space.toSpace(DPoint { start.x(), start.y() }).y;
            if (page == lastPage)
                bottom = endInLast.y;
            // Happens when an end point lies beyond its page's edge; that page then adds nothing.
            if (bottom <= top)
                continue;
            const DRect band = space.toPage(DRect { left, top, right - left, bottom - top });
            // The shared band can be wider than this page, so it is clipped to the page's own box.
            const DRect r = intersected(band, space.pageBox());
            if (r.width > 0 && r.height > 0)
                pieces.append(pieceOf(page, r));
        }
        return reversed(pieces);
    }

    // Nudged inwards (or outwards, for an end above the start) so that a drag along one line
    // does not catch the neighbouring lines' glyphs.
    TextSelection *ts = dm->textSelection;
    // Page y grows upwards, so this is an end above the start. Going up from y 500 to 700 becomes
    // 503 to 697; going down from 700 to 500 becomes 697 to 503.
    if (firstPage == lastPage && end.y() > start.y()) {
        start += QPointF(-1, 3);
        end += QPointF(1, -3);
    } else {
        start += QPointF(1, -3);
        end += QPointF(-1, 3);
    }
    if (validPage(firstPage))
        ts->StartAt(firstPage, ts->FindClosestGlyph(firstPage, start.x(), start.y()));
    // The end index is one past the closest glyph, so that the glyph under the end point is itself
    // selected.
    if (validPage(lastPage))
        ts->SelectUpTo(lastPage, ts->FindClosestGlyph(lastPage, end.x(), end.y()) + 1, wholeWord);
    return reversed(piecesOf(ts->GetSelectionList()));
}

SelectionPieces PdfObjCAPI::selectWord(int page, double x, double y)
{
    DisplayModel *dm = model();
    if (!dm)
        return {};
    TextSelection *ts = dm->textSelection;
    if (validPage(page)) {
        // Selects the single glyph nearest the point and lets the whole-word flag widen it to the
        // word. This replaces the document's current text selection.
        const int glyph = ts->FindClosestGlyph(page, x, y);
        ts->StartAt(page, glyph);
        ts->SelectUpTo(page, glyph + 1, true);
    }
    SelectionPieces pieces = reversed(piecesOf(ts->GetSelectionList()));
    // The sort is stable so that pieces sharing a row keep the order they had in the selection.
    std::stable_sort(pieces.begin(), pieces.end(), [](const SelectionPiece &a, const SelectionPiece &b) {
        if (a.pageNo != b.pageNo)
            return a.pageNo < b.pageNo;
        // Higher on the page first, rows closer than a unit counting as one.
        return int(a.rect.y() - b.rect.y()) > 0;
    });
    return pieces;
}

bool PdfObjCAPI::isOverText(int page, double x, double y)
{
    DisplayModel *dm = model();
    if (!dm || !validPage(page))
        return false;
    TextSelection *ts = dm->textSelection;
    int length = 0;
    // Called for the length only; the text itself is not needed.
    ts->PageText(page, &length);
    const IRect *boxes = ts->GlyphBoxes(page);
    if (!boxes || length == 0)
        return false;
    // Glyph boxes are whole numbers, so the point is cut to whole numbers before comparing.
    const int px = int(x), py = int(y);
    const auto inside = [&](const IRect &b, int grow) {
        return !b.isEmptyBox() && px >= b.x - grow && px <= b.x + b.width + grow && py >= b.y - grow
            && py <= b.y + b.height + grow;
    };
    // The closest index can equal the text length, so it is checked before the boxes are read. If
    // the point is not inside that glyph's box, the glyph before it is tried, and before the first
    // glyph there is none.
    int glyph = ts->FindClosestGlyph(page, x, y);
    if (!(glyph < length && inside(boxes[glyph], 0)))
        --glyph;
    if (glyph < 0)
        return false;
    // Two units of slack on every side: a box from x 100 with width 8 accepts 98 to 110.
    return inside(boxes[glyph], 2);
}

void PdfObjCAPI::selReset()
{
    if (DisplayModel *dm = model())
        dm->textSelection->Reset();
}

// The way back from pieces to a start and an end point. Pieces may come in any order; those on
// pages that do not exist are skipped, and if none remain the selection is returned as
// constructed.
_PDF_Selection PdfObjCAPI::rectFromSelection(const SelectionPieces &pieces)
{
    _PDF_Selection selection;
    struct Measured
    {
        int pageNo;
        DRect inSpace;
    };
    std::vector<Measured> measured;
    for (const SelectionPiece &piece : pieces) {
        if (!validPage(piece.pageNo))
            continue;
        // Measured as displayed, because pages with different rotations share left and right only
        // in that space.
        measured.push_back(
            { piece.pageNo, PageWorkingSpace::Of(pdfViewHandle, piece.pageNo).toSpace(toDRect(piece.rect)) });
    }
    if (measured.empty())
        return selection;
    int startPage = measured.front().pageNo, endPage = startPage;
    double left = measured.front().inSpace.x, right = left + measured.front().inSpace.width;
    // Widest extent over all pieces. Page 2 with x 50 to 300 and page 3 with x 40 to 200 give 40
    // to 300.
    for (const Measured &m : measured) {
        startPage = std::min(startPage, m.pageNo);
        endPage = std::max(endPage, m.pageNo);
        left = std::min(left, m.inSpace.x);
        right = std::max(right, m.inSpace.x + m.inSpace.width);
    }
    double top = 0, bottom = 0;
    // The flags mark whether a value was found yet; zero cannot serve for that, being a valid top.
    bool haveTop = false, haveBottom = false;
    for (const Measured &m : measured) {
        // Only pieces of the first page decide the top and only those of the last page the bottom,
        // since heights on different pages cannot be compared. On a one-page selection both tests
        // apply to the same pieces.
        if (m.pageNo == startPage && (!haveTop || m.inSpace.y < top)) {
            top = m.inSpace.y;
            haveTop = true;
        }
        if (m.pageNo == endPage && (!haveBottom || m.inSpace.y + m.inSpace.height > bottom)) {
            bottom = m.inSpace.y + m.inSpace.height;
            haveBottom = true;
        }
    }
    // Each corner goes back through its own page, as the box and rotation of the two pages may
    // differ.
    const DPoint s = PageWorkingSpace::Of(pdfViewHandle, startPage).toPage(DPoint { left, top });
    const DPoint e = PageWorkingSpace::Of(pdfViewHandle, endPage).toPage(DPoint { right, bottom });
    selection.startPage = startPage;
    selection.startCVTPoint = QPointF(s.x, s.y);
    selection.endPage = endPage;
    selection.endCVTPoint = QPointF(e.x, e.y);
    return selection;
}

// Unless forced, a live text selection wins and the pieces are ignored. Otherwise each piece's
// text is read from the engine, and pieces on invalid pages are left out.
QString PdfObjCAPI::copySelToText(const SelectionPieces &pieces, bool forceFromSelections)
{
    DisplayModel *dm = model();
    if (!dm)
        return QString();
    TextSelection *ts = dm->textSelection;
    if (!forceFromSelections && ts->resultCount > 0)
        return SelectionText::Finished(
            SelectionText::Joined(ts->SelectedLines(), SelectionText::Join::Lines));
    std::vector<std::u16string> texts;
    for (const SelectionPiece &piece : pieces) {
        if (!validPage(piece.pageNo))
            continue;
        // Three points are the fewest that enclose an area; a shorter path falls back to the
        // piece's rectangle.
        texts.push_back(piece.path.size() >= 3
                ? SelectionText::InPolygon(dm->engine, piece.pageNo, pathOf(piece))
                : SelectionText::InRect(dm->engine, piece.pageNo, toDRect(piece.rect)));
    }
    return SelectionText::Finished(SelectionText::Joined(texts, SelectionText::Join::Pieces));
}

AutoReleaseBmp PdfObjCAPI::renderArea(int page, const QRectF &area)
{
    DisplayModel *dm = model();
    if (!dm || !validPage(page))
        return AutoReleaseBmp();
    // The width is tested below as not greater than zero, which also turns away a value that is
    // not a number.
    const DRect box = dm->engine->PageMediabox(page);
    // A page box without width would ask for an infinite zoom.
    if (!(box.width > 0) || !std::isfinite(box.width))
        return AutoReleaseBmp();
    const DRect rect = toDRect(area);
    // The zoom follows the page's width and not the area's, so all areas of a page share one
    // scale: a box 600 wide gives 2.8, and an area 300 wide takes 840 pixels.
    const float zoom = float(kCopyWidth / box.width);
    RenderedBitmap *bitmap
        = dm->engine->RenderBitmap(dm->renderCallback, page, 0, 1, nullptr, zoom, &rect, 2);
    // A bitmap without a handle is deleted here, so callers get either a bitmap with a picture or
    // an empty result.
    if (bitmap && !bitmap->handle) { // the reader made no picture of the pixels
        delete bitmap;
        bitmap = nullptr;
    }
    return AutoReleaseBmp(bitmap);
}

AutoReleaseBmp PdfObjCAPI::copySelToBitmap(const SelectionPiece &piece)
{
    // Only the rectangle counts: a piece with a path is still pictured as its full rectangle.
    return renderArea(piece.pageNo, piece.rect);
}
