/*
 * Checks that a selection piece survives the trip from a variant map to the struct and back, first
 * as an equal map and then as equal archive bytes, for single pieces and for a list. A second
 * table feeds missing or mistyped values and expects defaults in their place instead of a failure.
 */
#include "base/SelectionPiece.h"

#include "platform/foundation/ArchiveCodec.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QVariantList points(std::initializer_list<QPointF> list)
{
    QVariantList out;
    for (const QPointF &p : list)
        out.append(p);
    return out;
}

} // namespace

// The value forms that notes keep; reading and writing them again must give the same archive
// bytes, since stores and peers read them.
TEST(SelectionPiece, ValueFormsComeBackByteForByte)
{
    struct Case
    {
        QVariantMap map;
        const char *why;
    };
    // The rows cover "path" and "imgRect" both absent, each alone and both present. As the maps
    // must come back equal, toMap() has to leave out an absent key and not write an empty value
    // for it.
    const Case kCases[] = {
        { { { "pageNo", 3 }, { "rect", QRectF(10.5, 20.25, 100, 12) } }, "a text piece" },
        { { { "pageNo", 1 }, { "rect", QRectF(0, 0, 612, 792) },
              { "path", points({ { 1, 2 }, { 30, 4 }, { 5, 60 } }) } },
            "a lasso piece keeps its outline" },
        { { { "pageNo", 2 }, { "rect", QRectF(5, 6, 7, 8) }, { "imgRect", QRectF(0, 40, 120, 30) } },
            "a piece placed in a composed picture keeps its place" },
        { { { "pageNo", 4 }, { "rect", QRectF(1, 1, 1, 1) },
              { "path", points({ { 1, 1 }, { 2, 2 }, { 3, 1 } }) }, { "imgRect", QRectF(0, 0, 9, 9) } },
            "a placed lasso piece" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const QVariantMap again = SelectionPiece::fromMap(c.map).toMap();
        EXPECT_EQ(again, c.map);
        // Variants of different number types can compare equal, such as 3 as an int and as a
        // qlonglong, so the encoded bytes are compared as well.
        EXPECT_EQ(fnd::ArchiveCodec::encode(again), fnd::ArchiveCodec::encode(c.map));
    }
    const QVariantList list { kCases[0].map, kCases[1].map };
    EXPECT_EQ(fnd::ArchiveCodec::encode(SelectionPiece::toList(SelectionPiece::fromList(list))),
        fnd::ArchiveCodec::encode(list))
        << "a list keeps its order";
}

TEST(SelectionPiece, ReadsMistypedValuesAsEmpty)
{
    struct Case
    {
        QVariantMap map;
        SelectionPiece want;
        const char *why;
    };
    // Expected values stand in the order page, rectangle, then the two optional parts. The page
    // text "x" reads as 0, and a rectangle written as a string reads as a null one.
    const Case kCases[] = {
        { {}, {}, "an empty map is page 0 with a null rectangle" },
        { { { "pageNo", qlonglong(7) }, { "rect", QRect(1, 2, 3, 4) } }, { 7, QRectF(1, 2, 3, 4), {}, {} },
            "a wide page number and a whole-number rectangle read as their values" },
        { { { "pageNo", "x" }, { "rect", QStringLiteral("{{1, 2}, {3, 4}}") } }, { 0, QRectF(), {}, {} },
            "text is not a rectangle" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SelectionPiece::fromMap(c.map), c.want);
    }
}
