// The two points a note keeps of a selection: outer corners for pictures, nudged text ends for
// text, at most 21 engine selections, pages never changing.
#include "reader/BookViewController.h"
#include "reader/ReaderDocument.h"
#include "reader/SelectionCorrection.h"

#include "NoteFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using SelType = SelectionCorrection::SelType;

// A piece with only a page and a rectangle, the parts the corners are worked out from.
SelectionPiece piece(int page, const QRectF &rect)
{
    return { page, rect, {}, {} };
}

// An unrotated page whose box starts at (0, 0): the screen-aligned frame is page space itself.
// Each selection is counted and answered by `answer` from the request.
class CountingEngine : public SelectionCorrection::Engine
{
public:
    // Left unset, each selection comes back empty, which the test of an engine answering nothing
    // relies on.
    std::function<SelectionPieces(const _PDF_Selection &)> answer;
    QList<_PDF_Selection> requests;
    QList<bool> wholeWords;

    // The request is noted before it is answered, so requests.size() is the number of selections
    // made, failed trials included.
    SelectionPieces selectTextRect(const _PDF_Selection &s, bool textSelMode, bool wholeWord) override
    {
        EXPECT_TRUE(textSelMode);
        requests.append(s);
        wholeWords.append(wholeWord);
        return answer ? answer(s) : SelectionPieces {};
    }
    QRectF transPdfRectRotation(const QRectF &rect, int) override { return rect; }
    QPointF untransPdfPointRotation(const QPointF &point, int) override { return point; }
};

// The selection (10, 20, 100, 50) on page 2 to (30, 100, 200, 40) on page 3: corners (10, 150) on
// page 2 and (230, 100) on page 3 before any nudge.
const SelectionPieces kPieces { piece(2, QRectF(10, 20, 100, 130)), piece(2, QRectF(10, 60, 300, 20)),
    piece(3, QRectF(30, 100, 200, 40)) };
// The start is the first piece's left edge and y + height: 20 + 130 = 150. The end is the last
// piece's right edge and y: 30 + 200 = 230, and 100. The middle piece plays no part.
const QPointF kStart(10, 150);
const QPointF kEnd(230, 100);

// An engine that reproduces the first rectangle when the request's start x is in `startXs` and
// the last one when its end x is in `endXs`; otherwise it answers rectangles 7 units off.
std::function<SelectionPieces(const _PDF_Selection &)> reproducing(QList<double> startXs, QList<double> endXs)
{
    // The lists are captured by value because the function outlives its arguments. The shifts are
    // whole numbers, so looking up the exact x works.
    return [startXs, endXs](const _PDF_Selection &s) {
        // A miss moves the left edge from 10 to 17, the edge the start comparison looks at.
        const QRectF first
            = startXs.contains(s.startCVTPoint.x()) ? QRectF(10, 20, 100, 130) : QRectF(17, 20, 100, 130);
        // A miss widens the rectangle from 200 to 207, so its right edge lies at 237 instead of
        // 230, while the left edge stays right.
        const QRectF last
            = endXs.contains(s.endCVTPoint.x()) ? QRectF(30, 100, 200, 40) : QRectF(30, 100, 207, 40);
        return SelectionPieces { piece(s.startPage, first), piece(s.endPage, last) };
    };
}

TEST(SelectionCorrection, PictureSelectionTakesTheOuterCornersWithoutAskingTheEngine)
{
    CountingEngine engine;
    // Without text mode the corners are final: start (10, 20 + 50) and end (10 + 100, 20).
    const _PDF_Selection s = SelectionCorrection::findCorrectSelection(
        { piece(1, QRectF(10, 20, 100, 50)) }, false, SelType::Finished, false, engine);
    EXPECT_EQ(s.startPage, 1);
    EXPECT_EQ(s.startCVTPoint, QPointF(10, 70));
    EXPECT_EQ(s.endPage, 1);
    EXPECT_EQ(s.endCVTPoint, QPointF(110, 20));
    EXPECT_TRUE(engine.requests.isEmpty());
}

// One unshifted selection comes first, then up to ten start shifts and up to ten end shifts, each
// in the order +1, -1, +2, -2 up to -5. That makes 1 + 10 + 10 = 21. A start at +2 is the third
// trial, one at -4 the eighth.
TEST(SelectionCorrection, TextTrialsStopAtTheFirstThatReproducesTheRequiredEnds)
{
    struct Case
    {
        const char *why;
        SelType selType;
        // In the case with 11 and 9 the start fits at +1, but the end 230 does not, so the search
        // runs on and keeps the later -1. The end search then starts from 9 and reaches 233 at +3,
        // its fifth trial.
        QList<double> startXs, endXs; // request x that reproduce the first / last rectangle
        QPointF start, end;
        // The exact count pins the order of the trials as well as their result: another order
        // could find the same points after a different number.
        int selections;
    } const cases[] = {
        { "corners that reproduce both ends take one selection", SelType::Finished, { 10 }, { 230 }, kStart,
            kEnd, 1 },
        { "nothing reproduces: the unshifted corners after all 21", SelType::Finished, {}, {}, kStart, kEnd,
            21 },
        { "the start alone at +2 with the end: returned from the start search", SelType::Finished, { 12 },
            { 230 }, { 12, 150 }, kEnd, 1 + 3 },
        { "start shift is the last matching offset (-1 after +1), then the end search uses it",
            SelType::Finished, { 11, 9 }, { 233 }, { 9, 150 }, { 233, 100 }, 1 + 10 + 5 },
        { "start handle moving: the start never shifts though +1 would reproduce it", SelType::StartHandle,
            { 11 }, { 227 }, kStart, { 227, 100 }, 1 + 6 },
        { "start handle moving: only the end counts, the start may stay wrong", SelType::StartHandle, {},
            { 231 }, kStart, { 231, 100 }, 1 + 1 },
        { "end handle moving: the start found at -4, the end stays though +1 would fit", SelType::EndHandle,
            { 6 }, { 231 }, { 6, 150 }, kEnd, 1 + 8 },
        { "end handle moving and no start reproduced: corners after 11, never an end trial",
            SelType::EndHandle, {}, { 231 }, kStart, kEnd, 1 + 10 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CountingEngine engine;
        engine.answer = reproducing(c.startXs, c.endXs);
        const _PDF_Selection s
            = SelectionCorrection::findCorrectSelection(kPieces, true, c.selType, true, engine);
        EXPECT_EQ(s.startPage, 2);
        EXPECT_EQ(s.endPage, 3);
        EXPECT_EQ(s.startCVTPoint, c.start);
        EXPECT_EQ(s.endCVTPoint, c.end);
        EXPECT_EQ(engine.requests.size(), c.selections);
        for (const _PDF_Selection &r : engine.requests) {
            EXPECT_EQ(r.startPage, 2);
            EXPECT_EQ(r.endPage, 3);
            // While one handle is dragged the other search is left out: the start stays put for
            // StartHandle and the end for EndHandle. This holds for each request, not just for the
            // result.
            if (c.selType == SelType::StartHandle) {
                EXPECT_EQ(r.startCVTPoint, kStart);
            }
            if (c.selType == SelType::EndHandle) {
                EXPECT_EQ(r.endCVTPoint, kEnd);
            }
        }
        // The whole-word flag passed in must reach the trials too; a single request without it
        // fails here.
        EXPECT_FALSE(engine.wholeWords.contains(false));
    }
}

TEST(SelectionCorrection, AnEngineAnsweringNothingLeavesTheCornersAfter21Selections)
{
    CountingEngine engine;
    const _PDF_Selection s
        = SelectionCorrection::findCorrectSelection(kPieces, true, SelType::Finished, false, engine);
    EXPECT_EQ(s.startCVTPoint, kStart);
    EXPECT_EQ(s.endCVTPoint, kEnd);
    // An empty answer counts as a mismatch and not as a reason to stop, so both searches run to
    // their end.
    EXPECT_EQ(engine.requests.size(), 21);
}

TEST(SelectionCorrection, BadPiecesGiveTheNullOrZeroRequestAndNoCrash)
{
    CountingEngine engine;
    // Text mode is on, so only the missing pieces can keep the engine from being asked.
    const _PDF_Selection none
        = SelectionCorrection::findCorrectSelection({}, true, SelType::Finished, false, engine);
    EXPECT_EQ(none.startPage, 0);
    EXPECT_TRUE(engine.requests.isEmpty());
    // A piece made from a page number alone has a zero rectangle: the page is kept and both
    // corners fall on (0, 0).
    const _PDF_Selection bare = SelectionCorrection::findCorrectSelection(
        { SelectionPiece::fromMap({ { QStringLiteral("pageNo"), 4 } }) }, false, SelType::Finished, false,
        engine);
    EXPECT_EQ(bare.startPage, 4);
    EXPECT_EQ(bare.startCVTPoint, QPointF(0, 0));
    EXPECT_EQ(bare.endCVTPoint, QPointF(0, 0));
}

TEST(SelectionCorrection, CheckRectComparesOneCornerWithinAThousandth)
{
    // For this rectangle the start corner is (0, 10), made of x and y + height, and the end corner
    // is (10, 0), made of x + width and y. A rectangle at x = -5 with width 15 still has its right
    // edge at 10, so its end is equal.
    const QRectF a(0, 0, 10, 10);
    struct Case
    {
        const char *why;
        QRectF b;
        bool start;
        bool same;
    } const cases[] = {
        { "start: x 0.001 off is equal", QRectF(0.001, 0, 10, 10), true, true },
        { "start: x 0.0011 off is not", QRectF(0.0011, 0, 10, 10), true, false },
        { "start: top (y + height) 0.0011 off is not", QRectF(0, 0, 10, 10.0011), true, false },
        { "start: top 0.001 off through y is equal", QRectF(0, -0.001, 10, 10), true, true },
        { "start: the right edge does not count", QRectF(0, 0, 25, 10), true, true },
        { "end: right edge (x + width) 0.001 off is equal", QRectF(0, 0, 10.001, 10), false, true },
        { "end: right edge 0.0011 off is not", QRectF(0, 0, 10.0011, 10), false, false },
        { "end: y 0.0011 off is not", QRectF(0, -0.0011, 10, 10), false, false },
        { "end: the left edge and the height do not count", QRectF(-5, 0, 15, 40), false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SelectionCorrection::checkRect(a, c.b, c.start), c.same);
        // Swapping the rectangles must not change the answer, so the difference counts without its
        // sign.
        EXPECT_EQ(SelectionCorrection::checkRect(c.b, a, c.start), c.same);
    }
}

// The reader over a real document: the corrected request of a selected line selects that line
// again; without a PDF the reader answers the null request.
TEST(SelectionCorrection, ReaderCorrectsASelectionOfARealPageSoThatItReselects)
{
    vltest::OpenDocument doc(vltest::notePagesDocument(1));
    BookViewController reader;
    // Asked before a handle is set, so this is the answer of a reader without a PDF.
    EXPECT_EQ(reader.findCorrectSelection({ piece(1, QRectF(72, 700, 100, 20)) }, true, 0).startPage, 0);

    reader.document().setHandle(doc.bridge.handle);
    // The line's pieces come from the engine itself, so a request that selects them again must
    // exist.
    const SelectionPieces line = doc.bridge->selectTextRect(
        vltest::selection(1, QPointF(60, 745), 1, QPointF(400, 700)), true, false);
    ASSERT_FALSE(line.isEmpty());
    const _PDF_Selection corrected = reader.findCorrectSelection(line, true, 0);
    EXPECT_EQ(corrected.startPage, 1);
    EXPECT_EQ(corrected.endPage, 1);
    const SelectionPieces again = doc.bridge->selectTextRect(corrected, true, false);
    ASSERT_FALSE(again.isEmpty());
    // Only the first piece's start corner and the last piece's end corner are compared, since
    // those are the two points a corrected request stands for.
    EXPECT_TRUE(SelectionCorrection::checkRect(again.first().rect, line.first().rect, true));
    EXPECT_TRUE(SelectionCorrection::checkRect(again.last().rect, line.last().rect, false));
    // The reader lets go of the handle before it and the document are destroyed at the end of the
    // test.
    reader.document().setHandle(nullptr);
}

} // namespace
