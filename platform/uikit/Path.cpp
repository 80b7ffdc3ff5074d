/*
 * Records a vector path as a list of elements and turns it into a QPainterPath on demand. The
 * drawing calls append elements and keep m_current, m_figureStart and m_open up to date; a line,
 * curve or corner arc that follows a closed figure first gets a Move to m_current. toPainterPath()
 * replays the list, and boundingBox() measures its result. Angles are in radians and, with y
 * pointing down, grow clockwise on screen.
 */
#include "platform/uikit/Path.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr qreal kTurn = 2 * M_PI;

qreal degrees(qreal radians)
{
    return radians * 180 / M_PI;
}

QPointF onCircle(const QPointF &centre, qreal radius, qreal angle)
{
    return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

qreal length(const QPointF &v)
{
    return std::hypot(v.x(), v.y());
}

// The box of the circle an arc lies on.
QRectF circleBox(const QPointF &centre, qreal radius)
{
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

} // namespace

void Path::moveTo(const QPointF &point)
{
    Element e;
    e.kind = Element::Kind::Move;
    e.point = point;
    m_elements.append(e);
    m_current = m_figureStart = point;
    m_open = true;
}

void Path::lineTo(const QPointF &point)
{
    if (!m_open)
        moveTo(m_current);
    Element e;
    e.kind = Element::Kind::Line;
    e.point = point;
    m_elements.append(e);
    m_current = point;
}

void Path::curveTo(const QPointF &point, const QPointF &control1, const QPointF &control2)
{
    if (!m_open)
        moveTo(m_current);
    Element e;
    e.kind = Element::Kind::Cubic;
    e.point = point;
    e.control1 = control1;
    e.control2 = control2;
    m_elements.append(e);
    m_current = point;
}

void Path::arcToPoint(const QPointF &corner, const QPointF &end, qreal radius)
{
    if (!m_open)
        moveTo(m_current);
    const QPointF v1 = m_current - corner;
    const QPointF v2 = end - corner;
    const qreal l1 = length(v1);
    const qreal l2 = length(v2);
    const qreal cross = v1.x() * v2.y() - v1.y() * v2.x();
    // Without a radius, or when a leg has no length or both lie on one line, there is no corner to
    // round and the divisions below would break down. The size of cross is l1 * l2 * sin of the
    // angle, so the tolerance does not depend on the path's scale.
    if (radius <= 0 || l1 == 0 || l2 == 0 || std::abs(cross) <= 1e-9 * l1 * l2) {
        lineTo(corner);
        return;
    }
    const QPointF u1 = v1 / l1;
    const QPointF u2 = v2 / l2;
    // Rounding can push the dot product just past 1, where acos gives NaN.
    const qreal between = std::acos(std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0));
    // This is how far from the corner the circle touches each leg. From (0,0) round corner (100,0)
    // towards (100,100) with radius 10, the angle is 90 degrees, the arc runs from (90,0) to
    // (100,10) and its centre is (90,10).
    const qreal tangent = radius / std::tan(between / 2);
    const QPointF t1 = corner + u1 * tangent;
    const QPointF t2 = corner + u2 * tangent;
    const QPointF bisector = (u1 + u2) / length(u1 + u2);
    const QPointF centre = corner + bisector * (radius / std::sin(between / 2));
    if (t1 != m_current)
        lineTo(t1);
    // Turning right on screen (y down) runs the arc clockwise.
    const QPointF in = corner - m_current;
    const qreal turn = in.x() * v2.y() - in.y() * v2.x();
    Element e;
    e.kind = Element::Kind::Arc;
    e.centre = centre;
    e.radius = radius;
    e.startAngle = std::atan2(t1.y() - centre.y(), t1.x() - centre.x());
    // The arc turns by what the corner's angle leaves of a half turn, so a sharp corner gets a
    // long arc.
    e.sweep = turn > 0 ? M_PI - between : -(M_PI - between);
    m_elements.append(e);
    m_current = t2;
}

void Path::addArc(const QPointF &centre, qreal radius, qreal startAngle, qreal endAngle, bool clockwise)
{
    const qreal span = endAngle - startAngle;
    qreal sweep;
    if (clockwise) {
        // A span of a full turn or more is capped at one turn; otherwise it is brought into the
        // asked direction. Clockwise from 0 to -90 degrees becomes 270, and equal angles give an
        // empty arc.
        sweep = span >= kTurn ? kTurn : std::fmod(span, kTurn);
        if (sweep < 0)
            sweep += kTurn;
    } else {
        sweep = span <= -kTurn ? -kTurn : std::fmod(span, kTurn);
        if (sweep > 0)
            sweep -= kTurn;
    }
    const QPointF start = onCircle(centre, radius, startAngle);
    // No Move is recorded here, as toPainterPath() jumps to the arc's start itself. In a figure
    // already open, a line joins the current point to the arc.
    if (!m_open) {
        m_figureStart = start;
        m_open = true;
    }
    Element e;
    e.kind = Element::Kind::Arc;
    e.centre = centre;
    e.radius = radius;
    e.startAngle = startAngle;
    e.sweep = sweep;
    m_elements.append(e);
    m_current = onCircle(centre, radius, startAngle + sweep);
}

void Path::addEllipse(const QRectF &rect)
{
    Element e;
    e.kind = Element::Kind::Ellipse;
    e.rect = rect;
    m_elements.append(e);
    // The ellipse is a closed figure, so a following lineTo() starts a new one at the middle of
    // the right edge.
    m_current = m_figureStart = QPointF(rect.right(), rect.center().y());
    m_open = false;
}

void Path::addRoundedRect(const QRectF &rect, qreal radius)
{
    Element e;
    e.kind = Element::Kind::RoundedRect;
    e.rect = rect;
    e.radius = radius;
    m_elements.append(e);
    m_current = m_figureStart = rect.topLeft();
    m_open = false;
}

void Path::closeSubpath()
{
    if (!m_open)
        return;
    Element e;
    e.kind = Element::Kind::Close;
    m_elements.append(e);
    m_current = m_figureStart;
    m_open = false;
}

Path Path::translated(const QPointF &offset) const
{
    Path out = *this;
    for (Element &e : out.m_elements) {
        // Shifted whatever the kind; toPainterPath() does not read the fields a kind leaves
        // unused.
        e.point += offset;
        e.control1 += offset;
        e.control2 += offset;
        e.centre += offset;
        e.rect.translate(offset);
    }
    out.m_current += offset;
    out.m_figureStart += offset;
    return out;
}

QRectF Path::boundingBox() const
{
    if (m_elements.isEmpty())
        return {};
    return toPainterPath().boundingRect();
}

QPainterPath Path::toPainterPath() const
{
    QPainterPath p;
    bool open = false;
    for (const Element &e : m_elements) {
        switch (e.kind) {
        case Element::Kind::Move:
            p.moveTo(e.point);
            open = true;
            break;
        case Element::Kind::Line:
            p.lineTo(e.point);
            break;
        case Element::Kind::Cubic:
            p.cubicTo(e.control1, e.control2, e.point);
            break;
        case Element::Kind::Arc: {
            // Qt counts angles counter-clockwise on screen, in degrees.
            const QRectF box = circleBox(e.centre, e.radius);
            if (!open) {
                // Without this jump, arcTo() would draw a line from wherever the previous figure
                // ended.
                p.arcMoveTo(box, -degrees(e.startAngle));
                open = true;
            }
            p.arcTo(box, -degrees(e.startAngle), -degrees(e.sweep));
            break;
        }
        case Element::Kind::Ellipse:
            p.addEllipse(e.rect);
            open = false;
            break;
        case Element::Kind::RoundedRect:
            p.addRoundedRect(e.rect, e.radius, e.radius);
            open = false;
            break;
        case Element::Kind::Close:
            p.closeSubpath();
            open = false;
            break;
        }
    }
    return p;
}

} // namespace ui
