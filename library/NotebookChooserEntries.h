#pragma once
// The notebook chooser's list order. The store's entries (one dictionary per notebook: "objectID",
// "topicid", "title", "localbookmd5", "booklist", "lastvisit", "date") are grouped by book, the
// empty notebooks another listed notebook makes redundant are dropped, the two widths of one
// book's identity are unified, and the list is sorted by the chosen order with the current
// notebook first.
// Thread contract: any thread (pure functions; `hasNotes` is the caller's).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace NotebookChooserEntries {

enum class Sort { Recent = 0, Name = 1, Date = 2 };

struct Order
{
    Sort sort = Sort::Recent;
    // The notebook the chooser works for and its main book (null: none).
    QString currentTopic;
    QString currentBook;
    QDateTime now;
};

// The sort order of a stored index: 0 Recent, 1 Name, anything else Date.
Sort sortFromIndex(qint64 index);

// Groups by main book (newest creation first within a book), drops every notebook without notes
// whose main book another listed notebook uses (the first of a book's empty ones by that order
// stays while no other uses its book), gives each run of one book the identity string of its
// last entry, and sorts: Recent by last visit (never visited last; the current book's notebooks
// count as visited now), Name by title, Date by creation, newest first; equal keys keep their
// order, and the current notebook comes first in every order.
QList<QVariantMap> arrange(QList<QVariantMap> entries, const Order &order,
    const std::function<bool(const QString &topicid)> &hasNotes);

} // namespace NotebookChooserEntries
