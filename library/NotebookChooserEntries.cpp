#include "library/NotebookChooserEntries.h"

#include "base/BookIdentity.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <vector>

namespace NotebookChooserEntries {

namespace {

const QString kMd5Key = QStringLiteral("localbookmd5");
const QString kBooklistKey = QStringLiteral("booklist");
const QString kVisitKey = QStringLiteral("lastvisit");
const QString kDateKey = QStringLiteral("date");
const QString kTitleKey = QStringLiteral("title");
const QString kTopicKey = QStringLiteral("topicid");

qint64 msOr(const QVariant &value, qint64 fallback)
{
    const QDateTime date = value.toDateTime();
    return date.isValid() ? date.toMSecsSinceEpoch() : fallback;
}

QStringList extraBooks(const QVariantMap &entry)
{
    return entry.value(kBooklistKey).toString().split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

} // namespace

Sort sortFromIndex(qint64 index)
{
    return index == 0 ? Sort::Recent : index == 1 ? Sort::Name : Sort::Date;
}

QList<QVariantMap> arrange(
    QList<QVariantMap> entries, const Order &order, const std::function<bool(const QString &)> &hasNotes)
{
    // 1. By book, newest creation first within a book.
    {
        struct ByBook
        {
            QString md5;
            qint64 made;
            qsizetype index;
        };
        std::vector<ByBook> keyed;
        keyed.reserve(size_t(entries.size()));
        for (qsizetype n = 0; n < entries.size(); ++n)
            keyed.push_back(
                { entries.at(n).value(kMd5Key).toString(), msOr(entries.at(n).value(kDateKey), 0), n });
        std::stable_sort(keyed.begin(), keyed.end(), [](const ByBook &a, const ByBook &b) {
            if (a.md5 != b.md5)
                return a.md5 < b.md5;
            return b.made < a.made;
        });
        QList<QVariantMap> sorted;
        sorted.reserve(entries.size());
        for (const ByBook &k : keyed)
            sorted.append(std::move(entries[k.index]));
        entries = std::move(sorted);
    }

    // 2. How many listed notebooks use each book, as main or extra book.
    QHash<QString, int> uses;
    for (const QVariantMap &e : std::as_const(entries)) {
        const QString md5 = e.value(kMd5Key).toString();
        if (!md5.isEmpty())
            ++uses[md5];
        for (const QString &extra : extraBooks(e))
            ++uses[extra];
    }

    // 3. An empty notebook whose book another listed notebook uses says nothing new.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QVariantMap &e = entries.at(i);
        const QString md5 = e.value(kMd5Key).toString();
        if (md5.isEmpty() || uses.value(md5) <= 1)
            continue;
        if (!hasNotes || hasNotes(e.value(kTopicKey).toString()))
            continue;
        --uses[md5];
        for (const QString &extra : extraBooks(e))
            --uses[extra];
        entries.removeAt(i);
    }

    // 4. A run of one book carries one identity string (the short and the long form of a hash).
    for (qsizetype c = entries.size() - 1; c >= 1; --c) {
        const QString later = entries.at(c).value(kMd5Key).toString();
        if (isEqualToMd5(later, entries.at(c - 1).value(kMd5Key).toString()))
            entries[c - 1].insert(kMd5Key, later);
    }

    // 5. The chosen order; the current notebook counts as visited and made a second from now, with
    // an empty title, and its book's other notebooks as visited now.
    const qint64 now = order.now.toMSecsSinceEpoch();
    struct Keyed
    {
        qsizetype index;
        qint64 visit;
        qint64 made;
        QString title;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(entries.size()));
    for (qsizetype n = 0; n < entries.size(); ++n) {
        const QVariantMap &e = entries.at(n);
        Keyed k { n, msOr(e.value(kVisitKey), 0), msOr(e.value(kDateKey), 0), e.value(kTitleKey).toString() };
        const QString md5 = e.value(kMd5Key).toString();
        if (!order.currentBook.isEmpty()
            && (md5 == order.currentBook || isEqualToMd5(md5, order.currentBook)))
            k.visit = now;
        if (!order.currentTopic.isEmpty() && e.value(kTopicKey).toString() == order.currentTopic) {
            k.visit = now + 1000;
            k.made = now + 1000;
            k.title.clear();
        }
        keyed.push_back(std::move(k));
    }
    switch (order.sort) {
    case Sort::Recent:
        std::stable_sort(
            keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return b.visit < a.visit; });
        break;
    case Sort::Name: {
        // Titles compare as a reader expects in any locale: letters before case. Folded first: not
        // every collation backend's keys honour case insensitivity.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> titles;
        titles.reserve(keyed.size());
        for (const Keyed &k : keyed)
            titles.push_back(collator.sortKey(k.title.toCaseFolded()));
        std::vector<size_t> at(keyed.size());
        for (size_t n = 0; n < at.size(); ++n)
            at[n] = n;
        std::stable_sort(at.begin(), at.end(), [&](size_t a, size_t b) {
            // The empty title of the current notebook before every other.
            if (keyed[a].title.isEmpty() != keyed[b].title.isEmpty())
                return keyed[a].title.isEmpty();
            return titles[a].compare(titles[b]) < 0;
        });
        std::vector<Keyed> byTitle;
        byTitle.reserve(keyed.size());
        for (size_t n : at)
            byTitle.push_back(std::move(keyed[n]));
        keyed = std::move(byTitle);
        break;
    }
    case Sort::Date:
        std::stable_sort(
            keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return b.made < a.made; });
        break;
    }
    QList<QVariantMap> sorted;
    sorted.reserve(entries.size());
    for (const Keyed &k : keyed)
        sorted.append(std::move(entries[k.index]));
    return sorted;
}

} // namespace NotebookChooserEntries
