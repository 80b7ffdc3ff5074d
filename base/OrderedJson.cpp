/*
 * Builds a JSON tree from nested vectors and writes it by appending to one byte buffer. text()
 * starts write(), which tests the kind held by the variant and calls itself for elements and
 * member values with the same spacing. Members sit in a vector of pairs, so they keep insertion
 * order and are neither sorted nor merged.
 */
#include "base/OrderedJson.h"

#include <QLocale>

#include <cmath>

OrderedJson OrderedJson::array(std::vector<OrderedJson> elements)
{
    OrderedJson json;
    json.m_value = Array { std::move(elements) };
    return json;
}

OrderedJson OrderedJson::object(std::vector<Member> members)
{
    OrderedJson json;
    json.m_value = Object { std::move(members) };
    return json;
}

void OrderedJson::append(const QString &key, OrderedJson value)
{
    // A value of another kind is replaced by an empty object and its content is lost. A repeated
    // key is not looked for, so both members are written.
    if (!std::holds_alternative<Object>(m_value))
        m_value = Object {};
    std::get<Object>(m_value).members.emplace_back(key, std::move(value));
}

QByteArray OrderedJson::quoted(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    // Going byte by byte works because UTF-8 uses only bytes of 0x80 and above for a non-ASCII
    // character, so no part of one is mistaken for a quote or backslash.
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += QByteArray("\\u00")
                    + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

QByteArray OrderedJson::text(Spacing spacing) const
{
    QByteArray out;
    write(out, spacing);
    return out;
}

void OrderedJson::write(QByteArray &out, Spacing spacing) const
{
    const char *comma = spacing == Spacing::Spaced ? ", " : ",";
    const char *colon = spacing == Spacing::Spaced ? ": " : ":";
    if (std::holds_alternative<std::monostate>(m_value)) {
        out += "null";
    } else if (const bool *b = std::get_if<bool>(&m_value)) {
        out += *b ? "true" : "false";
    } else if (const qint64 *i = std::get_if<qint64>(&m_value)) {
        out += QByteArray::number(*i);
    } else if (const double *d = std::get_if<double>(&m_value)) {
        // JSON has no infinities or NaN; no caller writes one, and null keeps the text valid.
        out += std::isfinite(*d) ? QByteArray::number(*d, 'g', QLocale::FloatingPointShortest) : "null";
    } else if (const QString *s = std::get_if<QString>(&m_value)) {
        out += quoted(*s);
    } else if (const Array *a = std::get_if<Array>(&m_value)) {
        out += '[';
        // The comma goes before each element but the first, so an empty array gives "[]" and no
        // comma trails.
        for (size_t k = 0; k < a->elements.size(); ++k) {
            if (k)
                out += comma;
            a->elements[k].write(out, spacing);
        }
        out += ']';
    } else if (const Object *o = std::get_if<Object>(&m_value)) {
        out += '{';
        for (size_t k = 0; k < o->members.size(); ++k) {
            if (k)
                out += comma;
            out += quoted(o->members[k].first);
            out += colon;
            o->members[k].second.write(out, spacing);
        }
        out += '}';
    }
}
