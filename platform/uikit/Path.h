#pragma once
// A path value in the view tree's y-down coordinates, built the way the touch interface builds
// paths: move, line, cubic curve, an arc tangent to two lines through a corner (arc-to-point),
// circle sectors given by angles and a clockwise flag, ellipses and rounded rectangles. Angles run
// from the +x axis towards +y, so "clockwise" is clockwise as seen on screen. QPainterPath has no
// tangent arc and counts its angles the other way; a path is turned into one only to draw it.
//
// Every element is resolved to points when it is added (a tangent arc becomes the line to its
// first tangent point and a plain arc), so the value compares, copies and crosses threads as the
// list of its elements.
// Thread contract: a value type; reentrant.
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainterPath;

namespace ui {

class Path
{
public:
    struct Element
    {
        enum class Kind { Move, Line, Cubic, Arc, Ellipse, RoundedRect, Close };
        Kind kind = Kind::Move;
        QPointF point; // Move, Line, Cubic: the end point
        QPointF control1, control2; // Cubic
        QPointF centre; // Arc
        qreal radius = 0; // Arc; RoundedRect: the corner radius
        qreal startAngle = 0, sweep = 0; // Arc, radians; a positive sweep runs clockwise
        QRectF rect; // Ellipse, RoundedRect
        bool operator==(const Element &) const = default;
    };

    bool isEmpty() const { return m_elements.isEmpty(); }
    const QList<Element> &elements() const { return m_elements; }
    // Where the next element starts: the end of the last one (the start of the open figure after a
    // close; the origin of an empty path).
    QPointF currentPoint() const { return m_current; }

    void moveTo(const QPointF &point);
    void lineTo(const QPointF &point);
    void curveTo(const QPointF &point, const QPointF &control1, const QPointF &control2);
    // A line towards `corner`, then an arc of `radius` tangent to the lines current point-corner
    // and corner-`end`, ending at its second tangent point. Points in one line, or a radius of 0,
    // give a line to the corner.
    void arcToPoint(const QPointF &corner, const QPointF &end, qreal radius);
    // An arc of the circle around `centre` from `startAngle` to `endAngle` (radians), running
    // clockwise on screen or against it; a line joins it to an open figure. A span of a full turn
    // or more draws the whole circle.
    void addArc(const QPointF &centre, qreal radius, qreal startAngle, qreal endAngle, bool clockwise);
    // Closed figures of their own.
    void addEllipse(const QRectF &rect);
    void addRoundedRect(const QRectF &rect, qreal radius);
    void closeSubpath();
    // The same path moved by `offset`.
    Path translated(const QPointF &offset) const;

    // The smallest rectangle holding every point the path passes (control points outside the
    // curve do not count); the null rectangle for an empty path.
    QRectF boundingBox() const;
    QPainterPath toPainterPath() const;

    bool operator==(const Path &) const = default;

private:
    QList<Element> m_elements;
    QPointF m_current;
    QPointF m_figureStart;
    bool m_open = false;
};

} // namespace ui
