#pragma once
// Small geometry helpers in the spirit of the CGGeometry functions, on Qt's float types.
// Rectangles are QRectF with a top-left origin and y growing downwards, as in the touch interface.
#include "platform/uikit/EdgeInsets.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <cmath>

namespace ui::geom {

inline QPointF center(const QRectF &r)
{
    return { r.x() + r.width() / 2, r.y() + r.height() / 2 };
}
inline QRectF rectWithCenter(const QPointF &c, const QSizeF &s)
{
    return { c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height() };
}
inline QRectF inset(const QRectF &r, const EdgeInsets &i)
{
    return { r.x() + i.left, r.y() + i.top, r.width() - i.left - i.right, r.height() - i.top - i.bottom };
}
inline QRectF insetBy(const QRectF &r, qreal dx, qreal dy)
{
    return r.adjusted(dx, dy, -dx, -dy);
}
inline qreal minX(const QRectF &r)
{
    return r.left();
}
inline qreal maxX(const QRectF &r)
{
    return r.x() + r.width();
}
inline qreal minY(const QRectF &r)
{
    return r.top();
}
inline qreal maxY(const QRectF &r)
{
    return r.y() + r.height();
}
// The smallest rectangle with integral edges that holds r (CGRectIntegral).
inline QRectF integral(const QRectF &r)
{
    const qreal x0 = std::floor(r.left()), y0 = std::floor(r.top());
    const qreal x1 = std::ceil(maxX(r)), y1 = std::ceil(maxY(r));
    return { x0, y0, x1 - x0, y1 - y0 };
}
// Containment that counts the right and bottom edges as outside (CGRectContainsPoint).
inline bool contains(const QRectF &r, const QPointF &p)
{
    return p.x() >= r.left() && p.x() < maxX(r) && p.y() >= r.top() && p.y() < maxY(r);
}
inline qreal distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
inline bool fuzzyEqual(const QPointF &a, const QPointF &b, qreal eps = 1e-6)
{
    return std::abs(a.x() - b.x()) <= eps && std::abs(a.y() - b.y()) <= eps;
}
inline bool fuzzyEqual(const QRectF &a, const QRectF &b, qreal eps = 1e-6)
{
    return fuzzyEqual(a.topLeft(), b.topLeft(), eps) && std::abs(a.width() - b.width()) <= eps
        && std::abs(a.height() - b.height()) <= eps;
}

} // namespace ui::geom
