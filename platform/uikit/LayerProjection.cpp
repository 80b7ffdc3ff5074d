/*
 * Clips a flat rectangle and projects it through a perspective matrix. Clipping comes first:
 * visiblePart cuts at w = kNearW, so project can divide its points by w. The sign of signedArea on
 * the projected outline then tells whether it came out mirrored.
 */
#include "platform/uikit/LayerProjection.h"

#include <QVector4D>

namespace ui {

namespace {

qreal wAt(const QMatrix4x4 &m, const QPointF &p)
{
    return qreal(m(3, 0)) * p.x() + qreal(m(3, 1)) * p.y() + qreal(m(3, 3));
}

QPolygonF corners(const QRectF &r)
{
    return QPolygonF({ r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft() });
}

} // namespace

bool LayerProjection::reachesBehindEye(const QRectF &rect, const QMatrix4x4 &m)
{
    // w is linear over the plane, so its smallest value over the rectangle is at a corner and
    // testing the four is enough.
    for (const QPointF &c : corners(rect))
        if (wAt(m, c) < kNearW)
            return true;
    return false;
}

// One Sutherland-Hodgman pass: w is linear over the plane, so the kept part is convex.
QPolygonF LayerProjection::visiblePart(const QRectF &rect, const QMatrix4x4 &m)
{
    const QPolygonF in = corners(rect);
    QPolygonF out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QPointF a = in[i], b = in[(i + 1) % in.size()];
        const qreal wa = wAt(m, a) - kNearW, wb = wAt(m, b) - kNearW;
        if (wa >= 0)
            out.append(a);
        // The signs differ here, so wa - wb cannot be zero; wa = 0.3 and wb = -0.1 put the cut
        // 0.75 of the way from a to b.
        if ((wa >= 0) != (wb >= 0))
            out.append(a + (b - a) * (wa / (wa - wb)));
    }
    return out.size() >= 3 ? out : QPolygonF();
}

QPointF LayerProjection::project(const QPointF &point, const QMatrix4x4 &m)
{
    const QVector4D v = m * QVector4D(float(point.x()), float(point.y()), 0, 1);
    return QPointF(qreal(v.x()) / qreal(v.w()), qreal(v.y()) / qreal(v.w()));
}

QPolygonF LayerProjection::project(const QPolygonF &points, const QMatrix4x4 &m)
{
    QPolygonF out;
    out.reserve(points.size());
    for (const QPointF &p : points)
        out.append(project(p, m));
    return out;
}

qreal LayerProjection::signedArea(const QPolygonF &polygon)
{
    qreal sum = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        // For the corners (0,0), (2,0), (2,1), (0,1) the terms are 0 + 2 + 2 + 0 = 4, twice the
        // area of 2.
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}

} // namespace ui
