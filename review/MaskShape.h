#pragma once
// One image-occlusion mask in its stored form and as a shape. A mask record is
// {"selLst": [{"rect": QRectF[, "path": [QPointF...]]}]} in the points of the question picture
// (origin top left, y down): a rectangle mask, or a lasso mask whose "rect" is the bounding box of
// its polygon (closed implicitly). Records are values: every change makes a new one.
// Thread contract: a plain value, reentrant.
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QVariant>

#include <optional>

struct MaskShape
{
    // A rectangle mask is hit this far outside its edges.
    static constexpr qreal kRectHitMargin = 10;

    QRectF rect;
    // The polygon of a lasso mask; empty for a rectangle mask.
    QList<QPointF> path;

    bool isLasso() const { return !path.isEmpty(); }
    // The filled area: the closed polygon (non-zero winding) or the rectangle.
    QPainterPath outline() const;
    // The polygon contains the point, or the rectangle grown by kRectHitMargin does.
    bool hits(const QPointF &point) const;
    // Moved by an offset: the rectangle and every vertex.
    MaskShape translated(const QPointF &offset) const;

    QVariantMap toRecord() const;
    // The shape of a stored record; none when the record is not one (not a map, no "selLst" list of
    // a map, a "rect" that is no rectangle, a "path" that is not a list of points).
    static std::optional<MaskShape> fromRecord(const QVariant &record);
    // The well-formed records of a stored "masks" value, in order; none when it is not a list.
    static QVariantList validRecords(const QVariant &masks);
};
