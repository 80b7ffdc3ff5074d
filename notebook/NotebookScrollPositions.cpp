/*
 * Converts map positions between content offsets and zoom-independent units, and reads stored
 * points back from a QVariant. At scale 2, offset 1,000,000 becomes (500,000 - 480,000) / 20,000 =
 * 1, and back.
 */
#include "notebook/NotebookScrollPositions.h"

#include "base/GeometryStrings.h"

namespace {
constexpr float kMapOrigin = 480000;
constexpr float kMapUnit = 20000;
} // namespace

namespace NotebookScrollPositions {

QPointF mapUnitsFromContentOffset(const QPointF &contentOffset, qreal scale)
{
    // Avoids dividing by zero; the result (0, 0) looks the same as a real position at the map
    // origin.
    if (scale <= 0)
        return {};
    return { (contentOffset.x() / scale - kMapOrigin) / kMapUnit,
        (contentOffset.y() / scale - kMapOrigin) / kMapUnit };
}

QPointF contentOffsetFromMapUnits(const QPointF &mapUnits, qreal scale)
{
    // Near 480,000 a float steps by 1/32, so a round trip can shift slightly.
    const float x = float(mapUnits.x()) * kMapUnit + kMapOrigin;
    const float y = float(mapUnits.y()) * kMapUnit + kMapOrigin;
    return { x * scale, y * scale };
}

std::optional<QPointF> pointFromValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QPointF || value.typeId() == QMetaType::QPoint)
        return value.toPointF();
    if (value.typeId() == QMetaType::QString)
        return PointFromString(value.toString());
    return std::nullopt;
}

} // namespace NotebookScrollPositions
