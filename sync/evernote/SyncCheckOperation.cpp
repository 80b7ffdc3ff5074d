/*
 * Asks the service what changed since the last known usn and hands the engine one result map with
 * the new usn, the account's own notebooks to sync and the linked ones. main() runs check(),
 * answers exceptions with the old usn and reports on the main thread in every case. check() works
 * from a single sync chunk and ends in checkLinked(), which compares each linked notebook's own
 * count with the last one and has the engine delete local linked notebooks whose record is gone.
 * Calls to the main thread are synchronous, so they may refer to locals of this thread.
 */
#include "sync/evernote/SyncCheckOperation.h"

#include "base/Localized.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/MainThread.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "sync/evernote/Evernote.h"

#include <thrift/transport/TTransportException.h>

#include <algorithm>
#include <map>
#include <set>

// A missing lastsyncusn reads as 0, which check() treats as a first run.
SyncCheckOperation::SyncCheckOperation(
    const QVariantMap &info, EverNoteEngineReports &engine, NoteServiceAccount account)
    : m_info(info)
    , m_lastSyncUsn(info.value(QStringLiteral("lastsyncusn")).toInt())
    , m_engine(engine)
    , m_account(std::move(account))
    , m_stack(localized("AppName"))
{
    setThreadPriority(QThread::LowestPriority);
}

void SyncCheckOperation::main()
{
    QVariantMap result;
    Evernote service(m_account);
    // The EDAM exceptions also derive from std::exception, so their handlers have to come first.
    // Entries that check() put into the result before failing stay there; only the usn falls back
    // to the old value, so the result does not claim progress that was not made.
    try {
        check(service, result);
    } catch (const edam::EDAMSystemException &e) {
        qCWarning(lcNoteService, "check: system error %d", int(e.errorCode));
        if (e.errorCode == edam::EDAMErrorCode::RATE_LIMIT_REACHED) {
            const double seconds = e.__isset.rateLimitDuration ? double(e.rateLimitDuration) : 0.0;
            fnd::MainThread::sync([this, seconds] { m_engine.rateLimitReached(seconds); });
        }
        result.insert(QStringLiteral("usn"), m_lastSyncUsn);
    } catch (const edam::EDAMUserException &e) {
        qCWarning(lcNoteService, "check: user error %d", int(e.errorCode));
        result.insert(QStringLiteral("usn"), m_lastSyncUsn);
    } catch (const edam::EDAMNotFoundException &e) {
        qCWarning(lcNoteService, "check: not found");
        result.insert(QStringLiteral("usn"), m_lastSyncUsn);
    } catch (const std::exception &e) {
        qCWarning(lcNoteService, "check: %s", e.what());
        result.insert(QStringLiteral("usn"), m_lastSyncUsn);
    }
    fnd::MainThread::sync([this, &result] { m_engine.checkSyncResult(result); });
}

void SyncCheckOperation::check(Evernote &service, QVariantMap &result)
{
    if (m_info.value(QStringLiteral("requestUserInfo")).toBool()) {
        const edam::User user = service.getUser();
        result.insert(QStringLiteral("userinfo"),
            QVariantMap { { QStringLiteral("username"), QString::fromStdString(user.username) },
                { QStringLiteral("email"), QString::fromStdString(user.email) } });
    }
    edam::SyncChunkFilter filter;
    filter.__set_includeNotes(true);
    filter.__set_includeNoteResources(false);
    filter.__set_includeNoteAttributes(false);
    filter.__set_includeNotebooks(true);
    filter.__set_includeTags(false);
    filter.__set_includeSearches(false);
    filter.__set_includeResources(true);
    filter.__set_includeLinkedNotebooks(false);
    filter.__set_includeExpunged(false);
    filter.__set_includeNoteApplicationDataFullMap(false);
    const edam::SyncChunk chunk = service.getFilteredSyncChunk(m_lastSyncUsn, kMaxEntries, filter);
    qCInfo(lcNoteService, "notes:%d notebooks:%d resources:%d usn:%d highusn:%d", int(chunk.notes.size()),
        int(chunk.notebooks.size()), int(chunk.resources.size()), chunk.updateCount, chunk.chunkHighUSN);
    // This is the count of the whole account, not the end of this chunk. It can be reported even
    // when the chunk was cut short, because every own notebook is then listed below.
    result.insert(QStringLiteral("usn"), chunk.updateCount);

    if (chunk.updateCount > m_lastSyncUsn) {
        const std::string stack = m_stack.toStdString();
        std::set<std::string> own;
        for (const edam::Notebook &notebook : service.listNotebooks()) {
            // syncTopic() gives the notebooks it creates this same localized name as their stack,
            // which is how the application's notebooks are told from the rest of the account.
            if (notebook.stack == stack)
                own.insert(notebook.guid);
        }
        std::vector<std::string> changed;
        const auto add = [&changed](const std::string &guid) {
            if (std::find(changed.begin(), changed.end(), guid) == changed.end())
                changed.push_back(guid);
        };
        // A chunk holding kMaxEntries entries may have been cut short, so its contents cannot name
        // every changed notebook and all own ones are taken. The same goes for a run without an
        // earlier usn.
        const size_t entries = chunk.notes.size() + chunk.notebooks.size() + chunk.resources.size();
        if (entries > size_t(kMaxEntries - 1) || m_lastSyncUsn <= 0) {
            for (const std::string &guid : own)
                add(guid);
        } else {
            for (const edam::Note &note : chunk.notes) {
                if (own.count(note.notebookGuid))
                    add(note.notebookGuid);
            }
            for (const edam::Notebook &notebook : chunk.notebooks)
                add(notebook.guid);
            NoteStoreTarget target;
            for (const edam::Resource &resource : chunk.resources) {
                if (!target.client)
                    target = service.ownTarget();
                // A resource names its note but not its notebook, so one more call per resource is
                // needed; the target is opened at the first one and reused.
                const edam::Note note = service.getNote(target, resource.noteGuid, false, false);
                if (own.count(note.notebookGuid))
                    add(note.notebookGuid);
            }
        }
        QStringList guids;
        for (const std::string &guid : changed)
            guids << QString::fromStdString(guid);
        result.insert(QStringLiteral("notebooks"), guids);
    }
    // Runs even when the account's count has not moved, since edits in a notebook shared by
    // another account are counted there.
    checkLinked(service, result);
}

void SyncCheckOperation::checkLinked(Evernote &service, QVariantMap &result)
{
    // An exception here leaves before the deletions at the end, which must rest on a complete list
    // of records.
    const std::vector<edam::LinkedNotebook> records = service.listLinkedNotebooks();
    QVariantMap maps;
    QList<QPair<QString, QString>> localLinks; // topicid, evernoteid
    // The engine's maps and the store records are read on the main thread and leave it as plain
    // values. Without a context localLinks stays empty, and so no notebook is deleted.
    fnd::MainThread::sync([this, &maps, &localLinks] {
        maps = m_engine.linkedMaps();
        CvModelTool *tool = CvModelTool::sharedInstance();
        const auto context = tool ? tool->managedObjectContext() : nullptr;
        if (!context)
            return;
        for (const store::RecordPtr &record : context->fetchObjects(store::FetchRequest(
                 QString(entity::kTopic), store::Predicate::fromFormat(QStringLiteral("islink = YES"))))) {
            if (const auto topic = store::recordCast<CvTopic>(record))
                localLinks << qMakePair(topic->string(attr::kTopicid), topic->string(attr::kEvernoteid));
        }
    });
    bool added = false;
    for (const edam::LinkedNotebook &record : records) {
        const QString guid = QString::fromStdString(record.guid);
        if (maps.contains(guid))
            continue;
        // A record that does not open gets no entry in maps, so it is left out of this check and
        // tried again at the next one.
        if (const std::optional<LinkedNoteStore> store = service.setLinkedNotestore(record.guid)) {
            qCInfo(lcNoteService, "nbGuid:%s", store->notebookGuid.c_str());
            maps.insert(guid, QString::fromStdString(store->notebookGuid));
            added = true;
        }
    }
    // The mapped records, by the notebook they open, then by update count; the last of each
    // notebook (the highest count) stays.
    std::vector<const edam::LinkedNotebook *> mapped;
    for (const edam::LinkedNotebook &record : records) {
        if (maps.contains(QString::fromStdString(record.guid)))
            mapped.push_back(&record);
    }
    const auto target = [&maps](const edam::LinkedNotebook *record) {
        return maps.value(QString::fromStdString(record->guid)).toString();
    };
    // If A at count 5 and B at count 9 both open notebook N1 and C opens N2, the order is A, B, C;
    // A is dropped because its neighbour has the same target, and B and C are kept. On equal
    // counts the stable sort lets the record listed later win.
    std::stable_sort(mapped.begin(), mapped.end(), [&target](const auto *a, const auto *b) {
        const QString ta = target(a), tb = target(b);
        if (ta != tb)
            return ta < tb;
        return a->updateSequenceNum < b->updateSequenceNum;
    });
    std::vector<const edam::LinkedNotebook *> kept;
    for (size_t i = 0; i < mapped.size(); ++i) {
        if (i + 1 < mapped.size() && target(mapped[i]) == target(mapped[i + 1]))
            continue;
        kept.push_back(mapped[i]);
    }
    const QVariantMap last = m_info.value(QStringLiteral("lastlinksyninfo")).toMap();
    QStringList changed;
    for (const edam::LinkedNotebook *record : kept) {
        const QString guid = QString::fromStdString(record->guid);
        if (!last.contains(guid))
            qCInfo(lcNoteService, "null usn:%s", qPrintable(guid));
        try {
            const edam::SyncState state = service.getLinkedSyncState(*record);
            // A notebook without an earlier count is compared with 0, so it is reported once its
            // count is anything else. A count that went down is a change too.
            if (state.updateCount != last.value(guid).toInt())
                changed << guid;
        } catch (const edam::EDAMUserException &e) {
            qCWarning(lcNoteService, "linked notebook %s: user error %d", qPrintable(guid), int(e.errorCode));
        } catch (const edam::EDAMNotFoundException &) {
            qCWarning(lcNoteService, "linked notebook %s: not found", qPrintable(guid));
        }
    }
    result.insert(QStringLiteral("linkednotebooks"), changed);
    if (added)
        fnd::MainThread::sync([this, &maps] { m_engine.setLinkedMaps(maps); });
    QSet<QString> keptGuids;
    for (const edam::LinkedNotebook *record : kept)
        keptGuids.insert(QString::fromStdString(record->guid));
    // A local notebook bound to a duplicate that lost above is not among keptGuids, but its record
    // is still listed, so it stays.
    for (const auto &[topicid, evernoteid] : localLinks) {
        if (keptGuids.contains(evernoteid))
            continue;
        // Only a record the account no longer lists takes its notebook along: one still listed
        // that failed to open (a passing refusal) keeps its notebook and notes.
        const bool listed
            = std::any_of(records.begin(), records.end(), [&evernoteid](const edam::LinkedNotebook &record) {
                  return QString::fromStdString(record.guid) == evernoteid;
              });
        if (listed)
            continue;
        qCInfo(lcNoteService, "deleteTopic:%s", qPrintable(topicid));
        fnd::MainThread::sync([this, topicid = topicid] { m_engine.deleteTopic(topicid); });
    }
}
