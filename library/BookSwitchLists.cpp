/*
 * Splits a "|"-joined book list into trimmed entries, drops repeats and the main book, and swaps
 * one book for another. replaceEntry runs the other two functions around its swap, so its result
 * is normalised as well.
 */
#include "library/BookSwitchLists.h"

#include "base/BookIdentity.h"

#include <algorithm>

namespace BookSwitchLists {

QStringList entries(const QString &booklist)
{
    QStringList out;
    for (const QString &piece : booklist.split(QLatin1Char('|'))) {
        const QString entry = piece.trimmed();
        if (!entry.isEmpty())
            out.append(entry);
    }
    return out;
}

QString normalized(const QStringList &list, const QString &mainBook)
{
    QStringList kept;
    for (const QString &entry : list) {
        if (entry.isEmpty() || isEqualToMd5(entry, mainBook))
            continue;
        const bool repeat = std::any_of(
            kept.cbegin(), kept.cend(), [&entry](const QString &k) { return isEqualToMd5(k, entry); });
        if (!repeat)
            kept.append(entry);
    }
    return kept.join(QLatin1Char('|'));
}

QString replaceEntry(
    const QString &booklist, const QString &source, const QString &target, const QString &mainBook)
{
    QStringList list = entries(booklist);
    for (QString &entry : list) {
        // The target may already be listed: with A replaced by C, "A|B|C" becomes "C|B|C" here and
        // normalized() then leaves "C|B".
        if (isEqualToMd5(entry, source))
            entry = target;
    }
    return normalized(list, mainBook);
}

} // namespace BookSwitchLists
