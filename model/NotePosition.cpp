/*
 * Reads and writes note positions as comma-separated text: a point first, then optionally outlines
 * as page, point count and coordinates. The writers and readers must agree on this field order.
 * Reading differs in strictness: point() rejects text that is not two finite numbers, while
 * outlines() and leadingPoint() take what they can.
 */
#include "model/NotePosition.h"

#include "model/NotePositionOrder.h"

#include <cmath>

namespace {

const QLatin1Char kComma(',');

std::optional<double> wholeNumber(const QString &field)
{
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

bool NotePosition::isPdfForm(const QString &text)
{
    // The pattern's $ also matches before one final line break.
    const QStringView body
        = text.endsWith(QLatin1Char('\n')) ? QStringView(text).chopped(1) : QStringView(text);
    // `pieces` counts the fields closed by a comma and `length` the characters of the open one.
    // "1,2" passes; "1", "1,,2", "1," and "-1,2" do not.
    qsizetype pieces = 0, length = 0;
    for (const QChar ch : body) {
        if (ch == kComma) {
            if (length == 0)
                return false;
            ++pieces;
            length = 0;
        } else if (ch == QLatin1Char('.') || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))) {
            ++length;
        } else {
            return false;
        }
    }
    return pieces >= 1 && length > 0;
}

QString NotePosition::format(const QPointF &point)
{
    return QString::asprintf("%f,%f", point.x(), point.y());
}

QString NotePosition::formatWhole(const QPoint &point)
{
    return QString::asprintf("%d,%d", point.x(), point.y());
}

std::optional<QPointF> NotePosition::point(const QString &text)
{
    const QStringList fields = text.split(kComma);
    if (fields.size() < 2)
        return std::nullopt;
    const std::optional<double> x = wholeNumber(fields[0]);
    const std::optional<double> y = wholeNumber(fields[1]);
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

QString NotePosition::fieldsAfterPoint(const QString &text)
{
    const QStringList fields = text.split(kComma);
    QString out;
    // Each field brings its own comma, so "1,2,0,1" gives ",0,1", which can be appended directly
    // to a newly formatted point.
    for (qsizetype i = 2; i < fields.size(); ++i)
        out += kComma + fields[i];
    return out;
}

QString NotePosition::outlineFields(int page, const QList<QPointF> &points)
{
    QString out = QString::asprintf(",%d,%lld", page, static_cast<long long>(points.size()));
    for (const QPointF &p : points)
        out += QString::asprintf(",%f,%f", p.x(), p.y());
    return out;
}

QHash<int, QPolygonF> NotePosition::outlines(const QString &text)
{
    QHash<int, QPolygonF> polygons;
    const QStringList parts = text.split(kComma);
    const qsizetype count = parts.size();
    if (count <= 4)
        return polygons;
    qsizetype cursor = 2;
    // Fields 0 and 1 are the point. In "1,2,0,2,5,6,7,8" the cursor reads page 0 and count 2, then
    // (5,6) and (7,8), and stops at 8.
    while (cursor + 2 < count) {
        const int page = parts[cursor].toInt();
        const int n = parts[cursor + 1].toInt();
        cursor += 2;
        QPolygonF polygon;
        // A count larger than the remaining fields ends at the last full pair; a count that is
        // negative or no number gives an empty polygon.
        for (int i = 0; i < n && count - cursor >= 2; ++i) {
            polygon.append(QPointF(parts[cursor].toDouble(), parts[cursor + 1].toDouble()));
            cursor += 2;
        }
        // A page that occurs twice keeps only its later polygon.
        polygons.insert(page, polygon);
    }
    return polygons;
}

QPointF NotePosition::leadingPoint(QByteArrayView utf8)
{
    const qsizetype comma = utf8.indexOf(',');
    // Without a comma the whole text is read for x and y is 0.
    const float x = NotePositionOrder::leadingFloat(utf8.first(comma < 0 ? utf8.size() : comma));
    const float y = comma >= 0 ? NotePositionOrder::leadingFloat(utf8.sliced(comma + 1)) : 0.f;
    return QPointF(x, y);
}
