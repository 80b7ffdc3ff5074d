/*
 * Builds the point maps that stroke records are made of and converts whole actions between their
 * in-memory and stored shapes. storedForm and fromStoredForm mirror each other: both start from a
 * copy of their input, so widths and unknown keys pass through unchanged. Colours travel through
 * colorString and colorFromString, flags through 1 and 0. The round trip is not exact, since
 * bounds are dropped and colour parts are rounded to four significant digits.
 */
#include "drawing/DrawAction.h"

#include <QStringList>

QVariantMap DrawAction::point(
    const QPointF &touchPoint, double timestamp, double force, const QRectF &bounds, float penSize)
{
    return { { kTouchPoint, touchPoint }, { kTimestamp, timestamp }, { kForce, force }, { kBounds, bounds },
        { kPenSize, penSize } };
}

namespace {

QVariantMap storedPoint(QVariantMap point)
{
    point.remove(DrawAction::kBounds);
    return point;
}

} // namespace

QVariantMap DrawAction::storedForm(const QVariantMap &action)
{
    QVariantMap stored = action;
    for (const QString &key : { kStartPoint, kEndPoint })
        if (action.contains(key))
            stored.insert(key, storedPoint(action.value(key).toMap()));
    QVariantList moved;
    for (const QVariant &p : action.value(kMovedPoints).toList())
        moved.append(storedPoint(p.toMap()));
    // An absent list and an empty one end up the same here; fromStoredForm puts an empty list back
    // for both.
    if (moved.isEmpty())
        stored.remove(kMovedPoints);
    else
        stored.insert(kMovedPoints, moved);
    for (const QString &key : { kBrushColor, kBackColor })
        if (action.contains(key))
            stored.insert(key, colorString(action.value(key).value<QColor>()));
    for (const QString &key : { kEraserMode, kInvarWidth, kStraightMode })
        if (action.contains(key))
            stored.insert(key, action.value(key).toBool() ? 1 : 0);
    return stored;
}

QVariantMap DrawAction::fromStoredForm(const QVariantMap &stored)
{
    QVariantMap action = stored;
    if (!stored.contains(kMovedPoints))
        action.insert(kMovedPoints, QVariantList());
    for (const QString &key : { kBrushColor, kBackColor })
        if (stored.contains(key))
            action.insert(key, colorFromString(stored.value(key).toString()));
    for (const QString &key : { kEraserMode, kInvarWidth, kStraightMode })
        if (stored.contains(key))
            action.insert(key, stored.value(key).toDouble() != 0);
    return action;
}

QString DrawAction::colorString(const QColor &color)
{
    // Four significant digits: enough for 8-bit channels, and 0.5 stays "0.5" although QColor
    // keeps 16 bits.
    const auto part = [](float v) { return QString::number(v, 'g', 4); };
    return QStringList { part(color.redF()), part(color.greenF()), part(color.blueF()), part(color.alphaF()) }
        .join(QLatin1Char(' '));
}

QColor DrawAction::colorFromString(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "1 0 0" has three parts and gives an invalid colour; no opaque alpha is assumed.
    if (parts.size() != 4)
        return {};
    double c[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        c[i] = parts[i].toDouble(&ok);
        // A part such as 1.2 rejects the whole string instead of being clamped, so callers can
        // tell a bad value by isValid().
        if (!ok || c[i] < 0 || c[i] > 1)
            return {};
    }
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
}
