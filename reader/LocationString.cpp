/*
 * Packs a page, an optional position and an optional book into one string and reads it back. Page
 * 12 with position P in book B gives "12@@P##B"; parts left out are filled in again on reading.
 */
#include "reader/LocationString.h"

#include "model/NotePosition.h"

#include <QStringList>

namespace {

const QString kBookSeparator = QStringLiteral("##");
const QString kPositionSeparator = QStringLiteral("@@");

// The integer the text starts with (after white space), 0 when it starts with none: a string
// synced from elsewhere may carry more after the number.
int leadingInt(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    // isDigit() also accepts digits of other scripts, so the range check limits this to ASCII.
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    bool ok = false;
    const int value = trimmed.left(end).toInt(&ok);
    // A lone sign or a number too large for int fails to convert and gives 0.
    return ok ? value : 0;
}

} // namespace

namespace LocationString {

QString make(int page, const QString &position, const QString &book, const QString &mainBook)
{
    QString text = QString::number(page);
    if (!position.isNull())
        text += kPositionSeparator + position;
    // The main book is left out, so parse needs the same main book to restore it.
    if (book != mainBook)
        text += kBookSeparator + book;
    return text;
}

std::optional<Fields> parse(const QString &text, const QString &mainBook)
{
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(kBookSeparator);
    Fields fields;
    fields.bookmd5 = parts.size() >= 2 ? parts[1] : mainBook;
    const QStringList place = parts[0].split(kPositionSeparator);
    fields.page = leadingInt(place[0]);
    fields.pos = place.size() >= 2 ? place[1] : NotePosition::formatWhole(QPoint());
    return fields;
}

} // namespace LocationString
