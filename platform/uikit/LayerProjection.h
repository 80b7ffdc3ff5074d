#pragma once
// How a layer's flat rectangle lands on the plane it is drawn into through a 4 x 4 matrix
// (Qt's column-vector form): the part of it in front of the eye, its projected outline and which
// side of it faces the viewer. Points whose w falls below kNearW lie at or behind the eye; they
// are cut off there rather than drawn mirrored through it or blown up without bound.
// Thread contract: any thread (pure functions).
#include <QMatrix4x4>
#include <QPolygonF>
#include <QRectF>

namespace ui {

class LayerProjection
{
public:
    static constexpr qreal kNearW = 0.02;

    // The part of `rect` (z = 0 in the layer's coordinates) whose w through `m` is at least
    // kNearW, as a polygon in the same coordinates; empty when all of it lies behind the eye.
    static QPolygonF visiblePart(const QRectF &rect, const QMatrix4x4 &m);
    // True when some point of `rect` lies behind kNearW.
    static bool reachesBehindEye(const QRectF &rect, const QMatrix4x4 &m);
    // Points of the layer's plane projected through `m` (x / w, y / w); points must have w > 0.
    static QPolygonF project(const QPolygonF &points, const QMatrix4x4 &m);
    static QPointF project(const QPointF &point, const QMatrix4x4 &m);
    // Twice the signed area of a polygon: positive when it runs as the layer's own corners do
    // (top-left, top-right, bottom-right, bottom-left in y-down coordinates), negative mirrored.
    static qreal signedArea(const QPolygonF &polygon);
};

} // namespace ui
