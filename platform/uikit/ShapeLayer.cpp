/*
 * Keeps a path with its fill and stroke attributes and turns them into painter calls. Each setter
 * generated by the macro ignores an equal value, and otherwise stores the new one and asks for a
 * redraw. drawInContext reads the stored attributes, filling first so that the stroke lies over
 * the edge of the fill.
 */
#include "platform/uikit/ShapeLayer.h"

#include <QPainter>

namespace ui {

#define VL_SHAPE_SETTER(Name, member, Type)                                                                  \
    void ShapeLayer::set##Name(Type v)                                                                       \
    {                                                                                                        \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        setNeedsDisplay();                                                                                   \
    }
VL_SHAPE_SETTER(Path, m_path, const QPainterPath &)
VL_SHAPE_SETTER(FillColor, m_fill, const QColor &)
VL_SHAPE_SETTER(StrokeColor, m_stroke, const QColor &)
VL_SHAPE_SETTER(LineWidth, m_lineWidth, qreal)
VL_SHAPE_SETTER(LineCap, m_cap, LineCap)
VL_SHAPE_SETTER(LineJoin, m_join, LineJoin)
VL_SHAPE_SETTER(FillRule, m_rule, FillRule)
VL_SHAPE_SETTER(LineDashPattern, m_dash, const QList<qreal> &)
VL_SHAPE_SETTER(LineDashPhase, m_dashPhase, qreal)
#undef VL_SHAPE_SETTER

void ShapeLayer::drawInContext(QPainter &painter)
{
    if (m_path.isEmpty())
        return;
    QPainterPath path = m_path;
    // The rule is set on a copy, so m_rule decides and the fill rule carried by the caller's path
    // is overridden.
    path.setFillRule(m_rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    if (m_fill.isValid() && m_fill.alpha() > 0)
        painter.fillPath(path, m_fill);
    // A width of 0 has to stop here, because QPen takes it as a cosmetic one-pixel line and not as
    // no line.
    if (!m_stroke.isValid() || m_stroke.alpha() == 0 || m_lineWidth <= 0)
        return;
    QPen pen(m_stroke, m_lineWidth);
    pen.setCapStyle(m_cap == LineCap::Round ? Qt::RoundCap
            : m_cap == LineCap::Square      ? Qt::SquareCap
                                            : Qt::FlatCap);
    pen.setJoinStyle(m_join == LineJoin::Round ? Qt::RoundJoin
            : m_join == LineJoin::Bevel        ? Qt::BevelJoin
                                               : Qt::MiterJoin);
    if (!m_dash.isEmpty()) {
        // QPen measures dashes in line widths; the layer's pattern is in points.
        QList<qreal> dashes;
        const qreal w = m_lineWidth;
        // At a line width of 2, lengths 4 and 2 become 2 and 1. Zero and negative lengths are
        // raised to 0.001 points first.
        for (qreal d : m_dash)
            dashes.append(std::max<qreal>(d, 0.001) / w);
        if (dashes.size() % 2)
            dashes += dashes; // an odd pattern repeats to alternate on and off
        pen.setDashPattern(dashes);
        // The phase needs the same conversion: 4 points at width 2 give an offset of 2.
        pen.setDashOffset(m_dashPhase / w);
    }
    painter.strokePath(path, pen);
}

} // namespace ui
