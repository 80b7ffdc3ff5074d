#include "epub/EPubWebView.h"

// The highlights of a book page: the notes sent to the page, the page's list read back and
// reconciled with the notes, the style commands, and the text the page hands over.

QString EPubWebView::correctSelectionText(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Long lines are prose laid out by the page, where a sentence end was a paragraph end; short
    // ones ("a.", "b") are lists and labels, joined as they stand.
    const bool longLines = text.size() / lines.size() >= 5;
    QString result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!result.isEmpty()) {
            qsizetype last = result.size() - 1;
            while (last > 0 && result.at(last).isSpace())
                --last;
            const QChar end = result.at(last);
            if (end == QLatin1Char('.') || end == QChar(0x3002)) {
                if (i > 0 && longLines)
                    result += QLatin1Char('\n');
            } else if (!result.back().isSpace() && result.back().unicode() <= 255) {
                result += QLatin1Char(' ');
            }
        }
        result += lines.at(i).trimmed();
    }
    return result;
}
