/*
 * Turns points from a gesture into a dashed outline on two shape layers, one for the start marker
 * and one for the shape. The lasso calls extend a stored path and copy it to the shape layer,
 * while the rectangle calls rebuild that path from two corners. Both ways share the start point
 * and the path, so starting one gives up the other's state.
 */
#include "base/views/LassoView.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "platform/uikit/ShapeLayer.h"

#include <QLineF>

namespace {

constexpr double kLineWidth = 2;
constexpr double kDash = 10;

std::shared_ptr<ui::ShapeLayer> dashedLayer(const QRectF &bounds)
{
    auto layer = std::make_shared<ui::ShapeLayer>();
    layer->setFrame(bounds);
    layer->setStrokeColor(toQColor(InterfaceTheme::defaultTintColor()));
    layer->setFillColor(Qt::transparent);
    layer->setLineWidth(kLineWidth);
    layer->setLineDashPattern({ kDash, kDash });
    return layer;
}

} // namespace

LassoView::LassoView(const QRectF &frame)
    : ui::View(frame)
    , startposLayer(dashedLayer(bounds()))
    , drawingLayer(dashedLayer(bounds()))
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    // The marker first, so the lasso lies above it.
    layer()->addSublayer(startposLayer);
    layer()->addSublayer(drawingLayer);
}

LassoView::~LassoView() = default;

void LassoView::layoutSubviews()
{
    // Keeps both layers covering the view after a resize; their paths are left as they are.
    startposLayer->setFrame(bounds());
    drawingLayer->setFrame(bounds());
}

void LassoView::show(const QPainterPath &path)
{
    drawingLayer->setPath(path);
}

void LassoView::beginScribble(const QPointF &point)
{
    simplePath = QPainterPath();
    QPainterPath marker;
    marker.addEllipse(point, kCloseRadius, kCloseRadius);
    startposLayer->setPath(marker);
    simplePath.moveTo(point);
    m_startPoint = point;
    m_pointCount = 1;
    m_isRect = false;
}

void LassoView::appendScribble(const QPointF &point)
{
    simplePath.lineTo(point);
    show(simplePath);
    m_isRect = false;
    ++m_pointCount;
}

void LassoView::endScribble()
{
    simplePath.closeSubpath();
    show(simplePath);
    m_isRect = false;
}

void LassoView::clearScribble()
{
    // The built path and the point count stay, so an append after this would show the old shape
    // again; beginScribble resets both.
    show(QPainterPath());
}

LassoView::Tap LassoView::tapPoint(const QPointF &point)
{
    if (m_pointCount <= 0) {
        beginScribble(point);
        return Tap::Began;
    }
    // The distance must be below 10, not equal: with three points in and the start at (0, 0), a
    // tap at (6, 7) closes, one at (6, 8) is appended.
    if (QLineF(point, m_startPoint).length() < kCloseRadius && m_pointCount > 2) {
        endScribble();
        return Tap::Closed;
    }
    appendScribble(point);
    return Tap::Appended;
}

void LassoView::startRect(const QPointF &point)
{
    m_startPoint = point;
    m_isRect = true;
}

void LassoView::endRect(const QPointF &point)
{
    // Rebuilt from the unchanged first corner, so it can be called repeatedly during a drag, in
    // whichever direction the drag goes.
    simplePath = QPainterPath();
    simplePath.moveTo(m_startPoint);
    simplePath.lineTo(m_startPoint.x(), point.y());
    simplePath.lineTo(point);
    simplePath.lineTo(point.x(), m_startPoint.y());
    simplePath.closeSubpath();
    show(simplePath);
    m_isRect = true;
}

QPainterPath LassoView::path() const
{
    return drawingLayer->path();
}

QPainterPath LassoView::startMarkerPath() const
{
    return startposLayer->path();
}
