/*
 * Runs one sync pass for one notebook on the operation's own thread. The path is: settle which
 * service notebook and account the pass talks to, pull deletions and then changes, push local
 * deletions and then edits, and finish with links, last-synced copies and the final report. The
 * steps share their state through one NotePass, which carries the target, the notebook guid, the
 * counters and the work put off for later steps. Pulling has to come before pushing, so that an
 * edited note is merged with the service's version before it is sent. How a pass ends is decided
 * by exception type, in the handlers at the bottom of syncNotebookMain.
 */
#include "sync/evernote/NoteSyncOperation.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"
#include "sync/evernote/ActivityStream.h"
#include "sync/evernote/NoteLinks.h"
#include "sync/evernote/NotePass.h"
#include "sync/evernote/NoteTransfer.h"
#include "sync/evernote/ServiceNotebook.h"

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransportException.h>

#include <algorithm>

namespace {

// A pass that cannot go on; the text is logged.
struct PassFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A refused save is only logged, so callers cannot tell and the pass goes on.
void saveContext()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    if (context && context->hasChanges() && !EditCommit::save(*tool, EditCommit::Notice::ByCaller).isStored())
        qCWarning(lcNoteService, "save err: the pass's changes were not stored");
}

// Notes with a groupnoteid are left out, so the upload loop does not send them on their own. The
// same query decides whether an unbound notebook is empty: one holding nothing but grouped notes
// counts as empty.
QList<std::shared_ptr<CvBookNote>> getNotesByTopicId(const QString &topicid)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    return StoreQuery(tool->managedObjectContext(), entity::kBookNote,
        QStringLiteral("topicid = %@ and groupnoteid = nil"), { topicid })
        .sortBy(attr::kUsn, false)
        .as<CvBookNote>();
}

// Pairs without a guid are dropped, since the service has nothing to look up for them, and
// repeated guids collapse into one.
QSet<QString> guidsOf(const QList<QVariantMap> &pairs)
{
    QSet<QString> guids;
    for (const QVariantMap &pair : pairs) {
        const QString guid = pair.value(attr::kEvernoteid).toString();
        if (!guid.isEmpty())
            guids.insert(guid);
    }
    return guids;
}

} // namespace

// The engine is kept by reference and not owned: it has to outlive the operation and also the
// blocks that report leaves queued on the main thread.
NoteSyncOperation::NoteSyncOperation(
    QString topicid, EverNoteEngineReports &engine, NoteServiceAccount account)
    : m_topicid(std::move(topicid))
    , m_engine(engine)
    , m_account(std::move(account))
{
    setThreadPriority(QThread::LowestPriority);
}

// With `wait` the pass stops until the engine has handled the map; without it the call returns at
// once. The map is captured by value because the queued block can run after the caller has thrown
// and unwound.
void NoteSyncOperation::report(const QVariantMap &info, bool wait)
{
    EverNoteEngineReports *engine = &m_engine;
    if (wait)
        fnd::MainThread::sync([engine, info] { engine->syncUsn(info); });
    else
        fnd::MainThread::async([engine, info] { engine->syncUsn(info); });
}

void NoteSyncOperation::main()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    if (!context)
        return;
    // Registered before the pass makes its first save, so that each batch it stores is handed on
    // to the main side. The token is needed to take the observer off again at the end.
    const int token = context->addDidSaveObserver([](const store::SaveEvent &event) {
        if (AppStoreServices *services = AppStoreServices::current())
            services->mergeChangesToMain(event);
    });
    context->reset();
    Evernote service(m_account);
    NotePass pass(service, m_engine, m_topicid);
    pass.links = { m_account.userId, m_account.shard };
    syncNotebookMain(pass);
    // Failures inside the try block of syncNotebookMain end in its handlers and return normally,
    // which is what brings control here after a failed pass too.
    context->removeDidSaveObserver(token);
}

void NoteSyncOperation::syncNotebookMain(NotePass &pass)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    try {
        const auto topic = tool->getTopicFromId(m_topicid);
        if (!topic)
            throw PassFailure("notebook not found");
        qCInfo(lcNoteService, "begin sync:%s", qPrintable(m_topicid));
        NoteLinks::loadStored(pass);
        {
            EverNoteEngineReports *engine = &m_engine;
            const QString topicid = m_topicid;
            // Waits, so the engine has seen the start before any later report of this pass can
            // reach it.
            fnd::MainThread::sync([engine, topicid] { engine->beginSyncTopic(topicid); });
        }
        pass.mainBook = topic->localbookmd5();
        pass.linked = topic->boolValue(attr::kIslink);
        const QString evernoteid = topic->string(attr::kEvernoteid);
        // Stays empty for a linked notebook, for one not yet bound, and for one the service no
        // longer knows; syncTopic receives it in that state.
        std::optional<edam::Notebook> remote;
        std::optional<edam::LinkedNotebook> linkedRecord;
        if (!evernoteid.isEmpty()) {
            if (pass.linked) {
                linkedRecord = pass.service.getLinkedNotebook(evernoteid.toStdString());
                const std::optional<LinkedNoteStore> store
                    = linkedRecord ? pass.service.setLinkedNotestore(evernoteid.toStdString()) : std::nullopt;
                // Covers both a missing linked record and a store that could not be reached. The
                // report goes out before the throw because the PassFailure handler only logs.
                if (!store) {
                    report({ { QStringLiteral("usn"), 0 }, { QStringLiteral("topicid"), m_topicid } }, false);
                    throw PassFailure("Can not connect linknotebook");
                }
                pass.target = store->target;
                pass.notebookGuid = store->notebookGuid;
                topic->setString(attr::kAuthor, QString::fromStdString(linkedRecord->username));
                topic->setValue(attr::kIschina, pass.service.isChina());
            } else {
                pass.target = pass.service.ownTarget();
                try {
                    remote = pass.service.getNotebook(evernoteid.toStdString());
                } catch (const edam::EDAMNotFoundException &) {
                    // Not an error yet: whether the notebook belongs to another account or may be
                    // bound afresh is decided below from the stored author and service region.
                    remote.reset();
                }
                const QString author = topic->string(attr::kAuthor);
                if (remote) {
                    pass.notebookGuid = remote->guid;
                    // Written only while no author is recorded, so an owner noted earlier is not
                    // overwritten.
                    if (author.isEmpty()) {
                        topic->setString(attr::kAuthor, pass.userName());
                        topic->setValue(attr::kIschina, pass.service.isChina());
                    }
                } else if ((!author.isEmpty() && author != pass.userName())
                    || topic->boolValue(attr::kIschina) != pass.service.isChina()) {
                    // Reached when the guid is unknown to this account and the stored owner
                    // differs, for instance author "ann" while the pass runs as "bob", or when the
                    // stored region flag is not the current one. The binding is left in place for
                    // the account it belongs to.
                    report({ { QStringLiteral("usn"), 0 }, { QStringLiteral("topicid"), m_topicid } }, false);
                    throw PassFailure("Can not sync notebook of other users");
                } else {
                    // With the guid gone the notebook counts as unbound from here on: wasBound
                    // becomes false and both scans run with mark 0.
                    for (const SchemaName field : { attr::kEvernoteid, attr::kAuthor, attr::kIschina })
                        topic->clear(field);
                }
            }
        } else {
            pass.target = pass.service.ownTarget();
        }

        // Taken before the scans, so that what they bring in is not mistaken for a local addition
        // or deletion. The two guid sets also steer the scans: newGuids holds back deletions and
        // delGuids holds back downloads.
        const CvModelTool::SyncDifference difference = tool->getLocalDiffernceForSync(m_topicid, true);
        const QSet<QString> delGuids = guidsOf(difference.delSet);
        const QSet<QString> newGuids = guidsOf(difference.newSet);
        QList<std::shared_ptr<CvBookNote>> local = getNotesByTopicId(m_topicid);
        if (topic->string(attr::kEvernoteid).isEmpty() && local.isEmpty()) {
            report({ { QStringLiteral("usn"), 0 }, { QStringLiteral("topicid"), m_topicid } }, false);
            throw PassFailure("No notes found in book");
        }
        // Has to be read before syncTopic, after which the notebook may carry a guid it did not
        // have when the pass began.
        const bool wasBound = !topic->string(attr::kEvernoteid).isEmpty();
        ServiceNotebook::syncTopic(pass, *topic, remote, linkedRecord);
        if (pass.notebookGuid.empty())
            pass.notebookGuid = topic->string(attr::kEvernoteid).toStdString();
        if (pass.notebookGuid.empty())
            throw PassFailure("the notebook is not on the service");
        saveContext();

        // The stop mark: the service's count now, kept when this pass completes.
        const int startCount = pass.linked && linkedRecord
            ? pass.service.getLinkedSyncState(*linkedRecord).updateCount
            : pass.service.getSyncState().updateCount;
        // Mark 0 suits a notebook bound just now: a note with any positive update number lies
        // above it, so the scans go through the whole list.
        int mark = 0;
        if (wasBound) {
            EverNoteEngineReports *engine = &m_engine;
            const QString topicid = m_topicid;
            const QString guid = QString::fromStdString(pass.notebookGuid);
            // The block writes to `mark` by reference, which works only because sync returns after
            // the block has run. An async call would write to a local that may be gone.
            fnd::MainThread::sync(
                [engine, topicid, guid, &mark] { mark = engine->noteSyncMark(topicid, guid); });
        }

        // Both scans run before anything is sent: download merges a note edited on both sides, and
        // the upload loop then sends the merged result.
        scanDeletions(pass, mark, newGuids);
        scanChanges(pass, mark, delGuids);
        saveContext();

        NoteTransfer transfer(pass);
        try {
            for (const QString &guid : delGuids) {
                try {
                    pass.service.deleteNote(pass.target, guid.toStdString());
                } catch (const edam::EDAMUserException &e) {
                    // Only the refusal of a linked notebook leaves the loop, for the outer handler
                    // to deal with. Any other user error, or a note the service does not have,
                    // skips this one guid and leaves its local copy records alone.
                    if (e.errorCode == edam::EDAMErrorCode::PERMISSION_DENIED && pass.linked)
                        throw;
                    continue;
                } catch (const edam::EDAMNotFoundException &) {
                    continue;
                }
                // The guid may still belong to a local note that has since been grouped under
                // another one. That note goes through syncNote; in the other cases the last-synced
                // copies with this guid are deleted.
                const auto note = pass.getNoteByEvernoteId(guid);
                if (note && !note->groupnoteid().isEmpty()) {
                    pass.syncNote(*note);
                } else {
                    const auto copies = StoreQuery(tool->managedObjectContext(), entity::kBookNoteSync,
                        QStringLiteral("evernoteid = %@"), { guid })
                                            .objects();
                    for (const auto &copy : copies)
                        tool->managedObjectContext()->deleteObject(copy);
                }
                ++pass.upload;
            }
            // Queried again instead of reusing `local`, because the scans may have added and
            // deleted notes since. Notes with nothing to send return false and are not counted.
            for (const auto &note : getNotesByTopicId(m_topicid)) {
                if (transfer.upload(*note))
                    ++pass.upload;
            }
        } catch (const edam::EDAMUserException &e) {
            if (!(pass.linked && e.errorCode == edam::EDAMErrorCode::PERMISSION_DENIED))
                throw;
            // The user may only read this notebook: the service's versions come back.
            qCInfo(lcNoteService, "notebook %s is read-only here: local changes give way",
                qPrintable(m_topicid));
            // The list is emptied before the loop because download appends to dirtyLst when it
            // meets local changes, which would alter a list being walked.
            for (const NotePass::Dirty &dirty : std::exchange(pass.dirtyLst, {})) {
                if (const auto note = tool->getNoteFromId(dirty.noteid)) {
                    // Setting both stored hashes to the current ones makes the note look
                    // unchanged, so the download below takes its plain path and applies the
                    // service version without a merge base.
                    note->setSynchash(note->contentHash());
                    note->setSyncapphash(note->appHash());
                }
                if (transfer.download(dirty.enote))
                    ++pass.download;
            }
        }

        clearSync(pass, false);
        saveContext();
        qCInfo(lcNoteService, "sync finished:%s upload: %d download: %d recognize: %d", qPrintable(m_topicid),
            pass.upload, pass.download, pass.recognize);
        // Posted after the save above, and only when something was pulled; a pass that merely sent
        // notes needs no refresh.
        if (pass.download != 0) {
            const QString topicid = m_topicid;
            fnd::MainThread::async([topicid] {
                fnd::NotificationCenter::defaultCenter().post(
                    notif::kRefreshAfterDBChange, nullptr, { { QStringLiteral("topicid"), topicid } });
            });
        }
        tool->clearHashtagsOfTopic(m_topicid);
        saveContext();
        // The count read at the start: changes others made during this pass stay newer than it.
        QVariantMap info { { QStringLiteral("usn"), startCount }, { QStringLiteral("topicid"), m_topicid },
            { QStringLiteral("upload"), pass.upload }, { QStringLiteral("download"), pass.download },
            { QStringLiteral("recognize"), pass.recognize }, { QStringLiteral("mark"), startCount },
            { QStringLiteral("notebookGuid"), QString::fromStdString(pass.notebookGuid) } };
        if (pass.linked)
            info.insert(QStringLiteral("islink"), true);
        // This is the only report that carries `mark` and `notebookGuid`, so a pass that ended
        // early hands the engine no new mark and the next one scans from the old one.
        report(info, true);
    } catch (const PassFailure &e) {
        // These handlers run from specific to general. The service exceptions also derive from
        // std::exception, so that handler has to stay last.
        qCInfo(lcNoteService, "pass of %s ended: %s", qPrintable(m_topicid), e.what());
    } catch (const edam::EDAMUserException &e) {
        qCWarning(
            lcNoteService, "Sync topic error: error code %d (%s)", int(e.errorCode), qPrintable(m_topicid));
    } catch (const edam::EDAMSystemException &e) {
        qCWarning(lcNoteService, "pass of %s: system error %d", qPrintable(m_topicid), int(e.errorCode));
        if (e.errorCode != edam::EDAMErrorCode::RATE_LIMIT_REACHED)
            saveContext();
        if (e.errorCode == edam::EDAMErrorCode::RATE_LIMIT_REACHED) {
            // Further service calls would be refused too, so only the local half of the finishing
            // step runs. It changes records, hence the save after it and not before.
            clearSync(pass, true);
            saveContext();
            if (pass.download != 0) {
                const QString topicid = m_topicid;
                fnd::MainThread::async([topicid] {
                    fnd::NotificationCenter::defaultCenter().post(
                        notif::kRefreshAfterDBChange, nullptr, { { QStringLiteral("topicid"), topicid } });
                });
            }
            // The wait is an optional field of the exception; the engine is told 0 seconds when
            // the service sent none.
            const double seconds = e.__isset.rateLimitDuration ? double(e.rateLimitDuration) : 0.0;
            EverNoteEngineReports *engine = &m_engine;
            fnd::MainThread::sync([engine, seconds] { engine->rateLimitReached(seconds); });
        }
    } catch (const edam::EDAMNotFoundException &e) {
        qCWarning(lcNoteService, "pass of %s: not found (%s)", qPrintable(m_topicid), e.identifier.c_str());
        saveContext();
    } catch (const std::exception &e) {
        qCWarning(lcNoteService, "pass of %s failed: %s", qPrintable(m_topicid), e.what());
        saveContext();
    }
}

void NoteSyncOperation::walkPages(
    NotePass &pass, bool trash, const std::function<bool(const edam::NoteMetadata &)> &visit)
{
    edam::NoteFilter filter;
    filter.__set_notebookGuid(pass.notebookGuid);
    filter.__set_order(4); // by update sequence number
    filter.__set_ascending(false);
    if (trash)
        filter.__set_inactive(true);
    for (int start = 0;;) {
        if (isCancelled())
            return;
        edam::NotesMetadataList page = pass.service.findNotesMetadata(pass.target, filter, start, kPageSize);
        // The visitors stop at the first note that is not newer than the mark, so one out-of-order
        // entry would hide newer ones behind it. This orders a single page; the order between
        // pages comes from the filter.
        std::stable_sort(page.notes.begin(), page.notes.end(),
            [](const auto &a, const auto &b) { return a.updateSequenceNum > b.updateSequenceNum; });
        for (const edam::NoteMetadata &listed : page.notes) {
            if (!visit(listed))
                return;
        }
        // Advances by what was received, not by kPageSize, so a short page skips nothing. With
        // 2500 notes the starts are 0, 1000 and 2000, and 2000 + 500 ends the walk. The test for
        // an empty page prevents an endless loop when the total promises more than is delivered.
        if (page.startIndex + int(page.notes.size()) >= page.totalNotes || page.notes.empty())
            return;
        start = page.startIndex + int(page.notes.size());
    }
}

// The visitor's answer steers the walk: true moves to the next note, false ends it. With mark 500
// and trashed notes numbered 520, 505 and 500, the first two are handled and the third stops the
// scan.
void NoteSyncOperation::scanDeletions(NotePass &pass, int mark, const QSet<QString> &newGuids)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    walkPages(pass, true, [&](const edam::NoteMetadata &listed) {
        if (listed.updateSequenceNum <= mark)
            return false;
        const QString guid = QString::fromStdString(listed.guid);
        if (newGuids.contains(guid))
            return true; // bound but never recorded in step: not ours to delete
        const auto note = pass.getNoteByEvernoteId(guid);
        if (!note)
            return true;
        // The links go first, while the record still provides its noteid. A grouped note loses its
        // links but keeps its record, and is counted as well, so the pass still posts its refresh.
        tool->removeAllMindLinkers(note->noteid());
        if (note->groupnoteid().isEmpty())
            tool->managedObjectContext()->deleteObject(note);
        ++pass.download;
        return true;
    });
}

void NoteSyncOperation::scanChanges(NotePass &pass, int mark, const QSet<QString> &delGuids)
{
    NoteTransfer transfer(pass);
    walkPages(pass, false, [&](const edam::NoteMetadata &listed) {
        const QString guid = QString::fromStdString(listed.guid);
        if (listed.updateSequenceNum > mark) {
            // A version this computer sent or fetched already is not fetched again.
            const auto known = pass.getNoteByEvernoteId(guid);
            // Answers true, not false: notes further down may still lie above the mark.
            if (known && known->value(attr::kUsn).toInt() >= listed.updateSequenceNum)
                return true;
        }
        // The full note is fetched even when the listed number is not above the mark, because a
        // resource can carry a higher one. With mark 500, a note listed at 498 with a resource at
        // 510 gives 510 and is processed; if nothing in it exceeds 500, the scan ends.
        const edam::Note full = pass.getEvernoteFromGuid(listed.guid);
        int effective = full.updateSequenceNum;
        for (const edam::Resource &resource : full.resources)
            effective = qMax(effective, int(resource.updateSequenceNum));
        if (effective <= mark)
            return false;
        // Deleted here: fetching it would bring the note back just before the deletion is sent.
        if (delGuids.contains(guid))
            return true;
        if (transfer.download(full))
            ++pass.download;
        // Runs after download because it looks up the local note by guid, and for a new note
        // download has only just created that record.
        if (transfer.recognize(full))
            ++pass.recognize;
        return true;
    });
}

// Links come before copies: clearSyncedNotes copies kMindlinks among its fields, so a copy taken
// first would miss links set afterwards. A new NoteTransfer is enough here, as the lists it works
// on live in the pass.
void NoteSyncOperation::clearSync(NotePass &pass, bool onlyLocal)
{
    NoteLinks::applyReceived(pass);
    NoteTransfer transfer(pass);
    if (onlyLocal) {
        transfer.clearSyncedNotes();
        return;
    }
    NoteLinks::applyDeferred(pass);
    transfer.clearSyncedNotes();
    for (const edam::Note &activity : std::exchange(pass.actStmLst, {}))
        ActivityStream::update(pass, activity);
}
