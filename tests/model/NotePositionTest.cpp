/*
 * Checks the text form of a note's place with tables of cases, from writing a point to reading
 * back the page outlines that may follow it. Three readers treat such text differently: point()
 * answers no value for malformed text, leadingPoint() reads 0 where no number stands, and
 * isPdfForm() judges the form without giving a point. The outline helpers put their fields behind
 * the point, so point() must still read the text when they are there.
 */
#include "model/NotePosition.h"

#include <gtest/gtest.h>

#include <limits>

TEST(NotePosition, WrittenTextReadsBackAsThePointPeersStored)
{
    struct Case
    {
        const char *why;
        QPointF point;
        const char *text;
    };
    const Case cases[] = {
        { "six decimals, as stores and peers keep them", { 12.5, 730.25 }, "12.500000,730.250000" },
        { "negative and zero", { -3, 0 }, "-3.000000,0.000000" },
        { "rounded to six decimals", { 1.0000004, 2.9999996 }, "1.000000,3.000000" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString text = NotePosition::format(c.point);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        const std::optional<QPointF> back = NotePosition::point(text);
        ASSERT_TRUE(back.has_value());
        // Six decimals move a coordinate by at most 0.0000005, so a tolerance of 1e-6 lets the
        // rounding pass: 1.0000004 is written as 1.000000 and comes back 0.0000004 away.
        EXPECT_NEAR(back->x(), c.point.x(), 1e-6);
        EXPECT_NEAR(back->y(), c.point.y(), 1e-6);
    }
    EXPECT_EQ(NotePosition::formatWhole(QPoint(40, -7)), "40,-7") << "a placed page note's whole units";
    EXPECT_EQ(NotePosition::point("40,-7"), QPointF(40, -7));
}

TEST(NotePosition, MalformedTextIsNoPoint)
{
    struct Case
    {
        const char *why;
        // A QString rather than a plain C string, so that the nil text and the empty text can be
        // separate cases.
        QString text;
        std::optional<QPointF> point;
    };
    const Case cases[] = {
        { "nil", QString(), std::nullopt },
        { "empty", "", std::nullopt },
        { "one number", "12.5", std::nullopt },
        { "empty first field", ",2", std::nullopt },
        { "empty second field", "3,", std::nullopt },
        { "words", "left,top", std::nullopt },
        { "a number followed by letters", "1.5px,2", std::nullopt },
        { "an EPUB path, not a page point", "/4/2[chap1]|0|0.25", std::nullopt },
        { "not finite", "inf,2", std::nullopt },
        { "not a number", "1,nan", std::nullopt },
        { "too large for a double", "1e400,2", std::nullopt },
        { "white space around the numbers", " 1.5 , 2 ", QPointF(1.5, 2) },
        { "a lasso outline after the point is not part of it", "10,20,3,2,1,1,5,5", QPointF(10, 20) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NotePosition::point(c.text), c.point);
    }
}

TEST(NotePosition, OutlineFieldsFollowThePointAndReadBackByPage)
{
    const QList<QPointF> first { { 1, 1 }, { 5.5, 1 }, { 5.5, 5 } };
    const QList<QPointF> second { { 7, 8 } };
    const QString text = NotePosition::format({ 10, 20 }) + NotePosition::outlineFields(3, first)
        + NotePosition::outlineFields(4, second);
    // After the point come a page, a number of points and that many x,y pairs: 3,3 opens page 3
    // with three points, and 4,1 opens page 4 with one. outlineFields() starts with its own comma,
    // which is why the parts join without a separator.
    EXPECT_EQ(text,
        "10.000000,20.000000,3,3,1.000000,1.000000,5.500000,1.000000,5.500000,5.000000,4,1,7.000000,"
        "8.000000");
    EXPECT_EQ(NotePosition::point(text), QPointF(10, 20));
    const QHash<int, QPolygonF> outlines = NotePosition::outlines(text);
    EXPECT_EQ(outlines, (QHash<int, QPolygonF> { { 3, QPolygonF(first) }, { 4, QPolygonF(second) } }));
    EXPECT_EQ(NotePosition::fieldsAfterPoint(text),
        NotePosition::outlineFields(3, first) + NotePosition::outlineFields(4, second))
        << "a moved lasso note keeps its outline after its new point";
    EXPECT_EQ(NotePosition::fieldsAfterPoint("1,2"), "");
    EXPECT_TRUE(NotePosition::outlines("1,2").isEmpty());
    // Page 3 announces two points but three fields follow: a and 1 give (0, 1), and the 5 has no
    // partner, so one point remains.
    EXPECT_EQ(
        NotePosition::outlines("10,20,3,2,a,1,5"), (QHash<int, QPolygonF> { { 3, QPolygonF { { 0, 1 } } } }))
        << "an unreadable outline number reads 0 and a lone one is no point: the outline is drawn, never "
           "refused";
}

TEST(NotePosition, OrderKeysReadEveryTextAsScanningWould)
{
    struct Case
    {
        const char *why;
        const char *text;
        QPointF point;
    };
    // Unlike point(), which refuses 1.5px,2, this reader takes the number at the start of a part
    // and drops the letters after it.
    const Case cases[] = {
        { "a stored point", "12.500000,730.250000", { 12.5, 730.25 } },
        { "leading numbers of each part", " 1.5px,2abc", { 1.5, 2 } },
        { "no comma: no second number", "7", { 7, 0 } },
        { "nothing readable reads 0", "left,top", { 0, 0 } },
        { "empty", "", { 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NotePosition::leadingPoint(QByteArrayView(c.text)), c.point);
    }
}

TEST(NotePosition, OnlyDigitsAndPointsJoinedByCommasHaveThePdfForm)
{
    struct Case
    {
        const char *why;
        QString text;
        bool pdf;
    };
    // A false answer does not mean that point() fails: a sign is refused here, yet point() reads
    // 40,-7.
    const Case cases[] = {
        { "a stored point", "12.500000,730.250000", true },
        { "whole units", "40,7", true },
        { "more than two numbers", "1,2,3,4", true },
        { "a final line break", "1,2\n", true },
        { "one number", "12.5", false },
        { "empty", "", false },
        { "an empty field", "1,,2", false },
        { "a trailing comma", "1,2,", false },
        { "a sign", "-3,0", false },
        { "a space", "1, 2", false },
        { "a line break inside", "1\n,2", false },
        { "two final line breaks", "1,2\n\n", false },
        { "an EPUB place", "/4/2[chap1]|0|0.25", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NotePosition::isPdfForm(c.text), c.pdf);
    }
}
