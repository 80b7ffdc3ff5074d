// The bridge's selections: the nudges of a text drag, rectangle bands across pages, words, the
// text test under a point and the selection spanning pieces.
#include "pdf/view/BridgeFixture.h"

#include "pdf/FakeTextEngine.h"
#include "pdf/view/FakeEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace vltest;

namespace {

// Two lines of 12-unit glyphs: "abcd" at y 500..512 above "efgh" at y 488..500.
FakeTextEngine *twoLines()
{
    std::vector<IRect> boxes;
    for (int i = 0; i < 4; ++i)
        boxes.push_back({ 12 * i, 500, 12, 12 });
    // The line break is a unit of the text too and needs its own entry. Without this empty box,
    // the boxes of e to h would sit one unit too early.
    boxes.push_back({});
    for (int i = 0; i < 4; ++i)
        boxes.push_back({ 12 * i, 488, 12, 12 });
    return new FakeTextEngine({ { u"abcd\nefgh", boxes } });
}

// The expected rectangles read as x, y, width, height with y the lower edge, since page y grows
// upwards here.
QRectF rectOf(const SelectionPiece &piece)
{
    return piece.rect;
}

int pageOf(const SelectionPiece &piece)
{
    return piece.pageNo;
}

} // namespace

// In the first case the start becomes (17.5, 503), left of b's centre at 18, and the end (30.5,
// 517), right of c's centre at 30. Without the nudges, 18.5 and 29.5 would fall on the other sides
// of those centres. The glyph after the end caret belongs to the selection: the caret past c still
// takes d, and in the second case both carets stand before g and the text is "g".
TEST(PdfObjCAPISelection, TextDragNudgesBothEndsByTheDirectionOfTheDrag)
{
    Bridge bridge(twoLines());
    const struct
    {
        QPointF start, end;
        const char *text;
        const char *why;
    } cases[] = {
        { { 18.5, 500 }, { 29.5, 520 }, "bcd",
            "end above the start: the start moves by (-1, +3) into the upper line, before b, the end by "
            "(+1, -3) past the centre of c" },
        { { 18.5, 500 }, { 29.5, 480 }, "g",
            "end below the start: the start moves by (+1, -3) into the lower line, after f, the end by "
            "(-1, +3) before the centre of g" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const SelectionPieces pieces = bridge->selectTextRect(selection(1, c.start, 1, c.end), true, false);
        ASSERT_EQ(pieces.size(), 1);
        // With no pieces given, the text comes from the selection the bridge holds. The bridge is
        // shared by both cases, so this also shows that a new drag replaces the old selection.
        EXPECT_EQ(bridge->copySelToText({}), QString::fromUtf8(c.text));
    }
}

// The x range 100..300 of the two drag points applies to each page of the band; only the y range
// differs by page. The last page runs from 200 up to 792, hence the height of 592.
TEST(PdfObjCAPISelection, RectangleAcrossPagesIsOneBandInPageOrder)
{
    // Pages 1 and 5 lie outside the drag, so a band that ran one page too far would show in the
    // piece count.
    auto *engine = new FakeEngine({ FakePage {}, FakePage {}, FakePage {}, FakePage {}, FakePage {} });
    Bridge bridge(engine);
    const struct
    {
        _PDF_Selection sel;
        const char *why;
    } cases[] = {
        { selection(2, { 100, 600 }, 4, { 300, 200 }), "dragged down from page 2 to page 4" },
        { selection(4, { 300, 200 }, 2, { 100, 600 }), "the same drag given from its end" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const SelectionPieces pieces = bridge->selectTextRect(c.sel, false, false);
        ASSERT_EQ(pieces.size(), 3);
        EXPECT_EQ(pageOf(pieces[0]), 2);
        EXPECT_EQ(rectOf(pieces[0]), QRectF(100, 0, 200, 600)) << "from the start down to the page's foot";
        EXPECT_EQ(pageOf(pieces[1]), 3);
        EXPECT_EQ(rectOf(pieces[1]), QRectF(100, 0, 200, 792)) << "a page between: its whole height";
        EXPECT_EQ(pageOf(pieces[2]), 4);
        EXPECT_EQ(rectOf(pieces[2]), QRectF(100, 200, 200, 592)) << "from the page's head down to the end";
    }
}

TEST(PdfObjCAPISelection, BandFollowsEachPagesRotationAndPageBox)
{
    // Page 2 is shown turned by 90 degrees: its band runs along its displayed width.
    FakePage turned;
    // Only the middle page is turned. Upright, its band would be (100, 0, 200, 792), as in the
    // test above.
    turned.rotate = 90;
    auto *engine = new FakeEngine({ FakePage {}, turned, FakePage {} });
    Bridge bridge(engine);
    const SelectionPieces pieces
        = bridge->selectTextRect(selection(1, { 100, 600 }, 3, { 300, 200 }), false, false);
    ASSERT_EQ(pieces.size(), 3);
    // Displayed, page 2 is 792 wide; u 100..300 is page y 100..300, and the full displayed height
    // is the page's whole width.
    EXPECT_EQ(rectOf(pieces[1]), QRectF(0, 100, 612, 200));
}

// The x range 500..700 is cut at the page's right edge, 612, which leaves a width of 112; y
// -20..40 is cut at 0, which leaves a height of 40.
TEST(PdfObjCAPISelection, OnePageRectangleIsClippedToThePageBox)
{
    Bridge bridge(new FakeEngine({ FakePage {} }));
    const SelectionPieces pieces
        = bridge->selectTextRect(selection(1, { 500, -20 }, 1, { 700, 40 }), false, false);
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_EQ(rectOf(pieces[0]), QRectF(500, 0, 112, 40));
    // This x range starts beyond 612, so clipping must leave no piece at all rather than one of
    // zero width.
    EXPECT_TRUE(bridge->selectTextRect(selection(1, { 700, 10 }, 1, { 800, 40 }), false, false).isEmpty())
        << "outside the page box nothing remains";
}

// The top of page 3's piece is 100 + 20 = 120, and both valid pieces end at x 150. The piece on
// page 9 starts at x 0, so counting it would move the start point to 0 as well as change the end
// page.
TEST(PdfObjCAPISelection, RectFromSelectionSpansPiecesOnSeveralPages)
{
    Bridge bridge(new FakeEngine(std::vector<FakePage>(5)));
    const _PDF_Selection sel = bridge->rectFromSelection({ typedPiece(3, { 100, 100, 50, 20 }),
        typedPiece(5, { 50, 300, 100, 40 }), typedPiece(9, { 0, 0, 1, 1 }) });
    EXPECT_EQ(sel.startPage, 3);
    EXPECT_EQ(sel.endPage, 5) << "a piece on a page the document lacks is left out";
    EXPECT_EQ(sel.startCVTPoint, QPointF(50, 120)) << "leftmost of all pieces, top of page 3's";
    EXPECT_EQ(sel.endCVTPoint, QPointF(150, 300)) << "rightmost of all pieces, foot of page 5's";
}

// d covers x 36..48 and y 500..512, so 50 and 514 are the last whole units that still count. The
// margin does not help at the start of a line: -2 is only two units from a, yet answers false. The
// last two cases use a point inside a's box, so the page number alone decides them.
TEST(PdfObjCAPISelection, IsOverTextAtBoxEdgesAndTwoUnitsOut)
{
    Bridge bridge(twoLines());
    const struct
    {
        int page;
        double x, y;
        bool over;
        const char *why;
    } cases[] = {
        { 1, 45, 512, true, "on the top edge of d" },
        { 1, 45, 514, true, "two units above d" },
        { 1, 45, 515, false, "three units above d" },
        { 1, 50, 506, true, "two units right of d, the line's last glyph" },
        { 1, 50.9, 506, true, "the point is truncated to whole units" },
        { 1, 51, 506, false, "three units right of d" },
        { 1, -2, 506, false, "left of the first glyph: no glyph before the caret" },
        { 2, 6, 506, false, "a page the document lacks" },
        { 0, 6, 506, false, "page 0" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(bridge->isOverText(c.page, c.x, c.y), c.over);
    }
}

// No boxes are given, so the fake lays the units out 12 wide from x 0. The point at x 100 falls in
// unit 8, the r; the word starts at unit 6, x 72, and its five units are 60 wide.
TEST(PdfObjCAPISelection, SelectWordTakesTheWholeWordUnderThePoint)
{
    Bridge bridge(new FakeTextEngine({ { u"hello world" } }));
    const SelectionPieces pieces = bridge->selectWord(1, 100, 506);
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_EQ(pageOf(pieces[0]), 1);
    EXPECT_EQ(rectOf(pieces[0]), QRectF(72, 500, 60, 12));
    EXPECT_EQ(bridge->copySelToText({}), "world");
    bridge->selReset();
    EXPECT_TRUE(bridge->copySelToText({}).isNull()) << "after a reset the text comes from pieces, here none";
}

// The fake document has a single page, so pages 0 and 2 are the nearest numbers on either side of
// the valid range. The drags lie wholly outside it, one beyond each end.
TEST(PdfObjCAPISelection, PagesOutsideTheDocumentAreIgnored)
{
    Bridge bridge(twoLines());
    EXPECT_TRUE(bridge->selectWord(0, 6, 506).isEmpty());
    EXPECT_TRUE(bridge->selectWord(2, 6, 506).isEmpty());
    EXPECT_TRUE(bridge->selectTextRect(selection(3, { 0, 0 }, 4, { 10, 10 }), false, false).isEmpty());
    EXPECT_TRUE(bridge->selectTextRect(selection(-1, { 0, 0 }, 0, { 10, 10 }), true, false).isEmpty());
    EXPECT_TRUE(bridge->copySelToText({ typedPiece(2, { 0, 0, 100, 100 }) }).isNull());
    EXPECT_FALSE(bridge->copySelToBitmap(typedPiece(7, { 0, 0, 100, 100 })));
}

TEST(PdfObjCAPISelection, BridgeKeepsTheDocumentOpenUntilItEnds)
{
    std::atomic<bool> destroyed { false };
    auto *engine = new FakeEngine({ FakePage {} });
    // The engine sets this flag as it is destroyed, so the flag is declared before everything that
    // could keep the engine alive.
    engine->destroyed = &destroyed;
    PdfRenderContext context;
    FakeReader reader;
    const PdfViewCallbacks table = reader.table();
    PdfModel *handle = PdfViewOpenWithEngine(&context, engine, &table, 1, 1, 800, 1000);
    auto bridge = std::make_unique<PdfObjCAPI>(handle);
    // One use count belongs to the opened handle, the other to the bridge.
    EXPECT_EQ(handle->UseCount(), 2);
    PdfViewClose(handle); // the reader lets go first
    EXPECT_FALSE(destroyed);
    // The handle is closed by now; the answer shows that the bridge's own count keeps the document
    // usable, not merely allocated.
    EXPECT_EQ(bridge->selectTextRect(selection(1, { 0, 0 }, 1, { 10, 10 }), false, false).size(), 1);
    // This drops the last count and destroys the engine, so neither handle nor engine may be
    // touched after it.
    bridge.reset();
    EXPECT_TRUE(destroyed) << "the bridge held the last use count";
}
