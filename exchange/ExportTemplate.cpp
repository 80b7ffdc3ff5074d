/*
 * Builds export text by copying a template piece by piece around its marks, and tests media keys
 * character by character.
 */
#include "exchange/ExportTemplate.h"

QString ExportTemplate::fill(const QString &format, const QStringList &values)
{
    const QLatin1String mark("%@");
    QString out;
    out.reserve(format.size() + 64);
    qsizetype from = 0;
    qsizetype next = 0;
    // The search runs over the template only: "a%@b%@" with the single value "x" gives "axb", the
    // second mark adding nothing.
    for (qsizetype at = format.indexOf(mark); at >= 0; at = format.indexOf(mark, from)) {
        out += QStringView(format).sliced(from, at - from);
        if (next < values.size())
            out += values[next];
        ++next;
        from = at + mark.size();
    }
    out += QStringView(format).sliced(from);
    return out;
}

bool ExportTemplate::isMediaKey(const QString &key)
{
    if (key.size() != 32)
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        // Upper-case digits, dots and slashes all fall outside these ranges, so a key that passes
        // is a plain name without path parts.
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}
