#pragma once
// The reference list of a notebook (`booklist`: book identities joined by "|") read and edited by
// whole entries. An entry names a book by its 32- or 64-character identity; two entries name the
// same book when isEqualToMd5 says so, so a long identity finds a short stored entry and the
// reverse. Text is never replaced inside an entry.
// Thread contract: pure functions, any thread.
#include <QString>
#include <QStringList>

namespace BookSwitchLists {

// The entries of `booklist` that are not blank after trimming, trimmed, in order.
QStringList entries(const QString &booklist);

// `entries` without repeats (the first of each book stays) and without the main book, joined.
QString normalized(const QStringList &entries, const QString &mainBook);

// The list after the book `source` was rebound to `target`: the source entry becomes the target,
// then repeats and the main book are dropped. A list without the source entry is only normalised.
QString replaceEntry(
    const QString &booklist, const QString &source, const QString &target, const QString &mainBook);

} // namespace BookSwitchLists
