// Path values: tangent arcs through a corner, circle sectors with the on-screen clockwise flag in
// y-down coordinates, and the bounding boxes and painter paths drawing takes from them.
#include "platform/uikit/Font.h"
#include "platform/uikit/Path.h"
#include "platform/uikit/TextMeasure.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <cmath>

using namespace ui;

namespace {

// Compares each coordinate by itself, with room only for rounding errors.
bool near(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

// Compares the four edges, so a box of the right size in the wrong place fails. The tolerance is
// wider than for points because the boxes here come from curves.
bool near(const QRectF &a, const QRectF &b, qreal tolerance = 1e-3)
{
    return std::abs(a.left() - b.left()) < tolerance && std::abs(a.top() - b.top()) < tolerance
        && std::abs(a.right() - b.right()) < tolerance && std::abs(a.bottom() - b.bottom()) < tolerance;
}

} // namespace

TEST(Path, AnArcToAPointRoundsTheCornerTangentToBothLines)
{
    Path p;
    p.moveTo({ 50, 0 });
    // The corner is (0, 0), between a line along the top and one down the left. At a right angle
    // the circle touches each line one radius from the corner, at (10, 0) and (0, 10). The box is
    // 50 wide because the straight run from the start belongs to the path.
    p.arcToPoint({ 0, 0 }, { 0, 50 }, 10);
    EXPECT_TRUE(near(p.currentPoint(), { 0, 10 })) << "ends on the second line, one radius from the corner";
    EXPECT_TRUE(near(p.boundingBox(), QRectF(0, 0, 50, 10)));
    // Every point of the rounded corner keeps the circle's distance from its centre (10, 10).
    const QPainterPath drawn = p.toPainterPath();
    for (int i = 0; i <= 100; ++i) {
        const QPointF at = drawn.pointAtPercent(i / 100.0);
        // Samples outside this square lie on the straight run and are skipped. The rest may be off
        // by 0.05, as a painter path draws arcs with Bézier curves that only come close to a
        // circle.
        if (at.x() < 10 && at.y() < 10) {
            EXPECT_NEAR(std::hypot(at.x() - 10, at.y() - 10), 10, 0.05) << i;
        }
    }

    Path straight;
    straight.moveTo({ 0, 0 });
    // No circle can touch a line that doesn't turn, so the path goes to the first point, (10, 0),
    // and not on to (20, 0).
    straight.arcToPoint({ 10, 0 }, { 20, 0 }, 5);
    EXPECT_TRUE(near(straight.currentPoint(), { 10, 0 })) << "points in one line give a line to the corner";
    EXPECT_EQ(straight.elements().last().kind, Path::Element::Kind::Line);
}

TEST(Path, SectorsFollowTheClockwiseFlagOnScreen)
{
    struct Case
    {
        const char *why;
        qreal start, end;
        bool clockwise;
        QPointF endPoint;
        QRectF box;
    };
    // With y pointing down, an angle of a quarter turn points below the centre, at (0, 10). The
    // second row has the same end point but takes the other three quarters, so its box spans the
    // whole circle. In the last row start and end meet, which must not be taken for an empty arc.
    const Case cases[] = {
        { "a quarter clockwise ends below the centre", 0, M_PI / 2, true, { 0, 10 }, QRectF(0, 0, 10, 10) },
        { "against the clock the same angles go round the top", 0, M_PI / 2, false, { 0, 10 },
            QRectF(-10, -10, 20, 20) },
        { "clockwise from the top to the right", -M_PI / 2, 0, true, { 10, 0 }, QRectF(0, -10, 10, 10) },
        { "a full turn is the whole circle", 0, 2 * M_PI, true, { 10, 0 }, QRectF(-10, -10, 20, 20) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Path p;
        // Starting at the centre joins it to the arc by a line, which makes a sector. That is why
        // the box of a quarter begins at 0.
        p.moveTo({ 0, 0 });
        p.addArc({ 0, 0 }, 10, c.start, c.end, c.clockwise);
        // Checked before closing, because closing moves the current point back to the centre.
        EXPECT_TRUE(near(p.currentPoint(), c.endPoint));
        p.closeSubpath();
        EXPECT_TRUE(near(p.boundingBox(), c.box))
            << p.boundingBox().x() << "," << p.boundingBox().y() << " " << p.boundingBox().width() << "x"
            << p.boundingBox().height();
        EXPECT_TRUE(near(p.currentPoint(), { 0, 0 })) << "closing returns to the figure's start";
    }
}

TEST(Path, ShapesMoveWholeAndCurvesBoundByWhereTheyPass)
{
    Path p;
    p.addEllipse(QRectF(0, 0, 20, 10));
    p.addRoundedRect(QRectF(30, 0, 10, 10), 3);
    const Path moved = p.translated({ 5, 7 });
    // Together the shapes span 0 to 40 across and 0 to 10 down, so the moved box keeps that size
    // and starts at (5, 7).
    EXPECT_TRUE(near(moved.boundingBox(), QRectF(5, 7, 40, 10)));
    EXPECT_EQ(moved.translated({ -5, -7 }), p);

    Path curve;
    curve.moveTo({ 0, 0 });
    // The end point comes first, then the two control points, unlike QPainterPath::cubicTo. Both
    // controls lie at y 100 and both ends at 0, so y is 300t(1 - t), at most 75 at t = 0.5. A box
    // around the control points would be 100 high.
    curve.curveTo({ 100, 0 }, { 0, 100 }, { 100, 100 });
    EXPECT_TRUE(near(curve.boundingBox(), QRectF(0, 0, 100, 75)))
        << "the curve reaches three quarters of the way to its control points";
    EXPECT_TRUE(Path().boundingBox().isNull());
}

TEST(TextMeasure, BoundingHeightWithLeadingCountsWholeLinesWithinTheBox)
{
    const QFont font = Font::fontWithNameOrSystem(QStringLiteral("DejaVu Sans"), 20);
    TextAttributes a;
    a.font = font;
    const qreal line = QFontMetricsF(font).lineSpacing();
    EXPECT_EQ(TextMeasure::boundingHeightWithLeading(AttributedString(), QSizeF(100, 100)), 0);
    // A box height of 0 means no limit, so these three measures count all their lines.
    const qreal one
        = TextMeasure::boundingHeightWithLeading(AttributedString(QStringLiteral("one"), a), QSizeF(300, 0));
    const qreal two = TextMeasure::boundingHeightWithLeading(
        AttributedString(QStringLiteral("one\ntwo"), a), QSizeF(300, 0));
    const AttributedString three(QStringLiteral("one\ntwo\nthree"), a);
    const qreal all = TextMeasure::boundingHeightWithLeading(three, QSizeF(300, 0));
    EXPECT_GE(one, line - 1);
    EXPECT_GE(two - one, line - 1) << "each further line takes the font's line spacing";
    EXPECT_GE(all - two, line - 1);
    // The box has room for two lines and half of the third. The third is dropped whole, so the
    // result is exactly the height of two.
    EXPECT_EQ(TextMeasure::boundingHeightWithLeading(three, QSizeF(300, two + line / 2)), two)
        << "a line that would end below the box is left out";
}

TEST(Font, TheDefaultFacesOfTitlesAndExcerptsResolveToInstalledFacesOfTheirKind)
{
    EXPECT_EQ(
        Font::fontWithNameOrSystem(QStringLiteral("Helvetica"), 12).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(
        Font::fontWithNameOrSystem(QStringLiteral("Georgia"), 12).family(), QStringLiteral("DejaVu Serif"));
    // The style in the name must survive when another family stands in for the one asked for.
    EXPECT_TRUE(Font::fontWithNameOrSystem(QStringLiteral("Helvetica-Bold"), 12).bold());
}

TEST(TextMeasure, AMeasureWithinAHeightAnswersNothingForATallerText)
{
    TextAttributes a;
    a.font = Font::fontWithNameOrSystem(QStringLiteral("DejaVu Sans"), 20);
    const AttributedString text(
        QStringLiteral("one two three four five six seven eight nine ten eleven twelve"), a);
    const QSizeF full = TextMeasure::boundingSizeForWidth(80, text);
    // The limit is inclusive: a text exactly as tall as the limit still gets its size.
    EXPECT_EQ(TextMeasure::boundingSizeWithin(80, text, full.height()), full) << "fits: the same measure";
    EXPECT_FALSE(TextMeasure::boundingSizeWithin(80, text, full.height() / 2)) << "taller than the limit";
    // The colour goes onto a copy, so the plain text stays as it was. These attributes name a
    // colour and no font, so they must be merged with the existing ones for the size to stay
    // equal.
    const AttributedString styled = [&] {
        AttributedString s = text;
        TextAttributes red;
        red.foregroundColor = QColor(Qt::red);
        s.addAttributes(red, 0, 3);
        return s;
    }();
    EXPECT_EQ(TextMeasure::boundingSizeForWidth(80, styled), full) << "a colour moves no line break";
}
