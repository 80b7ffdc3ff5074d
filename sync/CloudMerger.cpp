/*
 * Folds one fetched cloud record at a time into the local note store. mergeRecord() checks the
 * contexts, drops versions the cache already knows and picks a handler by record type. The
 * handlers for stored objects build a temporary object from the record and derive the new cache
 * entry from it; they then use it to update the local object, keep it as the local object, or
 * delete it. The handlers use both contexts unchecked, so they rely on mergeRecord() having run
 * first. saveAndRefresh() ends a batch, and it saves the notes before the cache.
 */
#include "sync/CloudMerger.h"

#include "base/MD5Additions.h"
#include "model/CvActivity.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvBookTag.h"
#include "model/CvMedia.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "sync/CloudRecordCache.h"
#include "sync/CloudRecordFormat.h"
#include "sync/CloudSettings.h"
#include "sync/LocalDifferences.h"

#include <QJsonDocument>
#include <QLoggingCategory>

namespace cloud {

namespace {

Q_LOGGING_CATEGORY(lcMerge, "vellorance.sync.merge")

const QString kPublicCloud = QStringLiteral("publicCloud");

QDateTime now()
{
    return fnd::Clock::now();
}

// Text that does not parse gives an empty map, as empty input does. Used as a merge base, an empty
// map makes each mapped attribute look changed here, so the local values stay.
QVariantMap parseMap(const QByteArray &json)
{
    if (json.isEmpty())
        return {};
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

// A missing CRC equals only another missing one: missing against 0 counts as a change. Valid
// values are compared as integers, because a number read back from JSON can have another numeric
// type than a freshly computed one.
bool sameCrc(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.toLongLong() == b.toLongLong();
}

// Where a record lives, as a notebook's `forumid` names it: empty for the own database (and the
// public copy of an own notebook), "zone:owner" for a zone another user shares.
QString zoneKeyOf(const CloudRecord &record, CloudDatabase db)
{
    if (db != CloudDatabase::Shared)
        return {};
    return record.zoneName + QLatin1Char(':') + record.zoneOwnerName;
}

struct AttributeMerge
{
    // Set whenever a cloud value was written, even if it equals the local one.
    bool tookAny = false;
    // Set when at least one mapped local value was kept. The cloud value is not compared first, so
    // two sides that made the same change also end up here.
    bool conflict = false;
};

// The three-way merge of one local record with the cloud copy. `mapL` and `hashL` are the local
// record's CRC map and hash before the merge; `dateKey` names the date that decides without a
// base (empty: without a base only nil local values are filled); `bookTag` takes the attributes
// outside the map as book tags do.
AttributeMerge mergeAttributes(CvRecord &local, const CvRecord &remote, const QVariantMap &mapL,
    const QString &hashL, const std::optional<CacheEntry> &entry, const QString &dateKey, bool bookTag,
    bool treatUnchanged = false)
{
    AttributeMerge out;
    if (!local.entity())
        return out;
    // An equal hash means that nothing mapped has changed here since the last sync, so the loop
    // can take the cloud values without comparing key by key. An empty local hash proves nothing
    // and falls through to the comparison.
    const bool unchanged = treatUnchanged || (entry && !hashL.isEmpty() && hashL == entry->hash);
    const QVariantMap base = entry ? parseMap(entry->jsonData) : QVariantMap();
    bool remoteNewer = false;
    // Only consulted when there is no base. Both dates must be valid and the cloud's strictly
    // later: with equal dates, or one missing, the local values stay.
    if (!entry && !dateKey.isEmpty()) {
        const QDateTime mine = local.dateValue(dateKey);
        const QDateTime theirs = remote.dateValue(dateKey);
        remoteNewer = mine.isValid() && theirs.isValid() && mine < theirs;
    }
    for (const QString &key : local.entity()->attributeNames()) {
        const bool inMap = mapL.contains(key);
        const auto take = [&] {
            local.setValue(key, remote.value(key));
            out.tookAny = true;
        };
        if (unchanged) {
            if (inMap || bookTag)
                take();
        } else if (entry) {
            if (inMap) {
                // The base CRC tells who changed the value. With local 7 and base 7 the value is
                // untouched here and the cloud's is taken; with local 9 and base 7 it was edited
                // here, so it stays and counts as a conflict. A key the base lacks counts as
                // edited too.
                if (sameCrc(mapL.value(key), base.value(key)))
                    take();
                else
                    out.conflict = true;
            } else if (bookTag && !base.contains(key)) {
                // An unmapped attribute has no local CRC to compare, so it is taken only if the
                // base does not list it either.
                take();
            }
        } else if (inMap) {
            // Without a base nobody can tell which side changed, so the later date decides for the
            // whole record. A nil local value is filled in either case, since nothing is lost by
            // it.
            if (remoteNewer || local.isNil(key))
                take();
            else
                out.conflict = true;
        }
    }
    return out;
}

// The record that holds the merged state: the local one when there is one (the cloud copy goes),
// else the cloud copy, unless the record was deleted here since it was last synced (`cached`).
template <class T>
std::shared_ptr<T> settle(
    store::Context &notes, std::shared_ptr<T> local, std::shared_ptr<T> remote, bool cached)
{
    // Three outcomes: with a local object that one is returned; without one but with a cache entry
    // the result is null, which means deleted here; with neither, the cloud copy becomes the local
    // object. Any merging from `remote` has to be finished before this call, because the first two
    // cases delete it.
    if (local || cached) {
        notes.deleteObject(remote);
        return local;
    }
    return remote;
}

// The "publicCloud" option back to what the owner chose here (absent: none).
void keepPublicCloud(CvTopic &topic, const std::optional<QVariant> &chosen)
{
    std::optional<QVariantMap> options = topic.options();
    if (!options)
        return;
    const QVariant was = options->value(kPublicCloud);
    // Nothing is written when the option already has the wanted state, so the notebook is not
    // marked as changed for no reason.
    if (chosen ? was == *chosen : !was.isValid())
        return;
    if (chosen)
        options->insert(kPublicCloud, *chosen);
    else
        options->remove(kPublicCloud);
    topic.setOptions(*options);
}

template <class T> std::shared_ptr<T> insert(store::Context &notes, const QString &entity)
{
    return store::recordCast<T>(notes.insertNewObject(entity));
}

} // namespace

CloudMerger::CloudMerger(Parts parts)
    : m_parts(std::move(parts))
{
}

// A record without a notebook id is never filtered. The list is the one mergeRecord() read for the
// current record.
bool CloudMerger::filtered(const QString &topicid) const
{
    return !topicid.isEmpty() && m_filtered.contains(topicid);
}

store::RecordPtr CloudMerger::mergeRecord(const CloudRecord &record, CloudDatabase db, bool force)
{
    CloudRecordCache *cache = m_parts.cache ? m_parts.cache() : nullptr;
    store::Context *notes = m_parts.notes ? m_parts.notes() : nullptr;
    if (!cache || !notes)
        return {};
    // Read again for each record, so a change to the setting applies from the next record on, even
    // in the middle of a batch.
    m_filtered = m_parts.defaults ? m_parts.defaults->objectForKey(keys::kFilteredTopics).toStringList()
                                  : QStringList();
    const std::optional<CacheEntry> entry = cache->recordForKey(record.recordName, db);
    // The same change tag means that this version was merged before. This is why a cache entry may
    // only be saved once the notes it describes are saved: otherwise the record would be skipped
    // here and its changes lost.
    if (entry && entry->record && entry->record->changeTag == record.changeTag && !force)
        return {};
    // Tested before the type, so a share goes to the cache alone and never reaches a handler.
    if (record.isShare) {
        cache->setRecord(record, CloudRecordFormat::shareEntry(record), record.recordName, db);
        return {};
    }
    const QString &type = record.recordType;
    if (type == QLatin1String("BookNote"))
        return mergeNote(record, db);
    if (type == QLatin1String("Topic"))
        return mergeTopic(record, db);
    if (type == QLatin1String("Media")) {
        mergeMedia(record, db);
        return {};
    }
    if (type == QLatin1String("TopicBookLink")) {
        mergeBookLink(record, db);
        return {};
    }
    // This handler and the next two take no database: they look up and write their cache entries
    // on the private side.
    if (type == QLatin1String("BookConfig"))
        return mergeBookConfig(record);
    if (type == QLatin1String("BookTag"))
        return mergeBookTag(record);
    if (type == QLatin1String("SpacedRepetition"))
        return mergeReview(record);
    // No cache entry is written, so the record is not taken as already merged if it is fetched
    // again.
    qCInfo(lcMerge) << "record of an unknown type left alone:" << type;
    return {};
}

store::RecordPtr CloudMerger::mergeNote(const CloudRecord &record, CloudDatabase db)
{
    store::Context &notes = *m_parts.notes();
    CloudRecordCache &cache = *m_parts.cache();
    const QString topicid = record.fields.value(QStringLiteral("topicid")).toString();
    if (filtered(topicid))
        return {};
    const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(notes);
    std::shared_ptr<CvBookNote> local = tool->getNoteFromId(record.recordName);
    if (local) {
        // The lookups run before the temporary copy is inserted, so they cannot return that copy,
        // which gets the same id. The local notebook decides where the note belongs; if it is not
        // found, the note counts as one of the own database.
        const std::shared_ptr<CvTopic> notebook = tool->getTopicFromId(local->topicid());
        const QString home = notebook ? notebook->string(attr::kForumid) : QString();
        if (home != zoneKeyOf(record, db)) {
            qCInfo(lcMerge) << "a note of another database left alone:" << record.recordName;
            return {};
        }
    }
    const std::optional<CacheEntry> entry = cache.recordForKey(record.recordName, db);

    // The cloud copy, inserted for now; dropped again unless it becomes the local note.
    std::shared_ptr<CvBookNote> remote = insert<CvBookNote>(notes, QStringLiteral("BookNote"));
    if (!remote)
        return {};
    remote->setNoteid(record.recordName);
    remote->setAuthor(CloudRecordFormat::authorOf(record, currentUser()));
    const QStringList skipped = CloudRecordFormat::apply(record, *remote);
    if (!skipped.isEmpty())
        qCWarning(lcMerge) << "note" << record.recordName << "values of the wrong form skipped:" << skipped;
    remote->updateMediaList();
    const QString remoteTopic = remote->topicid();
    if (!remoteTopic.isEmpty())
        m_state.downloadedTopics.insert(remoteTopic);
    // Taken while the temporary copy still holds the plain cloud values. An entry built after the
    // merge would contain local values that won, and the next merge would take those for
    // unchanged.
    const CacheEntry remoteEntry = CloudRecordFormat::noteEntry(*remote);

    std::shared_ptr<CvBookNote> result;
    if (local) {
        // A base makes a real three-way merge possible. Without one, the same author means both
        // are versions of the user's own note, and the note date decides.
        if (entry || remote->author() == currentUser()) {
            // The positions and the date are saved first because the merge writes straight into
            // the local note.
            const QString startpos = local->startpos();
            const QString endpos = local->endpos();
            const QDateTime dateBefore = local->note_date();
            const AttributeMerge merged = mergeAttributes(*local, *remote, local->dictionaryOfDataCRC(),
                local->hashOfDataCRC(), entry, QString(attr::kNoteDate), false);
            // The note now mixes local and cloud values, so it keeps its own date instead of one
            // that belongs to the cloud version. The notebook id is read after the merge and may
            // therefore be the one just taken from the cloud.
            if (merged.conflict) {
                m_state.fetchDirtyTopics.insert(local->topicid());
                local->setNote_date(dateBefore);
            }
            if (local->startpos() != startpos || local->endpos() != endpos)
                m_state.dirtyNoteLst.append(local->noteid());
            notes.deleteObject(remote);
            result = local;
        } else {
            // Never synced here and made by another user: the cloud's note replaces ours.
            notes.deleteObject(local);
            result = remote;
        }
    } else if (!entry) {
        result = remote;
    } else {
        notes.deleteObject(remote); // deleted here since it was last synced
    }

    if (result) {
        if (const std::shared_ptr<CvTopic> notebook = tool->getTopicFromId(result->topicid())) {
            const QDateTime visited = notebook->dateValue(attr::kLastvisit);
            const QDateTime date = result->note_date();
            // The last visit only moves forward. With a visit on 3 May, a note dated 5 May raises
            // it to 5 May, and one dated 1 May leaves it alone.
            if (date.isValid() && (!visited.isValid() || visited < date))
                notebook->setValue(attr::kLastvisit, date);
        }
    }
    // Written for a note deleted here as well. The entry has to remain, because an entry without a
    // local note is what marks the deletion; without it the next version would bring the note
    // back.
    cache.setRecord(record, remoteEntry, record.recordName, db);
    return result;
}

store::RecordPtr CloudMerger::mergeTopic(const CloudRecord &record, CloudDatabase db)
{
    if (filtered(record.recordName))
        return {};
    store::Context &notes = *m_parts.notes();
    CloudRecordCache &cache = *m_parts.cache();
    const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(notes);
    const QString zoneKey = zoneKeyOf(record, db);
    std::shared_ptr<CvTopic> local = tool->getTopicFromId(record.recordName);
    // Tested before the cache lookup and the insert, so a refused notebook leaves no temporary
    // object behind.
    if (local && local->string(attr::kForumid) != zoneKey) {
        qCInfo(lcMerge) << "a notebook of another database left alone:" << record.recordName;
        return {};
    }
    const std::optional<CacheEntry> entry = cache.recordForKey(record.recordName, db);
    const bool bookmark = record.recordName == LocalDifferences::kBookmarkTopicId;

    std::shared_ptr<CvTopic> remote = insert<CvTopic>(notes, QStringLiteral("Topic"));
    if (!remote)
        return {};
    remote->setTopicid(record.recordName);
    remote->setString(attr::kAuthor, CloudRecordFormat::authorOf(record, currentUser()));
    const QStringList skipped = CloudRecordFormat::apply(record, *remote);
    if (!skipped.isEmpty())
        qCWarning(lcMerge) << "notebook" << record.recordName
                           << "values of the wrong form skipped:" << skipped;
    // The stored key is what the database test above compares on the next fetch. Without it, a
    // later version of a shared notebook would be refused as belonging elsewhere.
    if (db == CloudDatabase::Shared)
        remote->setString(attr::kForumid, zoneKey);
    m_state.downloadedTopics.insert(record.recordName);
    // The bookmark notebook gets a current history date on each merge, the same mark that hides a
    // default notebook further down.
    if (bookmark)
        remote->setValue(attr::kHistorydate, now());
    const CacheEntry remoteEntry = CloudRecordFormat::topicEntry(*remote);

    std::shared_ptr<CvTopic> result;
    if (local) {
        // Read before the merge, which can replace the options as a whole. The optional keeps
        // "never chosen" apart from a stored false, and keepPublicCloud() treats the two
        // differently.
        const std::optional<QVariantMap> options = local->options();
        const std::optional<QVariant> publicCloud = options && options->contains(kPublicCloud)
            ? std::optional(options->value(kPublicCloud))
            : std::nullopt;
        const AttributeMerge merged = mergeAttributes(*local, *remote, local->dictionaryOfDataCRC(),
            local->hashOfDataCRC(), entry, QString(attr::kDate), false);
        if (merged.conflict)
            m_state.fetchDirtyTopics.insert(record.recordName);
        // The history date follows the cloud only if some value was taken, and a missing date is
        // copied too. The bookmark notebook sets its own date afterwards, so that step must stay
        // below this one.
        if (merged.tookAny)
            local->setValue(attr::kHistorydate, remote->value(attr::kHistorydate));
        keepPublicCloud(*local, publicCloud);
        if (bookmark)
            local->setValue(attr::kHistorydate, now());
        notes.deleteObject(remote);
        result = local;
    } else if (!entry) {
        keepPublicCloud(*remote, std::nullopt);
        // A notebook from the cloud hides the empty, plain default notebook of its book.
        const QString book = remote->localbookmd5();
        if (!book.isEmpty()) {
            for (const std::shared_ptr<CvTopic> &other : tool->getTopicsOfBook(book)) {
                // The new notebook is already in the context and can turn up among the notebooks
                // of its own book, so it must not hide itself.
                if (!other || other == remote || other->topicid() == record.recordName)
                    continue;
                // All four tests must hold: not hidden yet, no Evernote id, no further books and
                // no notes. A notebook with content of any of these kinds stays visible.
                if (other->isNil(attr::kHistorydate) && other->string(attr::kEvernoteid).isEmpty()
                    && other->booklist().isEmpty() && !tool->hasNotes(other->topicid()))
                    other->setValue(attr::kHistorydate, now());
            }
        }
        result = remote;
    } else {
        notes.deleteObject(remote); // deleted here since it was last synced
    }

    if (result) {
        const QDateTime visited = result->dateValue(attr::kLastvisit);
        const QDateTime date = result->dateValue(attr::kDate);
        // Unlike a note, which passes on its own date, a notebook whose date is later than its
        // last visit gets the current time. A valid visit stays if the notebook has no valid date.
        if (!visited.isValid() || (date.isValid() && visited < date))
            result->setValue(attr::kLastvisit, now());
    }
    cache.setRecord(record, remoteEntry, record.recordName, db);
    return result;
}

void CloudMerger::mergeMedia(const CloudRecord &record, CloudDatabase db)
{
    if (filtered(record.fields.value(QStringLiteral("topicid")).toString()))
        return;
    const auto [noteid, md5] = CloudRecordFormat::splitMediaName(record.recordName);
    const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(*m_parts.notes());
    // Media are filed under the hash of their bytes, so one that is already here needs no second
    // write.
    if (!md5.isEmpty() && !tool->getMediaObjectFromHash(md5)) {
        const QVariant data = record.fields.value(QStringLiteral("data"));
        // The type is checked first because toByteArray() would also convert a string, and text
        // must not pass for picture data.
        const QByteArray bytes
            = data.metaType().id() == QMetaType::QByteArray ? data.toByteArray() : QByteArray();
        // Bytes that are not the media they are named after would file a wrong picture under it.
        if (!bytes.isEmpty() && DataMD5Hex(bytes) == md5)
            tool->setMedia(bytes, md5);
        else
            qCWarning(lcMerge) << "media without readable data:" << record.recordName;
    }
    m_parts.cache()->setRecord(record, CloudRecordFormat::mediaEntry(noteid, md5), record.recordName, db);
}

void CloudMerger::mergeBookLink(const CloudRecord &record, CloudDatabase db)
{
    const QString owner = CloudRecordFormat::authorOf(record, currentUser());
    const QString topicid = record.fields.value(QStringLiteral("topicid")).toString();
    const QString md5 = record.fields.value(QStringLiteral("md5")).toString();
    const QVariant dateValue = record.fields.value(QStringLiteral("date"));
    // A date in another form, such as a string, is ignored instead of converted, and the link then
    // counts as having no end.
    const QDateTime date
        = dateValue.metaType().id() == QMetaType::QDateTime ? dateValue.toDateTime() : QDateTime();
    const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(*m_parts.notes());
    // The date is the end of the offer: one from yesterday stops the download, while a missing one
    // never expires.
    const bool expired = date.isValid() && date < now();
    const QString me = m_parts.defaults ? m_parts.defaults->stringForKey(keys::kCurrentUser) : QString();
    // A book is fetched only if it has a hash, is not here yet, is offered by someone else and has
    // not expired. The cache entry below is written in either case.
    if (m_parts.downloadBook && !md5.isEmpty() && !tool->getBookFromMd5(md5) && owner != me && !expired)
        m_parts.downloadBook(record.fields.value(QStringLiteral("filename")).toString(),
            record.fields.value(QStringLiteral("url")).toString());
    m_parts.cache()->setRecord(
        record, CloudRecordFormat::bookLinkEntry(topicid, date), record.recordName, db);
}

store::RecordPtr CloudMerger::mergeBookConfig(const CloudRecord &record)
{
    const std::optional<std::pair<QString, QString>> identity
        = CloudRecordFormat::bookConfigIdentity(record.recordName);
    if (!identity)
        return {}; // an old writer's 32-character name
    store::Context &notes = *m_parts.notes();
    CloudRecordCache &cache = *m_parts.cache();
    const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(notes);
    std::shared_ptr<CvBookConfig> local = tool->getBookConfigFromMd5(record.recordName);
    const std::optional<CacheEntry> entry = cache.recordForKey(record.recordName, CloudDatabase::Private);

    std::shared_ptr<CvBookConfig> remote = insert<CvBookConfig>(notes, QStringLiteral("BookConfig"));
    if (!remote)
        return {};
    remote->setMd5long(identity->first);
    remote->setMd5(identity->second);
    CloudRecordFormat::apply(record, *remote);
    // Set after apply(), so the page in the record has no effect and a config new to this device
    // opens at page 1.
    remote->setValue(attr::kCurrpage, 1);
    const CacheEntry remoteEntry = CloudRecordFormat::bookConfigEntry(*remote);
    if (local) {
        // Both are taken before the identity changes below, so they describe the row as it was
        // last stored.
        const QVariantMap mapL = local->dictionaryOfDataCRC();
        const QString hashL = local->hashOfDataCRC();
        bool adopt = false;
        if (local->md5real().size() == 32) {
            // An old row under the short identity takes the long one and the cloud's values.
            local->setMd5long(identity->first);
            // Makes the merge treat the row as unchanged, so mapped values are taken without
            // looking at a base or at conflicts.
            adopt = true;
        }
        mergeAttributes(*local, *remote, mapL, hashL, entry, QString(), false, adopt);
    }
    cache.setRecord(record, remoteEntry, record.recordName, CloudDatabase::Private);
    return settle(notes, local, remote, entry.has_value());
}

store::RecordPtr CloudMerger::mergeBookTag(const CloudRecord &record)
{
    store::Context &notes = *m_parts.notes();
    CloudRecordCache &cache = *m_parts.cache();
    const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(notes);
    std::shared_ptr<CvBookTag> local = tool->getBookTag(record.recordName);
    const std::optional<CacheEntry> entry = cache.recordForKey(record.recordName, CloudDatabase::Private);

    std::shared_ptr<CvBookTag> remote = insert<CvBookTag>(notes, QStringLiteral("BookTag"));
    if (!remote)
        return {};
    remote->setTagid(record.recordName);
    CloudRecordFormat::apply(record, *remote);
    const CacheEntry remoteEntry = CloudRecordFormat::bookTagEntry(*remote);
    if (local) {
        // The result is not used: a kept local tag marks no notebook as dirty, and the flag below
        // is set for each merged tag.
        mergeAttributes(
            *local, *remote, local->dictionaryOfDataCRC(), local->hashOfDataCRC(), entry, QString(), true);
    }
    cache.setRecord(record, remoteEntry, record.recordName, CloudDatabase::Private);
    m_state.hasBookTagsDirty = true;
    return settle(notes, local, remote, entry.has_value());
}

store::RecordPtr CloudMerger::mergeReview(const CloudRecord &record)
{
    store::Context &notes = *m_parts.notes();
    CloudRecordCache &cache = *m_parts.cache();
    const QDateTime time = CloudRecordFormat::reviewTimeFromKey(record.recordName);
    // The record name is the only key to the local review, so a name without a readable time is
    // dropped before anything is inserted or cached.
    if (!time.isValid())
        return {};
    const std::shared_ptr<CvModelTool> tool = CvModelTool::boundTo(notes);
    std::shared_ptr<CvActivity> local = tool->getSpacedRepetitionByDate(time);
    const std::optional<CacheEntry> entry = cache.recordForKey(record.recordName, CloudDatabase::Private);

    std::shared_ptr<CvActivity> remote = insert<CvActivity>(notes, QStringLiteral("Activity"));
    if (!remote)
        return {};
    CloudRecordFormat::apply(record, *remote);
    // Set after apply(), so the row is a repetition whatever the record says.
    remote->setValue(attr::kAction, CvActivity::kSpacedRepetition);
    if (local) {
        // No CRC or base is needed here, since these four values are overwritten without
        // comparison. Other local attributes stay as they are.
        for (const QString key : { QStringLiteral("info"), QStringLiteral("noteid"),
                 QStringLiteral("topicid"), QStringLiteral("visited") })
            local->setValue(key, remote->value(key)); // the cloud always wins
    }
    cache.setRecord(
        record, CloudRecordFormat::reviewEntry(*remote), record.recordName, CloudDatabase::Private);
    m_state.hasRepetitionDirty = true;
    return settle(notes, local, remote, entry.has_value());
}

bool CloudMerger::saveAndRefresh()
{
    store::Context *notes = m_parts.notes ? m_parts.notes() : nullptr;
    CloudRecordCache *cache = m_parts.cache ? m_parts.cache() : nullptr;
    bool saved = true;
    if (notes && notes->hasChanges()) {
        store::StoreError error;
        if (!notes->save(&error)) {
            qCWarning(lcMerge) << "fetched changes not saved:" << error.message;
            notes->rollback();
            // The cache must fall back together with the notes. Entries that survived would carry
            // the new change tags, and the next fetch would skip records whose changes were just
            // thrown away.
            if (cache && cache->hasChanges())
                cache->context().rollback();
            saved = false;
            if (m_parts.tell)
                m_parts.tell(QStringLiteral("CloudMergeNotSaved"));
        }
        // One notebook is refreshed by its id. Several, or none when only tags or configs changed,
        // give an empty id.
        if (m_parts.refresh)
            m_parts.refresh(
                m_state.downloadedTopics.size() == 1 ? *m_state.downloadedTopics.cbegin() : QString());
    }
    // Also reached when the notes had no changes, as after a batch of shares that only wrote cache
    // entries.
    if (saved && cache && cache->hasChanges()) {
        store::StoreError error;
        if (!cache->save(&error)) {
            // The store holds the merge; a cache that missed it merges the same records again.
            qCWarning(lcMerge) << "record cache not saved:" << error.message;
            cache->context().rollback();
            saved = false;
        }
    }
    // Cleared after a failure too, so the next batch starts its own list. The other state members
    // are left for their readers.
    m_state.downloadedTopics.clear();
    return saved;
}

QString CloudMerger::currentUser() const
{
    return m_parts.currentUser ? m_parts.currentUser() : QString();
}

} // namespace cloud
