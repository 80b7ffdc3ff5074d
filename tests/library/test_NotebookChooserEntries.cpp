// The notebook chooser's list order: grouping by book, dropping redundant empty notebooks, one
// identity string per book, and the three sorts with the current notebook first.
#include "library/NotebookChooserEntries.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using NotebookChooserEntries::Order;
using NotebookChooserEntries::Sort;

const QString kShort = QStringLiteral("0123456789abcdef0123456789abcdef");
// Begins with kShort, which makes the two strings the short and the long identity of one book.
const QString kLong = kShort + QStringLiteral("fedcba9876543210fedcba9876543210");

// Counts days from a fixed date and rolls over month ends, so a larger number always means a later
// time.
QDateTime on(int d)
{
    return QDateTime(QDate(2026, 3, 1).addDays(d), QTime(9, 0), Qt::UTC);
}

// made and visited are day numbers for on(). A visited of -1 leaves the lastvisit key out
// altogether, which stands for a notebook never opened; day 0 would still be a real visit. An
// empty title falls back to the id.
QVariantMap entry(const QString &id, const QString &md5, int made, int visited = -1,
    const QString &booklist = {}, const QString &title = {})
{
    QVariantMap e { { "objectID", id }, { "topicid", id }, { "localbookmd5", md5 }, { "date", on(made) },
        { "title", title.isEmpty() ? id : title } };
    if (visited >= 0)
        e.insert("lastvisit", on(visited));
    if (!booklist.isEmpty())
        e.insert("booklist", booklist);
    return e;
}

QStringList ids(const QList<QVariantMap> &entries)
{
    QStringList out;
    for (const QVariantMap &e : entries)
        out << e.value("topicid").toString();
    return out;
}

// Wraps the function under test so that a case gives only what it varies. The set of ids stands in
// for the lookup of notes, and on(100) is later than each date used in the entries.
QList<QVariantMap> arrange(const QList<QVariantMap> &entries, const QSet<QString> &withNotes,
    Sort sort = Sort::Recent, const QString &current = {}, const QString &currentBook = {})
{
    Order order { sort, current, currentBook, on(100) };
    return NotebookChooserEntries::arrange(
        entries, order, [&](const QString &id) { return withNotes.contains(id); });
}

} // namespace

TEST(NotebookChooserEntries, DropsEmptyNotebooksAnotherNotebookMakesRedundant)
{
    struct Case
    {
        const char *why;
        QList<QVariantMap> entries;
        QSet<QString> withNotes;
        QStringList listed; // in Recent order
    };
    // In the second case the empty notebook is newer and more recently visited, yet the one with
    // notes wins. In the third neither has notes, and "newer" wins by its creation on day 2
    // although "older" was visited later, on day 3.
    const Case cases[] = {
        { "an empty library", {}, {}, {} },
        { "of two notebooks of one book, the one with notes",
            { entry("full", "A", 1, 3), entry("empty", "A", 2, 4) }, { "full" }, { "full" } },
        { "of two empty ones, the newer", { entry("older", "A", 1, 3), entry("newer", "A", 2, 2) }, {},
            { "newer" } },
        { "an empty notebook whose book no other uses stays", { entry("alone", "B", 1, 1) }, {},
            { "alone" } },
        { "a use in another notebook's book list counts",
            { entry("holder", "C", 1, 5, "D"), entry("empty", "D", 2, 4) }, { "holder" }, { "holder" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ids(arrange(c.entries, c.withNotes)), c.listed);
    }
}

TEST(NotebookChooserEntries, OneBooksShortAndLongIdentitiesGroupTogether)
{
    // All three count as having notes, so none is dropped as redundant and both forms of the
    // identity reach the result.
    const QList<QVariantMap> sorted
        = arrange({ entry("s", kShort, 1, 3), entry("other", "zzz", 1, 4), entry("l", kLong, 2, 2) },
            { "s", "l", "other" }, Sort::Name);
    QStringList md5s;
    for (const QVariantMap &e : sorted)
        if (e.value("topicid") != "other")
            md5s << e.value("localbookmd5").toString();
    // Fatal, since at() on a shorter list would abort. The check below does not say which of the
    // two strings is used, only that they match.
    ASSERT_EQ(md5s.size(), 2);
    EXPECT_EQ(md5s.at(0), md5s.at(1)) << "both carry one string";
}

TEST(NotebookChooserEntries, TheCurrentNotebookComesFirstInEverySort)
{
    // Title, creation day and visit day each give a different order, so no sort can pass by using
    // the wrong field. The mixed capitals show that names compare without regard to case.
    const QList<QVariantMap> entries { entry("zeta", "A", 5, 1, {}, "Zeta"),
        entry("alpha", "B", 1, 9, {}, "alpha"), entry("beta", "C", 9, 8, {}, "Beta"),
        entry("mine", "D", 2, 2, {}, "Zulu"), entry("sibling", "D", 3, 3, {}, "Yankee"),
        entry("never", "E", 4, -1, {}, "Never") };
    const QSet<QString> all { "zeta", "alpha", "beta", "mine", "sibling", "never" };
    struct Case
    {
        Sort sort;
        QStringList order;
    };
    // In Recent the current book's other notebook, "sibling", follows "mine" although its visit on
    // day 3 is older than alpha's on day 9. In Name and Date only "mine" moves up, and "sibling"
    // stays at its sorted place.
    const Case cases[] = {
        { Sort::Recent, { "mine", "sibling", "alpha", "beta", "zeta", "never" } },
        { Sort::Name, { "mine", "alpha", "beta", "never", "sibling", "zeta" } },
        { Sort::Date, { "mine", "beta", "zeta", "never", "sibling", "alpha" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.sort));
        EXPECT_EQ(ids(arrange(entries, all, c.sort, "mine", "D")), c.order);
    }
    // With no current notebook the visit days alone decide: 9, 8, 3, 2, 1, and then the entry
    // without a visit.
    EXPECT_EQ(ids(arrange(entries, all, Sort::Recent)),
        QStringList({ "alpha", "beta", "sibling", "mine", "zeta", "never" }))
        << "never-visited notebooks last";
    // An index beyond the three sorts still gives a valid sort.
    EXPECT_EQ(NotebookChooserEntries::sortFromIndex(7), Sort::Date);
}

TEST(NotebookChooserEntries, BadEntriesDoNotBreakTheOrder)
{
    // An entry with no keys, a book list with empty parts around "A", and a date that is text.
    // Each sort has to cope with these missing or unusable values.
    QList<QVariantMap> entries { QVariantMap {}, QVariantMap { { "topicid", "x" }, { "booklist", "||A|" } },
        QVariantMap { { "topicid", "y" }, { "localbookmd5", "A" }, { "date", "not a date" } } };
    // "y" is empty and "x" lists its book: it goes; the entry without anything stays.
    for (Sort sort : { Sort::Recent, Sort::Name, Sort::Date })
        EXPECT_EQ(ids(arrange(entries, {}, sort)).contains("y"), false);
}
