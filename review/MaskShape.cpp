/*
 * Turns mask records into shapes and back, and gives the area a shape fills and the points that
 * hit it. An empty path is what makes a mask a rectangle, so drawing, hit testing and writing all
 * branch on isLasso. Reading checks the type at each level before going deeper, so a malformed
 * record ends as nullopt, not as a half-filled shape.
 */
#include "review/MaskShape.h"

#include <QPolygonF>

namespace {

const QString kSelLst = QStringLiteral("selLst");
const QString kRect = QStringLiteral("rect");
const QString kPath = QStringLiteral("path");

} // namespace

QPainterPath MaskShape::outline() const
{
    QPainterPath out;
    // Under the default odd-even rule, a lasso that crosses itself would have holes where it
    // overlaps.
    out.setFillRule(Qt::WindingFill);
    if (isLasso()) {
        out.addPolygon(QPolygonF(path));
        out.closeSubpath();
    } else {
        out.addRect(rect);
    }
    return out;
}

bool MaskShape::hits(const QPointF &point) const
{
    if (isLasso())
        return outline().contains(point);
    // A rectangle at (20, 20) sized 40 by 30 is hit from (10, 10) to (70, 60), so even a very thin
    // mask can be tapped.
    return rect.adjusted(-kRectHitMargin, -kRectHitMargin, kRectHitMargin, kRectHitMargin).contains(point);
}

MaskShape MaskShape::translated(const QPointF &offset) const
{
    MaskShape moved { rect.translated(offset), {} };
    moved.path.reserve(path.size());
    for (const QPointF &p : path)
        moved.path << p + offset;
    return moved;
}

QVariantMap MaskShape::toRecord() const
{
    QVariantMap piece { { kRect, rect } };
    if (isLasso()) {
        QVariantList points;
        points.reserve(path.size());
        for (const QPointF &p : path)
            points << p;
        piece.insert(kPath, points);
    }
    return { { kSelLst, QVariantList { piece } } };
}

std::optional<MaskShape> MaskShape::fromRecord(const QVariant &record)
{
    if (record.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant pieces = record.toMap().value(kSelLst);
    if (pieces.typeId() != QMetaType::QVariantList || pieces.toList().isEmpty()
        || pieces.toList().first().typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // Only the first piece counts; further pieces in the list are ignored.
    const QVariantMap piece = pieces.toList().first().toMap();
    const QVariant rect = piece.value(kRect);
    if (rect.typeId() != QMetaType::QRectF && rect.typeId() != QMetaType::QRect)
        return std::nullopt;
    MaskShape shape { rect.toRectF(), {} };
    // A negative size is no mask the editor makes.
    if (shape.rect.width() < 0 || shape.rect.height() < 0)
        return std::nullopt;
    // An empty point list is accepted and gives a rectangle mask.
    if (piece.contains(kPath)) {
        const QVariant path = piece.value(kPath);
        if (path.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        for (const QVariant &p : path.toList()) {
            if (p.typeId() != QMetaType::QPointF && p.typeId() != QMetaType::QPoint)
                return std::nullopt;
            shape.path << p.toPointF();
        }
    }
    return shape;
}

QVariantList MaskShape::validRecords(const QVariant &masks)
{
    QVariantList out;
    if (masks.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant &record : masks.toList()) {
        // The record itself is kept, not one rebuilt through toRecord, so extra keys in it
        // survive.
        if (fromRecord(record))
            out << record;
    }
    return out;
}
