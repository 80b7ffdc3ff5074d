/*
 * Collects points into a path and shows it as a faint, round-ended line in one shape layer over
 * the view. A stroke is beginScratch, appendScratch for each further point, then endScratch. The
 * path grows in simplePath and is handed whole to the layer, which is what path() reads.
 */
#include "reader/ScratchView.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "platform/uikit/ShapeLayer.h"

namespace {

// The stroke only hints where the page is being uncovered.
constexpr double kStrokeAlpha = 0.2;

} // namespace

ScratchView::ScratchView(const QRectF &frame)
    : ui::View(frame)
    , drawingLayer(std::make_shared<ui::ShapeLayer>())
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    QColor stroke = toQColor(InterfaceTheme::defaultBookPageColor());
    stroke.setAlphaF(float(kStrokeAlpha));
    drawingLayer->setFrame(bounds());
    drawingLayer->setStrokeColor(stroke);
    drawingLayer->setFillColor(Qt::transparent);
    drawingLayer->setLineWidth(m_lineWidth);
    drawingLayer->setLineCap(ui::ShapeLayer::LineCap::Round);
    drawingLayer->setLineJoin(ui::ShapeLayer::LineJoin::Round);
    layer()->addSublayer(drawingLayer);
}

ScratchView::~ScratchView() = default;

void ScratchView::layoutSubviews()
{
    drawingLayer->setFrame(bounds());
}

void ScratchView::setLineWidth(double width)
{
    m_lineWidth = width;
    drawingLayer->setLineWidth(width);
}

void ScratchView::beginScratch(const QPointF &point)
{
    // Only simplePath starts over here; the layer shows the previous stroke until the next append
    // or endScratch.
    simplePath = QPainterPath();
    simplePath.moveTo(point);
    m_startPoint = point;
    m_pointCount = 1;
}

void ScratchView::appendScratch(const QPointF &point)
{
    simplePath.lineTo(point);
    drawingLayer->setPath(simplePath);
    ++m_pointCount;
}

void ScratchView::endScratch()
{
    drawingLayer->setPath(simplePath);
}

void ScratchView::clearScratch()
{
    // Empties the layer but not simplePath, so a new stroke has to start with beginScratch or the
    // old points come back.
    drawingLayer->setPath(QPainterPath());
}

QPainterPath ScratchView::path() const
{
    return drawingLayer->path();
}
