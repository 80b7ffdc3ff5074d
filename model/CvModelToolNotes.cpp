// Note lookups, counts and the word search of the store facade. Read-only: nothing here changes
// the store. A failing fetch counts as finding nothing.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/NotePositionOrder.h"
#include "model/StoreQuery.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The empty text as a bound argument: a quoted "" in predicate text currently parses as nil.
const QString kEmptyText = QStringLiteral("");

QString shortMd5(const QString &md5)
{
    return md5.left(32);
}

} // namespace

QStringList CvModelTool::getNoteIds(const QString &topicId, const QStringList &excludeArr)
{
    QStringList ids;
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

std::shared_ptr<CvBookNote> CvModelTool::getNewestNoteFrom(const QString &topicId)
{
    return store::recordCast<CvBookNote>(StoreQuery(sharedInstance()->managedObjectContext(),
        entity::kBookNote, QStringLiteral("topicid = %@ and groupnoteid = nil"), { topicId })
                                             .sortBy(attr::kNoteDate, false)
                                             .first());
}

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
    return StoreQuery(sharedInstance()->managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and notes != nil and media_list != nil and media_list != %@"),
        { topicId, kEmptyText })
        .sortBy(attr::kNoteDate, false)
        .as<CvBookNote>();
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::getTopicNotes(
    const QString &topicId, const QStringList &inBooks)
{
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
    const QStringList words = text.split(kSpace, Qt::SkipEmptyParts);
    if (words.size() > kMaxSearchWords) {
        store::StoreError::set(error, store::StoreError::Code::InvalidRequest,
            QStringLiteral("a search of more than %1 words cannot run").arg(kMaxSearchWords));
        return {};
    }
    for (const QString &word : words) {
        format += QStringLiteral("(notetitle contains[cd] %@ or highlight_text contains[cd] %@ or "
                                 "notes_text contains[cd] %@ or recognize_text contains[cd] %@) and ");
        args << word << word << word << word;
    }
    QStringList visibleTopics;
    if (!topicId.isNull()) {
        format += QStringLiteral("topicid = %@ and ");
        args << topicId;
    } else {
        for (const auto &row : getTopicsInfo({ attr::kTopicid }))
            visibleTopics.append(row.value(attr::kTopicid).toString());
    }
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
    QSet<QString> seen;
    seen.reserve(1543);
    const auto context = managedObjectContext();
    for (const QVariantMap &entry : entries) {
        const QString id = entry.value(attr::kNoteid).toString();
        if (!seen.contains(id)) {
            result.append(id);
            seen.insert(id);
            noteSet.insert(id);
        }
        const QStringList children = mindlinksToArray(entry.value(attr::kMindlinks).toString());
        if (children.isEmpty())
            continue;
        QList<QVariantMap> rows
            = StoreQuery(context, entity::kBookNote, QStringLiteral("noteid in %@"), { children })
                  .properties({ attr::kNoteid, attr::kMindlinks })
                  .dictionaries();
        std::stable_sort(rows.begin(), rows.end(), [&](const QVariantMap &a, const QVariantMap &b) {
            return children.indexOf(a.value(attr::kNoteid).toString())
                < children.indexOf(b.value(attr::kNoteid).toString());
        });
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
        const QStringList fields = row.value(attr::kStartpos).toString().split(QLatin1Char('|'));
        const float position
            = fields.size() >= 3 ? NotePositionOrder::leadingFloat(fields[2].toUtf8()) : 0.01f;
        const int page = row.value(attr::kStartpage).toInt();
        if (page == startPage && position < startPercent)
            continue;
        if (page == endPage && position > endPercent)
            continue;
        ids.append(row.value(attr::kNoteid).toString());
    }
    return ids;
}
