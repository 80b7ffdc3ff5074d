/*
 * Writes points, sizes and rectangles as braced text and reads them back by collecting numbers in
 * order. The writers share one number format; the readers ignore braces and commas, so nesting is
 * not checked.
 */
#include "base/GeometryStrings.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

QString num(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString pair(double a, double b)
{
    return QLatin1Char('{') + num(a) + QLatin1String(", ") + num(b) + QLatin1Char('}');
}

// The first `count` numbers of the text; missing ones are 0.
QList<double> numbers(const QString &text, int count)
{
    // The inf and nan alternatives match what num() writes for such values, so they keep their
    // place in the order.
    static const QRegularExpression re(
        QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[-+]?(?:inf|nan))"),
        QRegularExpression::CaseInsensitiveOption);
    QList<double> out;
    auto it = re.globalMatch(text);
    while (it.hasNext() && out.size() < count)
        out.append(it.next().captured(0).toDouble());
    // Padding lets the callers index without a size check: "{5}" read as a point gives (5, 0).
    while (out.size() < count)
        out.append(0.0);
    return out;
}

} // namespace

QString StringFromCGPoint(const QPointF &point)
{
    return pair(point.x(), point.y());
}

QString StringFromCGSize(const QSizeF &size)
{
    return pair(size.width(), size.height());
}

QString StringFromCGRect(const QRectF &rect)
{
    return QLatin1Char('{') + pair(rect.x(), rect.y()) + QLatin1String(", ")
        + pair(rect.width(), rect.height()) + QLatin1Char('}');
}

QPointF PointFromString(const QString &text)
{
    const auto n = numbers(text, 2);
    return QPointF(n[0], n[1]);
}

QRectF RectFromString(const QString &text)
{
    const auto n = numbers(text, 4);
    return QRectF(n[0], n[1], n[2], n[3]);
}
