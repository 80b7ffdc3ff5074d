#pragma once
// A layer that fills and strokes a path given in its bounds coordinates.
#include "platform/uikit/Layer.h"

#include <QList>

namespace ui {

class ShapeLayer : public Layer
{
public:
    enum class LineCap { Butt, Round, Square };
    enum class LineJoin { Miter, Round, Bevel };
    enum class FillRule { NonZero, EvenOdd };

    QPainterPath path() const { return m_path; }
    void setPath(const QPainterPath &p);
    // An invalid colour draws nothing (the touch interface's nil colour); fill defaults to black.
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &c);
    QColor strokeColor() const { return m_stroke; }
    void setStrokeColor(const QColor &c);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal w);
    LineCap lineCap() const { return m_cap; }
    void setLineCap(LineCap c);
    LineJoin lineJoin() const { return m_join; }
    void setLineJoin(LineJoin j);
    FillRule fillRule() const { return m_rule; }
    void setFillRule(FillRule r);
    // Dash lengths in points (not in line widths, unlike QPen); empty for a solid line.
    QList<qreal> lineDashPattern() const { return m_dash; }
    void setLineDashPattern(const QList<qreal> &d);
    qreal lineDashPhase() const { return m_dashPhase; }
    void setLineDashPhase(qreal p);

    void drawInContext(QPainter &painter) override;

private:
    QPainterPath m_path;
    QColor m_fill { Qt::black };
    QColor m_stroke;
    qreal m_lineWidth = 1;
    LineCap m_cap = LineCap::Butt;
    LineJoin m_join = LineJoin::Miter;
    FillRule m_rule = FillRule::NonZero;
    QList<qreal> m_dash;
    qreal m_dashPhase = 0;
};

} // namespace ui
