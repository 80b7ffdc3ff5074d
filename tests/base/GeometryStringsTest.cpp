/*
 * Checks the text forms of points, sizes and rectangles, and reading them back. Writing is
 * compared with literal strings, then writer and reader are run against each other, and last the
 * reader gets incomplete or odd text.
 */
#include "base/GeometryStrings.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <limits>

TEST(GeometryStrings, WritesThePlatformForms)
{
    EXPECT_EQ(StringFromCGPoint(QPointF(1, 2)), "{1, 2}");
    EXPECT_EQ(StringFromCGSize(QSizeF(3.5, -4)), "{3.5, -4}");
    EXPECT_EQ(StringFromCGRect(QRectF(1, 2, 3, 4)), "{{1, 2}, {3, 4}}");
}

TEST(GeometryStrings, RoundTripsExactDoubles)
{
    // Values such as 1.0 / 3.0 need up to 17 significant digits to come back unchanged; the
    // largest and very small ones bring in exponents.
    const double values[] = { 0.0, -0.5, 0.1, 1.0 / 3.0, 1e-300, 123456789.123456789, 1e20,
        std::numeric_limits<double>::max() };
    for (double a : values) {
        for (double b : values) {
            SCOPED_TRACE(a);
            EXPECT_EQ(PointFromString(StringFromCGPoint(QPointF(a, b))), QPointF(a, b));
            const QRectF r(a, b, b, a);
            const QRectF back = RectFromString(StringFromCGRect(r));
            // The parts are compared one by one because QRectF's own equality is approximate and
            // would hide a lost last digit.
            EXPECT_EQ(back.x(), r.x());
            EXPECT_EQ(back.y(), r.y());
            EXPECT_EQ(back.width(), r.width());
            EXPECT_EQ(back.height(), r.height());
        }
    }
}

TEST(GeometryStrings, LenientParsing)
{
    struct Case
    {
        const char *text;
        QRectF rect;
        const char *why;
    };
    const Case cases[] = {
        { "{{1,2},{3,4}}", QRectF(1, 2, 3, 4), "no blanks" },
        { "{{1, 2}, {3", QRectF(1, 2, 3, 0), "truncated: missing numbers read 0" },
        { "", QRectF(0, 0, 0, 0), "empty text" },
        { "garbage", QRectF(0, 0, 0, 0), "no numbers" },
        { "{{-1.5e2, .5}, {+2, 3.}}", QRectF(-150, 0.5, 2, 3), "signs, exponents, bare fractions" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QRectF r = RectFromString(QString::fromLatin1(c.text));
        EXPECT_EQ(r.x(), c.rect.x());
        EXPECT_EQ(r.y(), c.rect.y());
        EXPECT_EQ(r.width(), c.rect.width());
        EXPECT_EQ(r.height(), c.rect.height());
    }
    EXPECT_EQ(PointFromString("{7, 8}"), QPointF(7, 8));
}
