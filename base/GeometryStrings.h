#pragma once
// Text forms of geometry values, as stored in records and hand-off payloads:
//   point "{x, y}", size "{w, h}", rectangle "{{x, y}, {w, h}}".
// Numbers are written in their shortest form that reads back to the same double. Parsing is
// lenient like the platform's: it takes the numbers in order and reads missing ones as 0, so
// malformed text gives a value of zeros, never a failure.
// Thread contract: reentrant, no state.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

QString StringFromCGPoint(const QPointF &point);
QString StringFromCGSize(const QSizeF &size);
QString StringFromCGRect(const QRectF &rect);
QPointF PointFromString(const QString &text);
QRectF RectFromString(const QString &text);
