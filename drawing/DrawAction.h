#pragma once
// The records of finished strokes. A draw action is a QVariantMap:
//   "startPoint", "endPoint"  a draw-action point (below)
//   "movedPoints"             list of draw-action points, one per real moved sample (may be empty)
//   "lineWidth", "eraserWidth" double; "eraserMode", "invarWidth", "straightMode" bool
//   "brushColor", "backColor" QColor
// A draw-action point is {"touchPoint": QPointF (view points, as delivered), "timestamp": event
// time + the engine's timestamp offset, "force": double, "bounds": QRectF (the view's bounds),
// "penSize": float (the width the engine computed)}.
// The stored form (page sketches) writes colours as "r g b a" strings (0..1), drops "bounds" and
// omits an empty "movedPoints"; a reader takes any non-zero flag as YES.
// Thread contract: reentrant, no state.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>

class DrawAction
{
public:
    static inline const QString kStartPoint = QStringLiteral("startPoint");
    static inline const QString kMovedPoints = QStringLiteral("movedPoints");
    static inline const QString kEndPoint = QStringLiteral("endPoint");
    static inline const QString kLineWidth = QStringLiteral("lineWidth");
    static inline const QString kEraserWidth = QStringLiteral("eraserWidth");
    static inline const QString kEraserMode = QStringLiteral("eraserMode");
    static inline const QString kInvarWidth = QStringLiteral("invarWidth");
    static inline const QString kStraightMode = QStringLiteral("straightMode");
    static inline const QString kBrushColor = QStringLiteral("brushColor");
    static inline const QString kBackColor = QStringLiteral("backColor");
    static inline const QString kTouchPoint = QStringLiteral("touchPoint");
    static inline const QString kTimestamp = QStringLiteral("timestamp");
    static inline const QString kForce = QStringLiteral("force");
    static inline const QString kBounds = QStringLiteral("bounds");
    static inline const QString kPenSize = QStringLiteral("penSize");

    static QVariantMap point(
        const QPointF &touchPoint, double timestamp, double force, const QRectF &bounds, float penSize);

    // The stored form of one in-memory action, and back (colours as objects, flags as bools;
    // points keep what they have, so a stored point has no "bounds").
    static QVariantMap storedForm(const QVariantMap &action);
    static QVariantMap fromStoredForm(const QVariantMap &stored);

    // "r g b a", each 0..1 in decimal; an unreadable string gives an invalid colour.
    static QString colorString(const QColor &color);
    static QColor colorFromString(const QString &text);
};
