/*
 * Compares keys fetched from the note store with the CloudObject rows of the record cache and
 * returns the differences as sets. Three independent static queries serve notebooks, the notes of
 * one notebook and review rows; each reads both contexts through the same fetch helper, writes to
 * neither and keeps no state between calls. A result therefore describes the stores at the moment
 * of the call and has to be computed again once an upload has added or removed cache entries.
 */
#include "sync/LocalDifferences.h"

#include "base/RecordHash.h"
#include "platform/store/Context.h"
#include "sync/CloudRecordCache.h"
#include "sync/CloudRecordFormat.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace cloud {

namespace {

// The arguments fill the %@ places of the format in order, so both lists must be changed together.
QList<QVariantMap> rows(store::Context &context, const QString &entity, const QString &format,
    const QVariantList &arguments, const QStringList &properties)
{
    store::FetchRequest request(entity, store::Predicate::fromFormat(format, arguments));
    request.setResultType(store::FetchRequest::ResultType::Dictionaries);
    request.setPropertiesToFetch(properties);
    return context.fetchDictionaries(request);
}

// Rows with a missing or empty value are dropped and duplicates collapse, so an empty key never
// reaches the set differences.
QSet<QString> column(const QList<QVariantMap> &found, const QString &key)
{
    QSet<QString> out;
    for (const QVariantMap &row : found) {
        const QString value = row.value(key).toString();
        if (!value.isEmpty())
            out.insert(value);
    }
    return out;
}

} // namespace

const QString LocalDifferences::kBookmarkTopicId = QStringLiteral("B8A3326A-A857-4C43-9C5D-FF49131DAE4A");

ChangeSets LocalDifferences::topics(store::Context &notes, store::Context &cache)
{
    const QString topicid = QStringLiteral("topicid");
    // An unset syncmode or islink is admitted by name, so a notebook that never had the attribute
    // still counts. The topicid alternative lets the bookmark notebook through even when it has a
    // historydate.
    const QSet<QString> dirty
        = column(rows(notes, QStringLiteral("Topic"),
                     QStringLiteral("syncdirty = YES and (syncmode != 1 or syncmode = nil) and "
                                    "localbookmd5 != nil and (historydate = nil or topicid = %@) "
                                    "and (islink = nil or islink = NO)"),
                     { kBookmarkTopicId }, { topicid }),
            topicid);
    const QSet<QString> local
        = column(rows(notes, QStringLiteral("Topic"),
                     QStringLiteral("(syncmode != 1 or syncmode = nil) and localbookmd5 != nil "
                                    "and historydate = nil and (islink = nil or islink = NO)"),
                     {}, { topicid }),
            topicid);
    const QSet<QString> cached = column(rows(cache, QStringLiteral("CloudObject"),
                                            QStringLiteral("type = %@ and (publicdb = NO or publicdb = nil)"),
                                            { QStringLiteral("Topic") }, { QStringLiteral("objid") }),
        QStringLiteral("objid"));
    ChangeSets out;
    out.newSet = local - cached;
    // With local {A, C}, cached {A} and dirty {A, C, bookmark}, newSet is {C} and changeSet is {A,
    // bookmark}. Taking newSet out keeps C from being listed twice.
    out.changeSet = dirty - out.newSet;
    return out;
}

ChangeSets LocalDifferences::notesOf(
    const QString &topicid, CloudDatabase db, store::Context &notes, store::Context &cache)
{
    QSet<QString> local;
    QHash<QString, QDateTime> dates;
    QHash<QString, quint32> checksums;
    for (const QVariantMap &row :
        rows(notes, QStringLiteral("BookNote"), QStringLiteral("topicid = %@"), { topicid },
            { QStringLiteral("noteid"), QStringLiteral("note_date"), QStringLiteral("mindlinks") })) {
        const QString noteid = row.value(QStringLiteral("noteid")).toString();
        if (noteid.isEmpty())
            continue;
        local.insert(noteid);
        const QDateTime date = row.value(QStringLiteral("note_date")).toDateTime();
        // A note without a valid date gets no entry here, so the loop below decides it by its
        // links alone.
        if (date.isValid())
            dates.insert(noteid, date);
        const QString links = row.value(QStringLiteral("mindlinks")).toString();
        // Empty links are stored as 0 rather than left out, so a missing checksum means that the
        // notebook has no such note.
        checksums.insert(noteid, links.isEmpty() ? 0u : crc32Of(links.toUtf8()));
    }
    ChangeSets out;
    QSet<QString> cached;
    for (const QVariantMap &row : rows(cache, QStringLiteral("CloudObject"),
             QStringLiteral("parentid = %@ and type = %@ and ") + CloudRecordCache::sideClause(db),
             { topicid, QStringLiteral("BookNote") },
             { QStringLiteral("objid"), QStringLiteral("syncdate"), QStringLiteral("ckjson") })) {
        const QString noteid = row.value(QStringLiteral("objid")).toString();
        cached.insert(noteid);
        const auto date = dates.constFind(noteid);
        // A date difference in either direction counts, so a note whose date moved backwards is
        // changed too. The links are then not looked at.
        if (date != dates.constEnd() && *date != row.value(QStringLiteral("syncdate")).toDateTime()) {
            out.changeSet.insert(noteid);
            continue;
        }
        const QJsonObject map
            = QJsonDocument::fromJson(row.value(QStringLiteral("ckjson")).toByteArray()).object();
        const QJsonValue was = map.value(QStringLiteral("mindlinks"));
        const auto now = checksums.constFind(noteid);
        const bool wasAbsent = !was.isDouble();
        // A cached note that is gone here has no checksum. If its map holds a number, it enters
        // changeSet as well as delSet, so the two sets can overlap.
        const bool nowAbsent = now == checksums.constEnd();
        if (wasAbsent && nowAbsent)
            continue;
        // JSON numbers are doubles, which hold any 32-bit value exactly. Going through qint64 lets
        // a checksum written as a signed number match as well: -1 becomes 4294967295.
        if (!wasAbsent && !nowAbsent && quint32(qint64(was.toDouble())) == *now)
            continue;
        out.changeSet.insert(noteid);
    }
    out.newSet = local - cached;
    // Cached {N1, N2} against local {N2, N3} gives N1 as gone and N3 as new.
    out.delSet = cached - local;
    return out;
}

ChangeSets LocalDifferences::reviews(store::Context &notes, store::Context &cache)
{
    QSet<QString> local;
    for (const QVariantMap &row : rows(notes, QStringLiteral("Activity"), QStringLiteral("action = %@"),
             { QStringLiteral("SpacedRepetition") }, { QStringLiteral("time") })) {
        const QDateTime time = row.value(QStringLiteral("time")).toDateTime();
        // Reviews whose times give the same key count as one.
        if (time.isValid())
            local.insert(CloudRecordFormat::reviewTimeKey(time));
    }
    const QSet<QString> cached
        = column(rows(cache, QStringLiteral("CloudObject"), QStringLiteral("type = %@"),
                     { QStringLiteral("SpacedRepetition") }, { QStringLiteral("objid") }),
            QStringLiteral("objid"));
    ChangeSets out;
    out.newSet = local - cached;
    out.delSet = cached - local;
    return out;
}

} // namespace cloud
