// Note lookups, counts and the word search of the store facade. Read-only: nothing here changes
// the store. A failing fetch counts as finding nothing.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/NotePositionOrder.h"
#include "model/StoreQuery.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The empty text as a bound argument: a quoted "" in predicate text currently parses as nil.
const QString kEmptyText = QStringLiteral("");

// Gives the first 32 characters of a longer md5, and a shorter one whole. Lookups that compare
// bookmd5 with both the full and the cut value therefore find notes stored under either form.
QString shortMd5(const QString &md5)
{
    return md5.left(32);
}

// Where a note starts on its page, as getNotesOfTopic compares it with a range's percents: the
// third "|" field of its start position, or 0.01 (just after the page's top) when it has none.
float placeOnPage(const QString &startpos)
{
    // A position such as "a|b|0.45" splits into three fields and gives 0.45. With "a|b" there are
    // only two, so the note falls back to 0.01.
    const QStringList fields = startpos.split(QLatin1Char('|'));
    return fields.size() >= 3 ? NotePositionOrder::leadingFloat(fields[2].toUtf8()) : 0.01f;
}

// The notes of one notebook on one book, by page: how many a page holds, running totals for
// ranges of pages, and the places of the notes whose start position names one (all other notes
// of a page sit at 0.01).
class NotesByPage
{
public:
    // Both add methods only collect, in any order. finish() must run once after the last of them
    // and before count(), which relies on sorted lists and ready totals.
    void addPage(qint64 page, qint64 count) { m_pages.push_back({ page, count }); }
    void addPlace(qint64 page, float place) { m_places.push_back({ page, place }); }
    void finish()
    {
        // Both lists are searched with lower_bound, so they must be in page order, and the places
        // of one page must lie side by side.
        std::sort(m_pages.begin(), m_pages.end());
        std::sort(m_places.begin(), m_places.end());
        // One entry longer than m_pages, so the total before the first page (0) and the total
        // after the last page both have an index. Pages {2: 3 notes, 5: 1 note} give {0, 3, 4}.
        m_runningTotal.assign(m_pages.size() + 1, 0);
        for (size_t i = 0; i < m_pages.size(); ++i)
            m_runningTotal[i + 1] = m_runningTotal[i] + m_pages[i].second;
    }

    // The notes getNotesOfTopic would answer for this range.
    qint64 count(const CvModelTool::NoteRange &r) const
    {
        // A reversed range holds nothing, as no page satisfies both limits of the getNotesOfTopic
        // query. Without this test the sum below would still add the notes of the two end pages.
        if (r.startPage > r.endPage)
            return 0;
        // On a single page each note must pass both limits at once. Adding the two end pages
        // separately would count its notes twice.
        if (r.startPage == r.endPage)
            return onPage(
                r.startPage, [&](double p) { return !(p < r.startPercent) && !(p > r.endPercent); });
        // Pages 2 to 5 count page 2 from startPercent on, pages 3 and 4 whole, and page 5 up to
        // endPercent. For neighbouring pages the middle part is empty and gives 0. The tests
        // negate the skip conditions of getNotesOfTopic, so a note exactly on a limit counts.
        // Widening to qint64 before adding 1 keeps the largest int page from overflowing.
        return onPage(r.startPage, [&](double p) { return !(p < r.startPercent); })
            + notesOfPages(qint64(r.startPage) + 1, qint64(r.endPage))
            + onPage(r.endPage, [&](double p) { return !(p > r.endPercent); });
    }

private:
    // Notes on pages first <= page < last.
    qint64 notesOfPages(qint64 first, qint64 last) const
    {
        // Index of the first entry whose page is not below the given one. The 0 in the search pair
        // sorts before or level with the page's own count, so that page's entry is not passed
        // over. Pages without notes need no entry.
        const auto at = [&](qint64 page) {
            return size_t(std::lower_bound(m_pages.begin(), m_pages.end(), std::pair<qint64, qint64>(page, 0))
                - m_pages.begin());
        };
        // With totals {0, 3, 4} for pages 2 and 5, asking for pages 3 up to but not including 6
        // takes index 2 minus index 1, so 4 - 3 = 1.
        return first < last ? m_runningTotal[at(last)] - m_runningTotal[at(first)] : 0;
    }
    // Notes on one page whose place passes the test (compared as the single-range lookup does).
    template <class Test> qint64 onPage(qint64 page, Test passes) const
    {
        const qint64 all = notesOfPages(page, page + 1);
        // Minus infinity sorts before every finite place, so the search lands on the first placed
        // note of the page.
        auto it
            = std::lower_bound(m_places.begin(), m_places.end(), std::pair<qint64, float>(page, -INFINITY));
        qint64 placed = 0, passed = 0;
        for (; it != m_places.end() && it->first == page; ++it) {
            ++placed;
            // The float is widened, as happens in the comparisons of getNotesOfTopic, so rounding
            // falls the same way in both. 0.2 held as a float is slightly above the double 0.2 and
            // fails an end limit of 0.2 in either method.
            passed += passes(double(it->second)) ? 1 : 0;
        }
        // The notes without a named place all sit at 0.01, so they pass or fail together. With 5
        // notes on the page, places 0.3 and 0.8, and a range starting at 0.5, one placed note
        // passes and the other three fail, giving 1.
        return passed + (passes(double(0.01f)) ? all - placed : 0);
    }

    std::vector<std::pair<qint64, qint64>> m_pages; // page, notes on it
    std::vector<std::pair<qint64, float>> m_places; // page, place of a note with a named place
    std::vector<qint64> m_runningTotal; // notes on the pages before index i
};

} // namespace

QStringList CvModelTool::getNoteIds(const QString &topicId, const QStringList &excludeArr)
{
    QStringList ids;
    // Only the id column is fetched, so no note records are built. No sort is asked for, so
    // callers must not rely on the order of the ids.
    const auto rows = StoreQuery(managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and not (noteid in %@)"), { topicId, excludeArr })
                          .properties({ attr::kNoteid })
                          .dictionaries();
    for (const auto &row : rows)
        ids.append(row.value(attr::kNoteid).toString());
    return ids;
}

bool CvModelTool::hasTopic(const QString &topicId)
{
    return StoreQuery(managedObjectContext(), entity::kTopic, QStringLiteral("topicid = %@"), { topicId })
        .exists();
}

// Accepts either form of a book's md5, as one argument is compared with both columns. A null md5
// is answered without a query.
bool CvModelTool::hasBook(const QString &md5)
{
    if (md5.isNull())
        return false;
    return StoreQuery(
        managedObjectContext(), entity::kBook, QStringLiteral("md5 = %@ or md5long = %@"), { md5, md5 })
        .exists();
}

bool CvModelTool::hasNotes(const QString &topicId)
{
    if (topicId.isNull())
        return false;
    return StoreQuery(managedObjectContext(), entity::kBookNote, QStringLiteral("topicid = %@"), { topicId })
        .exists();
}

bool CvModelTool::hasNotes(const QString &topicId, const QString &bookmd5)
{
    // Anything shorter than 32 characters cannot be a full or shortened md5, so it is refused
    // before the store is asked.
    if (topicId.isNull() || bookmd5.size() < 32)
        return false;
    return StoreQuery(managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and (bookmd5 = %@ or bookmd5 = %@)"),
        { topicId, bookmd5, shortMd5(bookmd5) })
        .exists();
}

std::shared_ptr<CvBookNote> CvModelTool::newestNote(const QString &topicId)
{
    return store::recordCast<CvBookNote>(
        StoreQuery(managedObjectContext(), entity::kBookNote, QStringLiteral("topicid = %@"), { topicId })
            .sortBy(attr::kNoteDate, false)
            .first());
}

// Differs from newestNote in that only notes with a nil groupnoteid are considered.
std::shared_ptr<CvBookNote> CvModelTool::getNewestNoteFrom(const QString &topicId)
{
    return store::recordCast<CvBookNote>(StoreQuery(sharedInstance()->managedObjectContext(),
        entity::kBookNote, QStringLiteral("topicid = %@ and groupnoteid = nil"), { topicId })
                                             .sortBy(attr::kNoteDate, false)
                                             .first());
}

// Compares bookmd5 exactly as given. Unlike the page count and the range lookups, it does not also
// try the first 32 characters, so the two kinds of count can differ for the same book.
int CvModelTool::getNoteCount(const QString &topicId, const QString &bookmd5)
{
    return int(StoreQuery(managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and bookmd5 = %@"), { topicId, bookmd5 })
                   .properties({ attr::kNoteid })
                   .dictionaries()
                   .size());
}

QList<QVariantMap> CvModelTool::getHighlightedNoteIds(const QString &topicId, const QString &bookmd5)
{
    return StoreQuery(managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and (bookmd5 = %@ or bookmd5 = %@) and "
                       "(highlight_text != nil or highlight_pic != nil)"),
        { topicId, bookmd5, shortMd5(bookmd5) })
        .properties({ attr::kNoteid, attr::kStartpage })
        .sortBy(attr::kStartpage)
        .dictionaries();
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::getTopicNotes(const QString &topicId)
{
    return StoreQuery(sharedInstance()->managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@"), { topicId })
        .sortBy(attr::kNoteDate, false)
        .as<CvBookNote>();
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::getTopicNotesContainsPicture(const QString &topicId)
{
    // nil and the empty text are separate values for the predicate, so media_list is tested
    // against both. The empty one has to be the bound kEmptyText.
    return StoreQuery(sharedInstance()->managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and notes != nil and media_list != nil and media_list != %@"),
        { topicId, kEmptyText })
        .sortBy(attr::kNoteDate, false)
        .as<CvBookNote>();
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::getTopicNotes(
    const QString &topicId, const QStringList &inBooks)
{
    // The short forms go into a copy, because appending to the list being iterated would disturb
    // the loop. One 64-character md5 and one of 32 characters give three entries to match.
    QStringList books = inBooks;
    for (const QString &md5 : inBooks) {
        if (md5.size() == 64)
            books.append(shortMd5(md5));
    }
    return StoreQuery(sharedInstance()->managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and bookmd5 in %@"), { topicId, books })
        .sortBy(attr::kNoteDate, false)
        .as<CvBookNote>();
}

int CvModelTool::getHiddenNoteCountOfTopic(const QString &topicId)
{
    return int(StoreQuery(
        managedObjectContext(), entity::kBookNote, QStringLiteral("topicid = %@ and zindex < 0"), { topicId })
                   .count());
}

int CvModelTool::getNoteCountOfTopic(const QString &topicId, const QString &bookmd5, int page)
{
    return int(StoreQuery(managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and (bookmd5 = %@ or bookmd5 = %@) and startpage = %@"),
        { topicId, bookmd5, shortMd5(bookmd5), page })
                   .count());
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::getHighlightOnlyNotes(const QString &topicId, bool hidden)
{
    // A note qualifies when it has no title, no comments and no child links; the highlight itself
    // is not tested. The sign of zindex separates hidden notes (below 0) from shown ones. Both
    // variants take their arguments in the same order, topic, title, mindlinks, so the one
    // argument list below serves either.
    const QString format = hidden
        ? QStringLiteral(
            "topicid = %@ and zindex < 0 and ((notetitle == nil || notetitle = %@) and notes = nil "
            "and (mindlinks == nil || mindlinks == %@))")
        : QStringLiteral(
            "topicid = %@ and zindex >= 0 and ((notetitle == nil || notetitle = %@) and notes = nil "
            "and (mindlinks == nil || mindlinks == %@))");
    return StoreQuery(managedObjectContext(), entity::kBookNote, format, { topicId, kEmptyText, kEmptyText })
        .as<CvBookNote>();
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::searchNote(const QString &text, const QString &topicId,
    int offset, int maxcnt, bool includingNoBook, store::StoreError *error)
{
    const auto context = managedObjectContext();
    // Every word is a bound argument: quotes, "%", "\" and "'" in it are matched as themselves and
    // can neither break the predicate nor widen it.
    QString format;
    QVariantList args;
    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    // Runs of white space count as one separator. Blank text gives no words, and the search then
    // returns whatever notes the topic and book conditions admit.
    const QStringList words = text.split(kSpace, Qt::SkipEmptyParts);
    // Checked before any clause is built. The error lets a caller tell a refused search from one
    // that found nothing.
    if (words.size() > kMaxSearchWords) {
        store::StoreError::set(error, store::StoreError::Code::InvalidRequest,
            QStringLiteral("a search of more than %1 words cannot run").arg(kMaxSearchWords));
        return {};
    }
    // Every word must occur, but each may occur in a different field: for "red fox", "red" can be
    // in the title and "fox" in the recognized text. Each clause takes four arguments and ends in
    // "and", which is valid only because a bookmd5 condition always follows.
    for (const QString &word : words) {
        format += QStringLiteral("(notetitle contains[cd] %@ or highlight_text contains[cd] %@ or "
                                 "notes_text contains[cd] %@ or recognize_text contains[cd] %@) and ");
        args << word << word << word << word;
    }
    QStringList visibleTopics;
    // Only a null topicId widens the search to the topics getTopicsInfo lists; an empty but
    // non-null one is matched as an id. From here on, arguments must be added in the order their
    // placeholders enter the format.
    if (!topicId.isNull()) {
        format += QStringLiteral("topicid = %@ and ");
        args << topicId;
    } else {
        for (const auto &row : getTopicsInfo({ attr::kTopicid }))
            visibleTopics.append(row.value(attr::kTopicid).toString());
    }
    // Here the note's book may be missing from the library, but the note must still name one: a
    // nil bookmd5 is left out.
    if (includingNoBook) {
        format += QStringLiteral("bookmd5 != nil");
        if (topicId.isNull()) {
            format += QStringLiteral(" and topicid in %@");
            args << visibleTopics;
        }
    } else {
        QStringList library;
        for (const auto &row :
            StoreQuery(context, entity::kBook).properties({ attr::kMd5, attr::kMd5long }).dictionaries()) {
            for (const SchemaName key : { attr::kMd5, attr::kMd5long }) {
                const QVariant v = row.value(key);
                // A book may lack one of its two md5 values, and a missing one must not enter the
                // list as an empty text.
                if (v.isValid())
                    library.append(v.toString());
            }
        }
        format += QStringLiteral("bookmd5 in %@");
        args << library;
        if (topicId.isNull()) {
            format += QStringLiteral(" and topicid in %@");
            args << visibleTopics;
        }
    }
    // Sorting by highlight date, latest first, comes before offset and limit, so successive pages
    // continue one ordered list.
    return StoreQuery(context, entity::kBookNote, format, args)
        .sortBy(attr::kHighlightDate, false)
        .offset(offset)
        .limit(maxcnt)
        .as<CvBookNote>(error);
}

QStringList CvModelTool::getAllChildnotesOfNote(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return {};
    // Wraps the note in the same shape as a fetched row, so the walk treats it like any other
    // entry. The result therefore starts with the note's own id.
    return getAllChildnotes({ QVariantMap {
        { attr::kNoteid, note->noteid() }, { attr::kMindlinks, note->value(attr::kMindlinks) } } });
}

QStringList CvModelTool::getAllChildnotes(const QList<QVariantMap> &entries)
{
    QSet<QString> visited;
    visited.reserve(1543);
    return getAllChildnotes(entries, visited);
}

QStringList CvModelTool::getAllChildnotes(const QList<QVariantMap> &entries, QSet<QString> &noteSet)
{
    // noteSet is shared by the whole walk: a child list that leads back to a note already reached
    // (a cycle from sync or an import) adds nothing and ends the descent there.
    QStringList result;
    // seen keeps this call's result free of duplicates, while noteSet spans all levels. One cannot
    // stand in for the other: ids returned from a deeper call are already in noteSet, so testing
    // that set when merging would drop all of them.
    QSet<QString> seen;
    seen.reserve(1543);
    const auto context = managedObjectContext();
    for (const QVariantMap &entry : entries) {
        const QString id = entry.value(attr::kNoteid).toString();
        if (!seen.contains(id)) {
            result.append(id);
            seen.insert(id);
            // Marked before the children are looked up, so a child list that names its own parent
            // finds it already reached.
            noteSet.insert(id);
        }
        const QStringList children = mindlinksToArray(entry.value(attr::kMindlinks).toString());
        if (children.isEmpty())
            continue;
        // One query fetches all children of this entry. Ids in the list that have no record simply
        // yield no row.
        QList<QVariantMap> rows
            = StoreQuery(context, entity::kBookNote, QStringLiteral("noteid in %@"), { children })
                  .properties({ attr::kNoteid, attr::kMindlinks })
                  .dictionaries();
        // The query promises no order, so the rows are put back in the order of the child list.
        // The walk then goes depth first: A with children B and C, where B has child D, gives A,
        // B, D, C.
        std::stable_sort(rows.begin(), rows.end(), [&](const QVariantMap &a, const QVariantMap &b) {
            return children.indexOf(a.value(attr::kNoteid).toString())
                < children.indexOf(b.value(attr::kNoteid).toString());
        });
        // Must come before the descent. For A with child B whose child is A again, the row for A
        // is removed here, the next call gets an empty list and the recursion stops.
        rows.removeIf(
            [&](const QVariantMap &row) { return noteSet.contains(row.value(attr::kNoteid).toString()); });
        for (const QString &inner : getAllChildnotes(rows, noteSet)) {
            if (!seen.contains(inner)) {
                seen.insert(inner);
                result.append(inner);
            }
        }
    }
    return result;
}

// Searches depth first, starting with the note itself, and returns the first note that has a start
// position, or null if the subtree has none. Each call starts with a fresh visited set.
std::shared_ptr<CvBookNote> CvModelTool::getFirstBookMarkNote(const std::shared_ptr<CvBookNote> &note)
{
    QSet<QString> path;
    return firstBookMarkNote(note, path);
}

std::shared_ptr<CvBookNote> CvModelTool::firstBookMarkNote(
    const std::shared_ptr<CvBookNote> &note, QSet<QString> &visited)
{
    // visited guards against child lists that lead back into the subtree: each note is searched
    // once per call, so the walk ends whatever the lists hold.
    if (!note || visited.contains(note->noteid()))
        return nullptr;
    visited.insert(note->noteid());
    if (!note->isNil(attr::kStartpos))
        return note;
    // Children are tried in list order, and each subtree is finished before the next sibling. The
    // null test at the top also covers a child id for which no note is found.
    for (const QString &childId : mindlinksToArray(note->string(attr::kMindlinks))) {
        if (auto found = firstBookMarkNote(sharedInstance()->getNoteFromId(childId), visited))
            return found;
    }
    return nullptr;
}

QStringList CvModelTool::getNotesOfTopic(const QString &topicId, const QString &bookmd5, int startPage,
    double startPercent, int endPage, double endPercent)
{
    QStringList ids;
    const auto rows = StoreQuery(managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and (bookmd5 = %@ or bookmd5 = %@) and startpage >= %@ "
                       "and startpage <= %@"),
        { topicId, bookmd5, shortMd5(bookmd5), startPage, endPage })
                          .properties({ attr::kNoteid, attr::kStartpage, attr::kStartpos })
                          .dictionaries();
    for (const auto &row : rows) {
        const float position = placeOnPage(row.value(attr::kStartpos).toString());
        const int page = row.value(attr::kStartpage).toInt();
        // The percents limit only the two end pages. For page 3 at 0.5 to page 5 at 0.25, a note
        // at 0.4 on page 3 is skipped, while one at 0.4 on page 4 is kept. On a single-page range
        // both tests apply.
        if (page == startPage && position < startPercent)
            continue;
        if (page == endPage && position > endPercent)
            continue;
        ids.append(row.value(attr::kNoteid).toString());
    }
    return ids;
}

QList<int> CvModelTool::getNoteCountsOfTopic(
    const QString &topicId, const QString &bookmd5, const QList<NoteRange> &ranges)
{
    // One count per range, in the order of the ranges, all zero when there is no context to ask.
    QList<int> counts(ranges.size(), 0);
    const auto context = managedObjectContext();
    if (!context || ranges.isEmpty())
        return counts;
    const QString notesOfBook = QStringLiteral("topicid = %@ and (bookmd5 = %@ or bookmd5 = %@)");
    const QVariantList arguments { topicId, bookmd5, shortMd5(bookmd5) };
    const QString kCount = QStringLiteral("count");
    // Two fetches serve all ranges, however many there are: this one counts notes per start page
    // inside the store, and the second reads only the positions that may name a place.
    store::FetchRequest perPage(entity::kBookNote, store::Predicate::fromFormat(notesOfBook, arguments));
    perPage.setResultType(store::FetchRequest::ResultType::Dictionaries);
    perPage.setPropertiesToFetch({ attr::kStartpage });
    perPage.setPropertiesToGroupBy({ attr::kStartpage });
    perPage.setGroupCountKey(kCount);
    NotesByPage notes;
    for (const QVariantMap &row : context->fetchDictionaries(perPage)) {
        // Notes without a page are in no range (a nil page compares with nothing).
        if (row.contains(attr::kStartpage))
            notes.addPage(row.value(attr::kStartpage).toLongLong(), row.value(kCount).toLongLong());
    }
    // Only positions with two "|" name a place on the page; PDF positions ("x,y") never do.
    store::FetchRequest placed(entity::kBookNote,
        store::Predicate::fromFormat(notesOfBook + QStringLiteral(" and startpos contains %@"),
            arguments + QVariantList { QStringLiteral("|") }));
    placed.setResultType(store::FetchRequest::ResultType::Dictionaries);
    placed.setPropertiesToFetch({ attr::kStartpage, attr::kStartpos });
    for (const QVariantMap &row : context->fetchDictionaries(placed)) {
        // The predicate also lets through positions with a single "|". They must stay among the
        // notes at 0.01, so this repeats the three-field rule of placeOnPage; both rules have to
        // change together.
        if (row.contains(attr::kStartpage)
            && row.value(attr::kStartpos).toString().count(QLatin1Char('|')) >= 2)
            notes.addPlace(
                row.value(attr::kStartpage).toLongLong(), placeOnPage(row.value(attr::kStartpos).toString()));
    }
    notes.finish();
    for (qsizetype i = 0; i < ranges.size(); ++i)
        counts[i] = int(notes.count(ranges[i]));
    return counts;
}
