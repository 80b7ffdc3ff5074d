// The bridge's copied text and pictures: joining pieces, full-width letters, overprinted
// characters, lasso polygons, the text of an area against pdftotext, and 1680-pixel pictures.
#include "pdf/view/BridgeFixture.h"

#include "pdf/FakeTextEngine.h"
#include "pdf/PdfFixture.h"
#include "pdf/view/FakeEngine.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace vltest;

namespace {

// The whole of each fake page (1000 x 1000), one piece a page.
SelectionPieces wholePages(int count)
{
    // Page numbers count from 1, as the bridge expects them.
    SelectionPieces pieces;
    for (int page = 1; page <= count; ++page)
        pieces.append(typedPiece(page, { 0, 0, 1000, 1000 }));
    return pieces;
}

// Spacing and line breaks may differ between the two extractors, so only the remaining characters
// are compared. The argument is taken by value because remove() edits the string in place.
QString withoutSpace(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace

// Pieces averaging 4 units join directly. At 8.5 units, a first piece ending in a full stop is
// followed by a line break; at 11.5, one ending in a Latin letter is followed by a space and one
// ending in a CJK character by nothing. Full-width letters map to ASCII and count as Latin for
// this choice. U+1F600 takes two UTF-16 units, which is why two spaces stand between a and b.
TEST(PdfObjCAPIText, PiecesJoinByTheirAverageLengthAndLastCharacter)
{
    const struct
    {
        std::vector<std::u16string> pages;
        QString text;
        const char *why;
    } cases[] = {
        { { u"abcdefg.", u"hijklmnop" }, "abcdefg.\r\nhijklmnop",
            "8 + 9 units, the first ending a sentence" },
        { { u"abcdefg. ", u"hijklmnop" }, "abcdefg. \r\nhijklmnop", "white space after the full stop" },
        { { u"abcd", u"efgh" }, "abcdefgh", "4 + 4 units: too short to separate" },
        { { u"abcdefghijk", u"lmnopqrstuvw" }, "abcdefghijk lmnopqrstuvw",
            "11 + 12 ending in a Latin letter" },
        { { u"abcdefghij\u4e2d", u"lmnopqrstuvw" }, QString::fromUtf16(u"abcdefghij\u4e2dlmnopqrstuvw"),
            "11 + 12 ending in a CJK character" },
        { { u"abcdefghij\uff41", u"lmnopqrstuvw" }, "abcdefghija lmnopqrstuvw",
            "a full-width last letter earns a space and becomes ASCII" },
        { { u"\uff21\uff22\uff23\uff58\uff59\uff5a" }, "ABCxyz", "full-width Latin letters come out ASCII" },
        { { u"a\U0001F600b" }, "a  b", "each surrogate unit becomes a space" },
        { { u"", u"abcd" }, "abcd", "a page without text adds nothing" },
        { { u"" }, QString(), "nothing found: null" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<FakeTextEngine::FakePage> pages;
        for (const std::u16string &text : c.pages)
            pages.push_back({ text });
        // A fresh bridge for each case, so no selection or text carries over.
        Bridge bridge(new FakeTextEngine(pages));
        const QString text = bridge->copySelToText(wholePages(int(c.pages.size())));
        EXPECT_EQ(text, c.text);
        // QString treats a null and an empty string as equal, so the comparison above cannot tell
        // them apart.
        EXPECT_EQ(text.isNull(), c.text.isNull());
    }
}

TEST(PdfObjCAPIText, OverprintedCharactersAreCopiedOnce)
{
    // "Bold" drawn twice at the same place, then once more shifted by a unit (a fake-bold line).
    std::vector<IRect> boxes;
    // Both passes use the same positions, so unit i + 4 repeats the character and the box of unit
    // i. Copying must drop the second four and keep the order of the first.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 4; ++i)
            boxes.push_back({ 100 + 12 * i, 500, 12, 12 });
    }
    Bridge bridge(new FakeTextEngine({ { u"BoldBold", boxes } }));
    EXPECT_EQ(bridge->copySelToText(wholePages(1)), "Bold");
}

// The share is one of area, not of width: in the last case the rectangle spans 10 of a's 12 units
// across but only 4 of 12 up, and 40/144 is about 0.28. The third case also depends on the outward
// rounding: unrounded, a would be covered by 3.5/12, about 0.29, and drop out.
TEST(PdfObjCAPIText, RectangleTakesUnitsItCoversByAThird)
{
    Bridge bridge(new FakeTextEngine({ { u"abcdef" } })); // boxes x = 0, 12, ..., 60; y 500..512
    const struct
    {
        QRectF rect;
        QString text;
        const char *why;
    } cases[] = {
        { { 0, 500, 36, 12 }, "abc", "exactly three boxes" },
        { { 9.5, 500, 14, 12 }, "b", "rounded outward to 9..24: a covered by 3/12, less than 0.3" },
        { { 8.5, 500, 14, 12 }, "ab", "rounded outward to 8..23: a covered by 4/12" },
        { { 0, 500, 10, 3.5 }, QString(), "rounded to 0..10 x 500..504: 40 of 144, less than 0.3" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(bridge->copySelToText({ typedPiece(1, c.rect) }), c.text);
    }
}

TEST(PdfObjCAPIText, LassoTakesUnitsThePolygonTouches)
{
    Bridge bridge(new FakeTextEngine({ { u"abcdef" } }));
    // A triangle over the boxes of b and c only (x 14..34, y 502..520).
    const QList<QPointF> triangle { QPointF(14, 502), QPointF(34, 502), QPointF(24, 520) };
    // a ends at x 12 and d starts at 36, both clear of the triangle, while the piece's rectangle
    // covers all six boxes.
    EXPECT_EQ(bridge->copySelToText({ typedPiece(1, { 0, 0, 1000, 1000 }, triangle) }), "bc")
        << "the polygon decides, not the piece's rectangle";
    // This line crosses all six boxes at y 506, so a result of "a" can only come from the
    // rectangle.
    const QList<QPointF> twoPoints { QPointF(0, 506), QPointF(70, 506) };
    EXPECT_EQ(bridge->copySelToText({ typedPiece(1, { 0, 500, 12, 12 }, twoPoints) }), "a")
        << "fewer than three points: the rectangle decides";
}

TEST(PdfObjCAPIText, TextSelectionLinesJoinByTheirUtf8Length)
{
    // Two lines: "Sentence one." and "Next"; the selection runs over both.
    std::vector<IRect> boxes;
    // The first line has 13 units, indexes 0 to 12, and the line break is unit 13. The size test
    // in the loop relies on this: while fewer than 13 boxes exist the line is at y 500, afterwards
    // at 480. Changing the first sentence means changing that number.
    const std::u16string text = u"Sentence one.\nNext";
    int x = 0;
    for (char16_t c : text) {
        if (c == u'\n') {
            boxes.push_back({});
            x = 0;
            continue;
        }
        boxes.push_back({ x, boxes.size() < 13 ? 500 : 480, 12, 12 });
        x += 12;
    }
    Bridge bridge(new FakeTextEngine({ { text, boxes } }));
    // Dragging downwards turns the end into (39, 486), before the centre of t at 42; the glyph
    // after the end caret is included, so the whole of "Next" is selected.
    bridge->selectTextRect(selection(1, { 1, 506 }, 1, { 40, 483 }), true, false);
    // The lines are 13 and 4 bytes long, an average of 8.5, and the first ends in a full stop, so
    // they are separated by a line break of the bridge's own, "\r\n".
    EXPECT_EQ(bridge->copySelToText({}), "Sentence one.\r\nNext");
    EXPECT_EQ(bridge->copySelToText(wholePages(1), true), "Sentence one.\nNext")
        << "forced: from the pieces, the page's own line break kept";
}

TEST(PdfObjCAPIText, TextOfAnAreaMatchesPdftotext)
{
    using namespace pdftest;
    const std::string path = writeTemp("area.pdf",
        makeDocument({ { textLines(
            { "Alpha beta gamma", "delta epsilon zeta", "eta theta iota", "kappa lambda mu" }) } }));
    Bridge bridge(path);
    ASSERT_TRUE(PdfViewIsOpen(bridge.handle));
    const struct
    {
        QRectF rect;
        const char *why;
    } cases[] = {
        { { 60, 688, 400, 28 }, "the second and third lines" },
        { { 60, 674, 400, 13 }, "the last line" },
        { { 60, 660, 400, 80 }, "all four lines" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The rectangle's y is its lower edge from the foot of the page. For the first case the
        // top edge handed to pdftotext is 792 - 688 - 28 = 76. All values are whole numbers, so
        // the casts to int lose nothing.
        const QRectF r = c.rect;
        const std::string out = path + ".txt";
        // pdftotext measures from the top of the page, y downwards.
        const std::string command = "pdftotext -x " + std::to_string(int(r.x())) + " -y "
            + std::to_string(int(792 - r.y() - r.height())) + " -W " + std::to_string(int(r.width())) + " -H "
            + std::to_string(int(r.height())) + " " + path + " " + out;
        ASSERT_TRUE(run(command));
        const QString expected = withoutSpace(QString::fromStdString(readFile(out)));
        // Without this check, two empty results would match and the case would prove nothing.
        ASSERT_FALSE(expected.isEmpty());
        // The flag makes the bridge read the text from the piece, not from a held selection.
        EXPECT_EQ(withoutSpace(bridge->copySelToText({ typedPiece(1, r) }, true)), expected);
    }
}

// The scale is 1680 / 612, about 2.745 pixels a unit, and depends on the page's width, not the
// piece's: a piece 306 wide gives 840 pixels, not 1680.
TEST(PdfObjCAPIText, SelectionPictureIs1680PixelsPerPageWidth)
{
    using namespace pdftest;
    Bridge bridge(writeTemp("picture.pdf", makeDocument({ { textLines({ "Picture" }) } })));
    {
        const AutoReleaseBmp whole = bridge->copySelToBitmap(typedPiece(1, { 0, 0, 612, 792 }));
        ASSERT_TRUE(whole);
        const auto *bitmap = static_cast<const FakeBitmap *>(whole.handle());
        EXPECT_EQ(bitmap->width, 1680);
        // The exact height is about 2174.1, so a tolerance of one pixel leaves room for either way
        // of rounding.
        EXPECT_NEAR(bitmap->height, 792 * 1680.0 / 612, 1.0);
        const AutoReleaseBmp half = bridge->copySelToBitmap(typedPiece(1, { 0, 0, 306, 100 }));
        ASSERT_TRUE(half);
        EXPECT_NEAR(static_cast<const FakeBitmap *>(half.handle())->width, 840, 1);
        // Both owners are still in scope here; the block around them ends their lives before the
        // count is read again.
        EXPECT_EQ(bridge.reader.liveBitmaps(), 2);
    }
    EXPECT_EQ(bridge.reader.liveBitmaps(), 0) << "each picture went back when its owner ended";
}

TEST(PdfObjCAPIText, PictureFailuresAnswerAnEmptyOwner)
{
    FakePage flat;
    // The zoom comes from dividing 1680 by the page's width, so zero has to be caught before
    // rendering.
    flat.width = 0;
    auto *engine = new FakeEngine({ FakePage {}, flat });
    Bridge bridge(engine);
    EXPECT_FALSE(bridge->copySelToBitmap(typedPiece(2, { 0, 0, 10, 10 })))
        << "a page box without width: no render at an infinite zoom";
    // Checked before failRenders is set, so the empty answer above cannot be put down to a failed
    // render.
    EXPECT_EQ(engine->renders, 0);
    engine->failRenders = true;
    // Page 1 has an ordinary box, so this call gets as far as the renderer.
    EXPECT_FALSE(bridge->copySelToBitmap(typedPiece(1, { 0, 0, 10, 10 }))) << "the render failed";
    EXPECT_EQ(bridge.reader.liveBitmaps(), 0);
}
