/*
 * Walks the elements once, remembering where the current sub-path began.
 */
#include "base/views/PathPoints.h"

#include <QPainterPath>

QList<QPointF> pathPoints(const QPainterPath &path)
{
    QList<QPointF> points;
    QPointF subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPointF point(element.x, element.y);
        if (element.isMoveTo()) {
            subpathStart = point;
        } else if (element.isLineTo() && point == subpathStart && points.size() > 1) {
            // A line that meets the start midway is kept: of A, B, A, C, A only the last A is
            // dropped.
            const bool lastOfSubpath = i + 1 == path.elementCount() || path.elementAt(i + 1).isMoveTo();
            if (lastOfSubpath)
                continue;
        }
        points.append(point);
    }
    return points;
}
