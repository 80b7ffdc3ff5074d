#pragma once
// The stored form of the notebook pane's positions in the UI status: per notebook, the outline's
// first visible note ("DigestViewScrollPos" {"noteid"}; a content offset point is also read) and
// the map's offset and zoom ("MindMapScrollPosEx" {"offset", "scale"}). A map offset is kept in
// map units, independent of the zoom: ((content offset / scale) - 480,000) / 20,000 per axis,
// 480,000 being the canvas point where map coordinates start; reading reverses it in single
// precision, as the canvas does.
// Thread contract: reentrant, no state.
#include <QPointF>
#include <QString>
#include <QVariant>

#include <optional>

namespace NotebookScrollPositions {

inline const QString kDigestViewScrollPosKey = QStringLiteral("DigestViewScrollPos");
inline const QString kMindMapScrollPosKey = QStringLiteral("MindMapScrollPosEx");
inline const QString kNoteIdKey = QStringLiteral("noteid");
inline const QString kOffsetKey = QStringLiteral("offset");
inline const QString kScaleKey = QStringLiteral("scale");

// A map's content offset at `scale` in map units, and back.
QPointF mapUnitsFromContentOffset(const QPointF &contentOffset, qreal scale);
QPointF contentOffsetFromMapUnits(const QPointF &mapUnits, qreal scale);
// A stored point value: a point, or its text form "{x, y}"; nothing for anything else.
std::optional<QPointF> pointFromValue(const QVariant &value);

} // namespace NotebookScrollPositions
