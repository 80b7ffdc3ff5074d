/*
 * Stateless string rules that work on UTF-16 units and return new strings.
 */
#include "base/SelectionMenuText.h"

namespace {

bool trimmable(QChar c)
{
    return c.isSpace() || c.isPunct();
}

} // namespace

QString SelectionMenuText::trimmedForLookUp(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trimmable(text.at(start)))
        ++start;
    // Stopping at `start` makes a text of nothing but punctuation come out empty.
    while (end > start && trimmable(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString SelectionMenuText::noteTitle(const QString &text, int maxLength)
{
    QString title = text;
    // Breaks are removed, not turned into spaces: "a\nb" becomes "ab".
    title.remove(QLatin1Char('\r'));
    title.remove(QLatin1Char('\n'));
    title = title.trimmed();
    if (title.size() <= maxLength)
        return title;
    qsizetype cut = maxLength;
    if (cut > 0 && title.at(cut - 1).isHighSurrogate())
        --cut;
    return title.left(cut);
}

QString SelectionMenuText::emphasize(const QString &excerpt, const QString &phrase)
{
    if (excerpt.isEmpty() || phrase.isEmpty())
        return excerpt;
    const QString marked = QStringLiteral("**") + phrase + QStringLiteral("**");
    QString result = excerpt;
    // Unwrapping first avoids doubled marks: "**a** a" becomes "a a", then "**a** **a**".
    result.replace(marked, phrase);
    result.replace(phrase, marked);
    return result;
}

QString SelectionMenuText::languageFamily(const QString &code)
{
    // A code shorter than two characters comes back whole.
    return code.left(2);
}
