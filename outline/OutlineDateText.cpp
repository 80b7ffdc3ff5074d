/*
 * Turns a date into short localized badge text by counting calendar days or months in local time
 * and putting the numbers into a translated format. Both public functions share one formatter,
 * which fills the specifiers from left to right, one number each.
 */
#include "outline/OutlineDateText.h"

#include "platform/foundation/Clock.h"

#include <QCoreApplication>

namespace {

// A printf-style format with one or two integers; an empty format (the key is untranslated)
// gives an empty text.
QString formatted(const char *key, std::initializer_list<int> values)
{
    const QString format = QCoreApplication::translate("Localizable", key);
    if (format == QLatin1String(key))
        return {};
    QString out = format;
    for (const int value : values) {
        const qsizetype at = out.indexOf(QLatin1Char('%'));
        if (at < 0)
            break;
        qsizetype end = at + 1;
        while (end < out.size() && !out[end].isLetter())
            ++end;
        if (end >= out.size())
            break;
        // With "%02d-%02d" and { 3, 7 } the first spec is "02", so width 2 padded with zeros gives
        // "03-%02d"; the next search then finds the second specifier.
        const QString spec = out.mid(at + 1, end - at - 1);
        const int width = spec.startsWith(QLatin1Char('0')) ? spec.mid(1).toInt() : spec.toInt();
        out.replace(at, end - at + 1,
            QStringLiteral("%1").arg(
                value, width, 10, spec.startsWith(QLatin1Char('0')) ? QLatin1Char('0') : QLatin1Char(' ')));
    }
    return out;
}

} // namespace

QString FormatDateAge(const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    const QDate today = fnd::Clock::now().toLocalTime().date();
    const qint64 d = day.daysTo(today);
    if (d <= 30)
        return formatted("DaysDiff", { int(d) });
    int months = (today.year() - day.year()) * 12 + (today.month() - day.month());
    // A month counts only once its day is reached: 20 January to 10 March is 2 by month numbers
    // but 1 whole month.
    if (today.day() < day.day())
        --months;
    if (months <= 11)
        return formatted("MonthsDiff", { months });
    return formatted("YearsDiff", { months / 12 });
}

QString FormatMonthDay(const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    return formatted("%02d-%02d", { day.month(), day.day() });
}
