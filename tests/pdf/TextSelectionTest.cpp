// Character selection: box widening, caret placement, word snapping and result rectangles.
#include "FakeTextEngine.h"

#include "pdf/TextSelection.h"

#include <gtest/gtest.h>

// Both corrections end at a width of three quarters of the height: 15 by 20 for the first box, 12
// by 16 for the second. The third, 20 by 20, is already wider than that. The corner at x and y
// stays in place, also when the height shrinks.
TEST(TextSelection, NarrowBoxesAreWidenedOrFlattened)
{
    FakeTextEngine engine({ { u"abc", { { 10, 10, 8, 20 }, { 30, 10, 12, 20 }, { 50, 10, 20, 20 } } } });
    TextSelection sel(&engine);
    const IRect *boxes = sel.GlyphBoxes(1);
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxes[0], (IRect { 10, 10, 15, 20 })) << "8 wide, 20 high: width becomes 3 x 20 / 4";
    EXPECT_EQ(boxes[1], (IRect { 30, 10, 12, 16 })) << "12 wide: height becomes 12 x 4 / 3";
    EXPECT_EQ(boxes[2], (IRect { 50, 10, 20, 20 })) << "wide enough: unchanged";
}

// The fake engine's default boxes are 12 by 12 at x = 12 times the index and y = 500. So a is
// centred at 6, b at 18, c at 42 and d at 54, and the separator at index 2 takes up a place
// without being a target.
TEST(TextSelection, ClosestGlyphPlacesTheCaret)
{
    FakeTextEngine engine({ { u"ab\ncd" }, { u"" } });
    TextSelection sel(&engine);
    const struct
    {
        double x, y;
        // A caret position lies between glyphs: i means before glyph i, and i + 1 after it. For
        // five units of text it runs from 0 to 5.
        int want;
        const char *why;
    } cases[] = {
        { 6, 506, 0, "exactly at the centre of the first glyph: before it" },
        { 7, 506, 1, "right of the centre: after it" },
        { 19, 506, 2, "right half of the last glyph before a separator: after it, on the separator" },
        { -50, 506, 0, "far left of the line" },
        { 43, 490, 4, "right half of a glyph inside a line: after it" },
        { 55, 506, 5, "right half of the last glyph of the text: after it, at the end" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(sel.FindClosestGlyph(1, c.x, c.y), c.want);
    }
    // With no glyph to be close to, the answer is the start of the page.
    EXPECT_EQ(sel.FindClosestGlyph(2, 5, 5), 0) << "page without boxes";
}

// Whether a point is before or after a glyph is decided along the line, here from a down to b, and
// not by x. The centre of a is at y 506, so 509 is before it and 503 after it, however far to the
// side the point lies.
TEST(TextSelection, CaretSideFollowsTheLineDirection)
{
    // A line read from top to bottom (page y goes up): "ab" with b below a, and "c" alone.
    FakeTextEngine engine(
        { { u"ab\nc", { { 100, 500, 12, 12 }, { 100, 488, 12, 12 }, {}, { 300, 500, 12, 12 } } } });
    TextSelection sel(&engine);
    const struct
    {
        double x, y;
        // The centre of c is at x 306. With no neighbour on its line to give a direction, 305
        // falls before it and 307 after it.
        int want;
        const char *why;
    } cases[] = {
        { 130, 509, 0, "above the centre of a, far to its right: before it along the line" },
        { 90, 503, 1, "below the centre of a, left of it: after it along the line" },
        { 106, 480, 2, "below the last glyph of the line: after it" },
        { 305, 506, 3, "a glyph alone on its line reads along x: before it" },
        { 307, 506, 4, "a glyph alone on its line reads along x: after it" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(sel.FindClosestGlyph(1, c.x, c.y), c.want);
    }
}

// The drag starts left of the line and ends far to its right, and the last letter must be part of
// the selection although the next line follows.
TEST(TextSelection, DragPastTheLineEndSelectsItsLastGlyph)
{
    // "output and" in a row at y 500, then "x" on the line below.
    std::vector<IRect> boxes;
    // Ten boxes without gaps, so the line reaches from x 0 to 120 and its last glyph is centred at
    // 114.
    for (int i = 0; i < 10; ++i)
        boxes.push_back({ 12 * i, 500, 12, 12 });
    // The empty box belongs to the line break, which keeps boxes and text units in step.
    boxes.push_back({});
    boxes.push_back({ 0, 480, 12, 12 });
    FakeTextEngine engine({ { u"output and\nx", boxes } });
    TextSelection sel(&engine);
    sel.StartAt(1, sel.FindClosestGlyph(1, -20, 506));
    sel.SelectUpTo(1, sel.FindClosestGlyph(1, 400, 506), false);
    EXPECT_EQ(sel.startGlyph, 0);
    EXPECT_EQ(sel.endGlyph, 10) << "the caret after the last glyph, not before it";
    ASSERT_EQ(sel.resultCount, 1);
    // The ten boxes touch and become one rectangle, 10 times 12 wide; the separator adds nothing.
    EXPECT_EQ(sel.resultRects[0], (IRect { 0, 500, 120, 12 }));
}

// The gap is measured from the right edge of one run to the left edge of the next. The first run
// ends at 24, so the second starts at 44 in the joined case and at 45 in the separate one.
TEST(TextSelection, RunsJoinWhenCloserThanTwentyOneUnits)
{
    const struct
    {
        int gap;
        int rects;
        const char *why;
    } cases[] = {
        { 20, 1, "20 units apart: joined" },
        { 21, 2, "21 units apart: separate" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        FakeTextEngine engine({ { u"ab\ncd",
            { { 0, 500, 12, 12 }, { 12, 500, 12, 12 }, {}, { 24 + c.gap, 500, 12, 12 },
                { 36 + c.gap, 500, 12, 12 } } } });
        TextSelection sel(&engine);
        sel.StartAt(1, 0);
        // Selects all five units, so the separator lies inside the selection and only the distance
        // can split the result.
        sel.SelectUpTo(1, 5, false);
        EXPECT_EQ(sel.resultCount, c.rects);
    }
}

// The words take the units 0 to 5, 6 to 11 and 12 to 15, ends exclusive. Both carets are placed
// inside words, at 8 in "world" and at 13 in "foo", and each has to move outwards.
TEST(TextSelection, WholeWordSnapsToWordEdges)
{
    FakeTextEngine engine({ { u"hello world foo" }, { std::u16string(40, u'x') } });
    TextSelection sel(&engine);
    sel.StartAt(1, 8);
    sel.SelectUpTo(1, 13, true);
    EXPECT_EQ(sel.startGlyph, 6) << "start moves to the start of its word";
    EXPECT_EQ(sel.endGlyph, 15) << "end covers the whole last word";
    ASSERT_EQ(sel.resultCount, 1);
    // Units 6 to 15 cover 9 boxes of 12 from x 72, the space between the words included.
    EXPECT_EQ(sel.resultRects[0], (IRect { 72, 500, 108, 12 }));

    sel.StartAt(1, 13);
    // Dragged backwards, the start caret is the later one: it moves to the end of "foo" and the
    // end caret to the start of "world", so start is greater than end.
    sel.SelectUpTo(1, 8, true);
    EXPECT_EQ(sel.startGlyph, 15) << "dragging backwards snaps the same words";
    EXPECT_EQ(sel.endGlyph, 6);

    sel.StartAt(2, 5);
    // The page is one token of 40 units, which is over the limit, so the carets stay at 5 and 6.
    sel.SelectUpTo(2, 6, true);
    EXPECT_EQ(sel.startGlyph, 5) << "a token of 32 units or more is split into single units";
    EXPECT_EQ(sel.endGlyph, 6);
}

TEST(TextSelection, SelectionAcrossPagesAndFromTheEnd)
{
    FakeTextEngine engine({ { u"abcd" }, { u"efgh" } });
    TextSelection sel(&engine);
    // Called before any start was set, this has to leave the result empty.
    sel.SelectUpTo(1, 2, false);
    EXPECT_EQ(sel.resultCount, 0) << "nothing before a start";
    // A negative glyph counts back from the end of the page: -1 would be 4, the end itself, so -2
    // is 3.
    sel.StartAt(2, -2); // one before the end: glyph 3
    EXPECT_EQ(sel.startGlyph, 3);
    // The drag goes back to an earlier page, yet the results are in page order: "bcd" on page 1,
    // then "efg" on page 2.
    sel.SelectUpTo(1, 1, false);
    ASSERT_EQ(sel.resultCount, 2);
    EXPECT_EQ(sel.resultPages, (std::vector<int> { 1, 2 }));
    // The rectangles run parallel to the pages above: entry 0 is on page 1 from x 12, entry 1 on
    // page 2 from x 0, each three boxes wide.
    EXPECT_EQ(sel.resultRects[0], (IRect { 12, 500, 36, 12 }));
    EXPECT_EQ(sel.resultRects[1], (IRect { 0, 500, 36, 12 }));
    const auto pieces = sel.GetSelectionList();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].pageNo, 2) << "pieces come from the last result to the first";
    sel.Reset();
    EXPECT_EQ(sel.resultCount, 0);
    EXPECT_EQ(sel.startPage, 2) << "reset keeps the selection ends";
}
