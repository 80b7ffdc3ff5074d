/*
 * Walks UTF-16 text so that surrogate pairs stay whole and lone halves can be replaced.
 */
#include "base/Utf16Text.h"

QString Utf16Text::withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString Utf16Text::left(const QString &text, qsizetype maxUnits)
{
    if (maxUnits <= 0)
        return QString();
    if (text.size() <= maxUnits)
        return text;
    qsizetype n = maxUnits;
    // Reading the unit at `n` is within range because the text is longer than `maxUnits` here.
    if (text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}
