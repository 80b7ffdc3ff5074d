/*
 * Turns a variant into text by walking it recursively: appendValue() picks the form by kind, calls
 * itself for array items and dictionary values, and appends to one shared output string. The
 * public helpers for data, doubles and dates serve both this walk and outside callers. An
 * unsupported value does not stop the walk; it leaves a placeholder, and the false result travels
 * up to text().
 */
#include "platform/foundation/ValueText.h"

#include "platform/foundation/ArchivedValue.h"
#include "platform/foundation/PngImage.h"

#include <QDateTime>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cmath>

namespace fnd {

namespace {

void appendString(QString &out, const QString &s)
{
    out += QLatin1Char('"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

// With the prefix "point" and the numbers 1 and 2.5 this appends point{1, 2.5}. Rectangles pass an
// empty prefix to get the bare inner pairs.
void appendNumbers(QString &out, const char *prefix, std::initializer_list<double> numbers)
{
    out += QLatin1String(prefix);
    out += QLatin1Char('{');
    bool first = true;
    for (double n : numbers) {
        if (!first)
            out += QLatin1String(", ");
        out += ValueText::doubleText(n);
        first = false;
    }
    out += QLatin1Char('}');
}

// Appends the text of `v` and returns false if it, or a value nested in it, has no text form.
bool appendValue(QString &out, const QVariant &v)
{
    using Kind = ArchivedValue::Kind;
    switch (ArchivedValue::kindOf(v)) {
    case Kind::Null:
        out += QLatin1String("null");
        return true;
    case Kind::Bool:
        out += v.toBool() ? QLatin1String("true") : QLatin1String("false");
        return true;
    case Kind::Integer:
        out += QString::number(v.toLongLong());
        return true;
    case Kind::Double:
        out += ValueText::doubleText(v.toDouble());
        return true;
    case Kind::String:
        appendString(out, v.toString());
        return true;
    case Kind::Data:
        out += ValueText::dataText(v.toByteArray());
        return true;
    case Kind::Date:
        out += ValueText::dateText(v.toDateTime());
        return true;
    case Kind::Image:
        out += QLatin1String("image");
        out += ValueText::dataText(v.value<PngImage>().png());
        return true;
    case Kind::Point: {
        const QPointF p = v.toPointF();
        appendNumbers(out, "point", { p.x(), p.y() });
        return true;
    }
    case Kind::Size: {
        const QSizeF s = v.toSizeF();
        appendNumbers(out, "size", { s.width(), s.height() });
        return true;
    }
    case Kind::Rect: {
        const QRectF r = v.toRectF();
        out += QLatin1String("rect{");
        appendNumbers(out, "", { r.x(), r.y() });
        out += QLatin1String(", ");
        appendNumbers(out, "", { r.width(), r.height() });
        out += QLatin1Char('}');
        return true;
    }
    case Kind::Array: {
        bool ok = true;
        out += QLatin1Char('(');
        bool first = true;
        for (const QVariant &item : ArchivedValue::toList(v)) {
            if (!first)
                out += QLatin1String(", ");
            // The call stands before && so that it runs even when an earlier item failed; the
            // other way round, later items would vanish from the text.
            ok = appendValue(out, item) && ok;
            first = false;
        }
        out += QLatin1Char(')');
        return ok;
    }
    case Kind::Dictionary: {
        bool ok = true;
        out += QLatin1Char('{');
        // QVariantMap iterates in ascending key order, which makes the text independent of the
        // order of insertion.
        const QVariantMap map = ArchivedValue::toMap(v);
        bool first = true;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!first)
                out += QLatin1Char(' ');
            appendString(out, it.key());
            out += QLatin1String(" = ");
            ok = appendValue(out, it.value()) && ok;
            // Each entry ends with its own semicolon and only the blank is a separator, so two
            // entries read {"a" = 1; "b" = 2;}.
            out += QLatin1Char(';');
            first = false;
        }
        out += QLatin1Char('}');
        return ok;
    }
    case Kind::Unsupported:
        break;
    }
    // Reached only through the break for unsupported kinds, since the other cases return.
    out += QLatin1String("<unsupported:");
    out += QLatin1String(v.metaType().name() ? v.metaType().name() : "?");
    out += QLatin1Char('>');
    return false;
}

} // namespace

QString ValueText::text(const QVariant &value, bool *ok)
{
    QString out;
    const bool good = appendValue(out, value);
    if (ok)
        *ok = good;
    return out;
}

QString ValueText::dataText(const QByteArray &bytes)
{
    static const char kHex[] = "0123456789abcdef";
    QString out;
    // Room for two brackets, two digits per byte and the blanks. Six bytes need 2 + 12 + 1 = 15
    // characters; when the size is a multiple of four this reserves one more than is used.
    out.reserve(2 + bytes.size() * 2 + bytes.size() / 4);
    out += QLatin1Char('<');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            out += QLatin1Char(' ');
        // Where char is signed, a byte such as 0xff would be negative and index outside kHex; the
        // cast keeps both indexes within 0 to 15.
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += QLatin1Char(kHex[b >> 4]);
        out += QLatin1Char(kHex[b & 0xf]);
    }
    out += QLatin1Char('>');
    return out;
}

QString ValueText::doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0)
        return QStringLiteral("0"); // also -0
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
    // The bound also keeps the cast to qint64 in range. 42.0 gives "42", while 0.5 fails the
    // trunc() test and 1e300 fails the bound, so both use the shortest form.
    if (std::trunc(value) == value && std::fabs(value) <= kExactIntegers)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString ValueText::dateText(const QDateTime &date)
{
    // The Z is quoted literal text, so the conversion to UTC must come first for it to be true.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

} // namespace fnd
