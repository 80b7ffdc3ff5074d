/*
 * Works back from the pieces of a selection to a start point and an end point, and tests
 * candidates by selecting again from them. The first piece gives the start corner and the last
 * piece the end corner, both in the turned frame, and each candidate is turned back to page
 * coordinates before it is tried. The search runs from the plain corners through the start shifts
 * to the end shifts, and falls back to the corners. It reaches the document through Engine alone;
 * PdfEngine forwards those calls to an open document.
 */
#include "reader/SelectionCorrection.h"

#include "pdf/view/PageCoords.h"
#include "pdf/view/PdfObjCAPI.h"

#include <cmath>

namespace {

// Sideways nudges tried, in page units, nearest first.
constexpr double kOffsets[] = { 1, -1, 2, -2, 3, -3, 4, -4, 5, -5 };
constexpr double kTolerance = 0.001;

class PdfEngine final : public SelectionCorrection::Engine
{
public:
    explicit PdfEngine(PdfObjCAPI &api)
        : m_api(api)
    {
    }
    SelectionPieces selectTextRect(const _PDF_Selection &selection, bool textSelMode, bool wholeWord) override
    {
        return m_api.selectTextRect(selection, textSelMode, wholeWord);
    }
    QRectF transPdfRectRotation(const QRectF &rect, int pageNo) override
    {
        return PageCoords::transPdfRectRotation(rect, pageNo, m_api.handle());
    }
    QPointF untransPdfPointRotation(const QPointF &point, int pageNo) override
    {
        return PageCoords::untransPdfPointRotation(point, pageNo, m_api.handle());
    }

private:
    PdfObjCAPI &m_api;
};

// What one trial selection reproduced.
struct Trial
{
    // False means the engine selected nothing; start and end then stay false too, because there
    // was no rectangle to compare.
    bool pieces = false;
    bool start = false;
    bool end = false;
};

} // namespace

std::unique_ptr<SelectionCorrection::Engine> SelectionCorrection::pdfEngine(PdfObjCAPI &api)
{
    return std::make_unique<PdfEngine>(api);
}

bool SelectionCorrection::checkRect(const QRectF &a, const QRectF &b, bool start)
{
    // For the rectangle x 10, y 20, width 30, height 5 the start corner is (10, 25) and the end
    // corner (40, 20). The opposite corner is not looked at, so two first pieces of different
    // width can still match as a start.
    const QPointF pa = start ? QPointF(a.x(), a.y() + a.height()) : QPointF(a.x() + a.width(), a.y());
    const QPointF pb = start ? QPointF(b.x(), b.y() + b.height()) : QPointF(b.x() + b.width(), b.y());
    return std::abs(pa.x() - pb.x()) <= kTolerance && std::abs(pa.y() - pb.y()) <= kTolerance;
}

_PDF_Selection SelectionCorrection::findCorrectSelection(
    const SelectionPieces &pieces, bool textSelMode, SelType selType, bool wholeWord, Engine &engine)
{
    if (pieces.isEmpty()) // defensive: the callers never ask with nothing selected
        return {};
    // With a single piece both names refer to it, and the two points are opposite corners of one
    // rectangle.
    const SelectionPiece &first = pieces.first(), &last = pieces.last();
    const int startPage = first.pageNo;
    const int endPage = last.pageNo;
    const QRectF r1 = engine.transPdfRectRotation(first.rect, startPage);
    const QRectF r2 = engine.transPdfRectRotation(last.rect, endPage);

    // Shifts are added in the turned frame, before the point is turned back, so a nudge is
    // sideways for the user on a rotated page too. With r1 at (100, 700) sized 50 by 12, a start
    // shift of -1 asks from (99, 712).
    const auto request = [&](double startShift, double endShift) {
        _PDF_Selection s;
        s.startPage = startPage;
        s.startCVTPoint
            = engine.untransPdfPointRotation(QPointF(r1.x() + startShift, r1.y() + r1.height()), startPage);
        s.endPage = endPage;
        s.endCVTPoint
            = engine.untransPdfPointRotation(QPointF(r2.x() + r2.width() + endShift, r2.y()), endPage);
        return s;
    };
    const _PDF_Selection corners = request(0, 0);
    if (!textSelMode)
        return corners;

    // The engine's rectangles are compared as it answers them with the turned rectangles.
    const auto trial = [&](const _PDF_Selection &s) {
        const SelectionPieces got = engine.selectTextRect(s, true, wholeWord);
        Trial t;
        if (got.isEmpty())
            return t;
        t.pieces = true;
        t.start = checkRect(got.first().rect, r1, true);
        t.end = checkRect(got.last().rect, r2, false);
        return t;
    };

    const Trial atCorners = trial(corners);
    if (atCorners.pieces && atCorners.start && atCorners.end)
        return corners;

    // The start shift is the last offset, in table order, whose trial reproduced the start.
    double startShift = 0;
    if (selType != SelType::StartHandle) {
        // A finished selection keeps searching after a trial that gives back the start alone,
        // since a later offset may give back both ends at once. If 1 and -2 both reproduce the
        // start but not the end, startShift ends as -2.
        for (const double offset : kOffsets) {
            const _PDF_Selection s = request(offset, 0);
            const Trial t = trial(s);
            if (!t.pieces || !t.start)
                continue;
            if (selType == SelType::EndHandle || t.end)
                return s;
            startShift = offset;
        }
        if (selType == SelType::EndHandle)
            return corners;
    }

    // An end shift of 0 needs no trial here: the corners or the loop above have covered it. The
    // start is checked again for a finished selection, because moving the end can change the first
    // piece as well.
    for (const double offset : kOffsets) {
        const _PDF_Selection s = request(startShift, offset);
        const Trial t = trial(s);
        if (t.pieces && t.end && (selType == SelType::StartHandle || t.start))
            return s;
    }
    return corners;
}
