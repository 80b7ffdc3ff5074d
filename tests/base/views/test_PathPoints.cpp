// The points the lasso reads from a path, element by element.
#include "base/views/PathPoints.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>

// The points are listed in drawing order, and a curve contributes its two control points as well
// as its end, not a flattened outline.
TEST(PathPoints, EachElementGivesItsPointsAndACloseGivesNone)
{
    // QPainterPath's drawing calls return nothing, so this fills a local path and hands it back,
    // which lets each table row build its path in place.
    const auto path = [](const std::function<void(QPainterPath &)> &draw) {
        QPainterPath p;
        draw(p);
        return p;
    };
    const struct
    {
        const char *why;
        QPainterPath path;
        QList<QPointF> points;
    } cases[] = {
        { "a move and two lines", path([](QPainterPath &p) {
             p.moveTo(0, 0);
             p.lineTo(10, 0);
             p.lineTo(10, 10);
         }),
            { { 0, 0 }, { 10, 0 }, { 10, 10 } } },
        { "a cubic curve: both control points and its end", path([](QPainterPath &p) {
             p.moveTo(0, 0);
             p.cubicTo(5, 0, 10, 5, 10, 10);
         }),
            { { 0, 0 }, { 5, 0 }, { 10, 5 }, { 10, 10 } } },
        { "closing adds no point", path([](QPainterPath &p) {
             p.moveTo(0, 0);
             p.lineTo(10, 0);
             p.lineTo(10, 10);
             p.closeSubpath();
         }),
            { { 0, 0 }, { 10, 0 }, { 10, 10 } } },
        { "an empty path has none", QPainterPath(), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Qt stores a close as a line back to the start when the last point is elsewhere. The
        // closed case ends at (10, 10), so a plain walk over its elements would give (0, 0) a
        // second time; three points are expected.
        EXPECT_EQ(pathPoints(c.path), c.points);
    }
}
