// Note lookups, counts and the word search of the store facade. Read-only: nothing here changes
// the store. A failing fetch counts as finding nothing.
#include "model/CvModelTool.h"

#include "model/CvBookNote.h"
#include "model/NotePositionOrder.h"
#include "model/StoreQuery.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QString kNote = QStringLiteral("BookNote");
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
    const auto rows = StoreQuery(managedObjectContext(), kNote,
        QStringLiteral("topicid = %@ and not (noteid in %@)"), { topicId, excludeArr })
                          .properties({ QStringLiteral("noteid") })
                          .dictionaries();
    for (const auto &row : rows)
        ids.append(row.value(QStringLiteral("noteid")).toString());
    return ids;
}

bool CvModelTool::hasTopic(const QString &topicId)
{
    return StoreQuery(
        managedObjectContext(), QStringLiteral("Topic"), QStringLiteral("topicid = %@"), { topicId })
        .exists();
}

bool CvModelTool::hasBook(const QString &md5)
{
    if (md5.isNull())
        return false;
    return StoreQuery(managedObjectContext(), QStringLiteral("Book"),
        QStringLiteral("md5 = %@ or md5long = %@"), { md5, md5 })
        .exists();
}

bool CvModelTool::hasNotes(const QString &topicId)
{
    if (topicId.isNull())
        return false;
    return StoreQuery(managedObjectContext(), kNote, QStringLiteral("topicid = %@"), { topicId }).exists();
}

bool CvModelTool::hasNotes(const QString &topicId, const QString &bookmd5)
{
    if (topicId.isNull() || bookmd5.size() < 32)
        return false;
    return StoreQuery(managedObjectContext(), kNote,
        QStringLiteral("topicid = %@ and (bookmd5 = %@ or bookmd5 = %@)"),
        { topicId, bookmd5, shortMd5(bookmd5) })
        .exists();
}

std::shared_ptr<CvBookNote> CvModelTool::newestNote(const QString &topicId)
{
    return store::recordCast<CvBookNote>(
        StoreQuery(managedObjectContext(), kNote, QStringLiteral("topicid = %@"), { topicId })
            .sortBy(QStringLiteral("note_date"), false)
            .first());
}

std::shared_ptr<CvBookNote> CvModelTool::getNewestNoteFrom(const QString &topicId)
{
    return store::recordCast<CvBookNote>(StoreQuery(sharedInstance()->managedObjectContext(), kNote,
        QStringLiteral("topicid = %@ and groupnoteid = nil"), { topicId })
                                             .sortBy(QStringLiteral("note_date"), false)
                                             .first());
}

int CvModelTool::getNoteCount(const QString &topicId, const QString &bookmd5)
{
    return int(StoreQuery(
        managedObjectContext(), kNote, QStringLiteral("topicid = %@ and bookmd5 = %@"), { topicId, bookmd5 })
                   .properties({ QStringLiteral("noteid") })
                   .dictionaries()
                   .size());
}

QList<QVariantMap> CvModelTool::getHighlightedNoteIds(const QString &topicId, const QString &bookmd5)
{
    return StoreQuery(managedObjectContext(), kNote,
        QStringLiteral("topicid = %@ and (bookmd5 = %@ or bookmd5 = %@) and "
                       "(highlight_text != nil or highlight_pic != nil)"),
        { topicId, bookmd5, shortMd5(bookmd5) })
        .properties({ QStringLiteral("noteid"), QStringLiteral("startpage") })
        .sortBy(QStringLiteral("startpage"))
        .dictionaries();
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::getTopicNotes(const QString &topicId)
{
    return StoreQuery(
        sharedInstance()->managedObjectContext(), kNote, QStringLiteral("topicid = %@"), { topicId })
        .sortBy(QStringLiteral("note_date"), false)
        .as<CvBookNote>();
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::getTopicNotesContainsPicture(const QString &topicId)
{
    return StoreQuery(sharedInstance()->managedObjectContext(), kNote,
        QStringLiteral("topicid = %@ and notes != nil and media_list != nil and media_list != %@"),
        { topicId, kEmptyText })
        .sortBy(QStringLiteral("note_date"), false)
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
    return StoreQuery(sharedInstance()->managedObjectContext(), kNote,
        QStringLiteral("topicid = %@ and bookmd5 in %@"), { topicId, books })
        .sortBy(QStringLiteral("note_date"), false)
        .as<CvBookNote>();
}

int CvModelTool::getHiddenNoteCountOfTopic(const QString &topicId)
{
    return int(
        StoreQuery(managedObjectContext(), kNote, QStringLiteral("topicid = %@ and zindex < 0"), { topicId })
            .count());
}

int CvModelTool::getNoteCountOfTopic(const QString &topicId, const QString &bookmd5, int page)
{
    return int(StoreQuery(managedObjectContext(), kNote,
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
    return StoreQuery(managedObjectContext(), kNote, format, { topicId, kEmptyText, kEmptyText })
        .as<CvBookNote>();
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::searchNote(
    const QString &text, const QString &topicId, int offset, int maxcnt, bool includingNoBook)
{
    const auto context = managedObjectContext();
    // Every word is a bound argument: quotes, "%", "\" and "'" in it are matched as themselves and
    // can neither break the predicate nor widen it.
    QString format;
    QVariantList args;
    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    for (const QString &word : text.split(kSpace, Qt::SkipEmptyParts)) {
        format += QStringLiteral("(notetitle contains[cd] %@ or highlight_text contains[cd] %@ or "
                                 "notes_text contains[cd] %@ or recognize_text contains[cd] %@) and ");
        args << word << word << word << word;
    }
    QStringList visibleTopics;
    if (!topicId.isNull()) {
        format += QStringLiteral("topicid = %@ and ");
        args << topicId;
    } else {
        for (const auto &row : getTopicsInfo({ QStringLiteral("topicid") }))
            visibleTopics.append(row.value(QStringLiteral("topicid")).toString());
    }
    if (includingNoBook) {
        format += QStringLiteral("bookmd5 != nil");
        if (topicId.isNull()) {
            format += QStringLiteral(" and topicid in %@");
            args << visibleTopics;
        }
    } else {
        QStringList library;
        for (const auto &row : StoreQuery(context, QStringLiteral("Book"))
                                   .properties({ QStringLiteral("md5"), QStringLiteral("md5long") })
                                   .dictionaries()) {
            for (const char *key : { "md5", "md5long" }) {
                const QVariant v = row.value(QLatin1String(key));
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
    return StoreQuery(context, kNote, format, args)
        .sortBy(QStringLiteral("highlight_date"), false)
        .offset(offset)
        .limit(maxcnt)
        .as<CvBookNote>();
}

QStringList CvModelTool::getAllChildnotesOfNote(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return {};
    return getAllChildnotes({ QVariantMap { { QStringLiteral("noteid"), note->noteid() },
        { QStringLiteral("mindlinks"), note->value(QStringLiteral("mindlinks")) } } });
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
        const QString id = entry.value(QStringLiteral("noteid")).toString();
        if (!seen.contains(id)) {
            result.append(id);
            seen.insert(id);
            noteSet.insert(id);
        }
        const QStringList children = mindlinksToArray(entry.value(QStringLiteral("mindlinks")).toString());
        if (children.isEmpty())
            continue;
        QList<QVariantMap> rows = StoreQuery(context, kNote, QStringLiteral("noteid in %@"), { children })
                                      .properties({ QStringLiteral("noteid"), QStringLiteral("mindlinks") })
                                      .dictionaries();
        std::stable_sort(rows.begin(), rows.end(), [&](const QVariantMap &a, const QVariantMap &b) {
            return children.indexOf(a.value(QStringLiteral("noteid")).toString())
                < children.indexOf(b.value(QStringLiteral("noteid")).toString());
        });
        rows.removeIf([&](const QVariantMap &row) {
            return noteSet.contains(row.value(QStringLiteral("noteid")).toString());
        });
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
    if (!note->isNil(QStringLiteral("startpos")))
        return note;
    for (const QString &childId : mindlinksToArray(note->string(QStringLiteral("mindlinks")))) {
        if (auto found = firstBookMarkNote(sharedInstance()->getNoteFromId(childId), visited))
            return found;
    }
    return nullptr;
}

QStringList CvModelTool::getNotesOfTopic(const QString &topicId, const QString &bookmd5, int startPage,
    double startPercent, int endPage, double endPercent)
{
    QStringList ids;
    const auto rows = StoreQuery(managedObjectContext(), kNote,
        QStringLiteral("topicid = %@ and (bookmd5 = %@ or bookmd5 = %@) and startpage >= %@ "
                       "and startpage <= %@"),
        { topicId, bookmd5, shortMd5(bookmd5), startPage, endPage })
                          .properties({ QStringLiteral("noteid"), QStringLiteral("startpage"),
                              QStringLiteral("startpos") })
                          .dictionaries();
    for (const auto &row : rows) {
        const QStringList fields = row.value(QStringLiteral("startpos")).toString().split(QLatin1Char('|'));
        const float position
            = fields.size() >= 3 ? NotePositionOrder::leadingFloat(fields[2].toUtf8()) : 0.01f;
        const int page = row.value(QStringLiteral("startpage")).toInt();
        if (page == startPage && position < startPercent)
            continue;
        if (page == endPage && position > endPercent)
            continue;
        ids.append(row.value(QStringLiteral("noteid")).toString());
    }
    return ids;
}
