/*
 * Carries one notebook through a sync pass, keeping the whole pass in a single Run that is dropped
 * when run() returns. run() reads the status before anything else and writes it last; in between,
 * the deletion marks and file hashes change only in run.table, a copy in memory. syncRecord
 * settles the notebook's topic first, since the notes are not looked at until the record is
 * agreed. The record, the notes, the media and the deletions each push run.maxUsn up, and that
 * maximum becomes the usn of the status. PassState outlives the pass and holds the waits and the
 * set of notebooks to look at again.
 */
#include "sync/dropbox/NotebookPass.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "sync/dropbox/NoteFileSync.h"
#include "sync/dropbox/PassState.h"
#include "sync/dropbox/SyncFiles.h"
#include "sync/dropbox/SyncedFolder.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

namespace dropbox {

namespace {

Q_LOGGING_CATEGORY(lcPass, "vellorance.sync.folder.pass")

const QString kNotesTable = QStringLiteral("notesTable");
const QString kFilehash = QStringLiteral("filehash");
const QString kDeleted = QStringLiteral("deleted");
const QString kNoteid = QStringLiteral("noteid");

} // namespace

// The user defaults entry under this key is an archived map from notebook id to the contentHash
// its record had when it was last taken or written. syncRecord compares against it to learn
// whether the record changed here.
const QString NotebookPass::kTopicSyncTableKey = QStringLiteral("corvane_topicsynctable");

// Working state of one call of run(), filled step by step and passed by reference to the helpers.
struct NotebookPass::Run
{
    QString topicId;
    QString folder;
    QStringList noteFiles; // note ids, in listing order
    // Same ids as noteFiles, for quick lookup; an id goes into both or neither.
    QSet<QString> noteFileSet;
    QVariantMap status;
    // Version of the status file that was read, handed back to the write in step 6 so that a newer
    // file is not overwritten.
    FileRev statusRev;
    QVariantMap table;
    // The table as text just after reading; step 6 compares with it to see whether the pass
    // changed any entry.
    QByteArray tableText;
    std::shared_ptr<CvTopic> topic;
    // Highest usn met so far in the record, the notes, the media and delusn.
    qint64 maxUsn = 0;
    // Set when the folder's state cannot be accepted yet; run() then ends the pass before any note
    // is touched.
    bool retry = false;
    bool hasWrite = false;
    qint64 downloads = 0;
    // Media keys already handled in this pass, because several notes may refer to the same key.
    QSet<QString> mediaDone;
    // Made anew for each run, so the notes and copies it preloads do not outlast the pass.
    std::unique_ptr<NoteFileSync> notes;
};

NotebookPass::NotebookPass(
    SyncedFolder &folder, PassState &state, CvModelTool &tool, fnd::UserDefaults &defaults)
    : m_folder(folder)
    , m_state(state)
    , m_tool(tool)
    , m_defaults(defaults)
{
}

// A missing entry reads as an empty map, which holds no hash for any notebook.
QVariantMap NotebookPass::topicSyncTable() const
{
    const QByteArray archive = m_defaults.dataForKey(kTopicSyncTableKey);
    return archive.isEmpty() ? QVariantMap() : fnd::ArchiveCodec::decode(archive).toMap();
}

void NotebookPass::setTopicSyncTable(const QVariantMap &table)
{
    m_defaults.setObject(fnd::ArchiveCodec::encode(table), kTopicSyncTableKey);
    m_defaults.synchronize();
}

// Returns run.downloads only when it reaches the end; the early exits return 0. A notebook that
// must be seen again is put on the dirty set before such an exit.
qint64 NotebookPass::run(const QString &topicId)
{
    // Cleared first because step 7 reads the set again: an id that is back in it by then was put
    // there during this pass, which means the pass is not complete.
    m_state.dirtySyncSet.remove(topicId);
    // The id becomes a folder name below, so one with a slash or a leading dot could point outside
    // the notebook's own folder.
    if (!SyncFiles::isSafeId(topicId))
        return 0;
    if (!m_folder.isReachable())
        throw PassAbort(PassAbort::CacheFailed); // unmounted: nothing here may be read as deleted
    Run run;
    run.topicId = topicId;
    run.folder = m_folder.rootPath() + QLatin1Char('/') + topicId;
    run.notes = std::make_unique<NoteFileSync>(m_folder, m_state, m_tool);

    // 1. The note files and the status.
    const FileRev folderRev = m_folder.info(run.folder);
    // A folder that does not exist is no error: the notebook may exist only in the local store,
    // and step 2 creates the folder.
    if (folderRev.isFolder) {
        m_folder.removeStaleTemporaries(run.folder);
        for (const QString &name : m_folder.files(run.folder)) {
            const std::optional<QString> id = SyncFiles::noteIdOfFile(name);
            // Two file names can give the same id, since noteIdOfFile ignores the last extension;
            // the note is listed once.
            if (id && !run.noteFileSet.contains(*id)) {
                run.noteFiles.append(*id);
                run.noteFileSet.insert(*id);
            }
        }
    }
    run.topic = m_tool.getTopicFromId(topicId);
    const QString statusPath = run.folder + QLatin1Char('/') + SyncFiles::kStatusFile;
    const SyncedFolder::ReadResult statusRead = m_folder.read(statusPath);
    if (statusRead.state == SyncedFolder::ReadResult::Failed)
        throw PassAbort(PassAbort::CacheFailed);
    // A status caught in the middle of being written could parse and still be out of date, so the
    // pass stops before it has changed anything.
    if (statusRead.state == SyncedFolder::ReadResult::Changing
        || (statusRead.state == SyncedFolder::ReadResult::Done
            && !m_folder.isSettled(statusPath, statusRead.rev))) {
        m_state.retry(topicId);
        return 0;
    }
    // The titles are used only if there is no status file yet; readStatus puts them into the fresh
    // status it builds.
    const QString title = run.topic ? run.topic->title() : QString();
    const QString bookTitle = run.topic ? m_tool.getBookMd5Title(run.topic->localbookmd5()) : QString();
    const std::optional<QVariantMap> status = SyncFiles::readStatus(
        statusRead.state == SyncedFolder::ReadResult::Done ? std::optional<QByteArray>(statusRead.data)
                                                           : std::nullopt,
        title, bookTitle);
    if (!status) {
        // Never written over: its table may be all another computer knows of its deletions.
        qCWarning(lcPass, "the status file of notebook %s does not parse (%lld bytes); left alone",
            qPrintable(topicId), qlonglong(statusRead.data.size()));
        m_state.retry(topicId);
        return 0;
    }
    run.status = *status;
    run.statusRev = statusRead.rev;
    // A copy: run.status keeps the old table until step 6 puts this one back.
    run.table = run.status.value(kNotesTable).toMap();
    run.tableText = SyncFiles::compactJson(run.table);

    if (run.noteFiles.isEmpty() && m_tool.getNoteIds(topicId, {}).isEmpty())
        return 0;

    // 2. The record.
    if (!m_folder.makeFolder(run.folder))
        throw PassAbort(PassAbort::CacheFailed);
    if (run.topic && run.topic->string(attr::kAuthor).isEmpty()
        && run.topic->string(attr::kEvernoteid).isEmpty())
        run.topic->setValue(attr::kAuthor, m_state.author);
    if (!syncRecord(run))
        return 0;

    // 3. The consistency check.
    if (run.status.contains(QStringLiteral("noteshash"))
        && run.status.value(QStringLiteral("noteshash")).toString() != SyncFiles::notesHash(run.table)) {
        // Another computer is between writing its note files and its status.
        if (!m_state.waitIsOver(topicId))
            run.retry = true;
    }
    // Catches both the mismatch above and a retry that syncRecord set while still returning true.
    if (run.retry) {
        m_state.retry(topicId);
        return 0;
    }
    // The table is accepted, so a wait begun by an earlier mismatch ends here. A lock date left
    // behind would make the next mismatch look as if it had already waited its 15 s.
    m_state.lockDates.remove(topicId);

    // 4. Deletion marks from local changes, then listed files that are missing.
    bool marksChanged = false;
    const CvModelTool::SyncDifference difference = m_tool.getLocalDiffernceForSync(topicId, false);
    // A note listed as new here wins over a deletion mark in the table. The mark has to go before
    // step 5, which would otherwise delete the note; the filehash goes with it, so the loop below
    // does not wait for a file of the old version.
    for (const QVariantMap &item : difference.newSet) {
        const QString id = item.value(kNoteid).toString();
        QVariantMap entry = run.table.value(id).toMap();
        if (entry.value(kDeleted).toBool()) {
            entry.remove(kDeleted);
            entry.remove(kFilehash);
            run.table.insert(id, entry);
            marksChanged = true;
        }
    }
    // The entry stays in the table as a mark rather than being removed, so that other computers
    // learn of the deletion from it. The note file itself is removed in step 5, which acts on the
    // mark.
    for (const QVariantMap &item : difference.delSet) {
        const QString id = item.value(kNoteid).toString();
        if (!SyncFiles::isSafeId(id))
            continue;
        QVariantMap entry = run.table.value(id).toMap();
        entry.insert(kNoteid, id);
        entry.insert(kDeleted, true);
        entry.remove(kFilehash);
        run.table.insert(id, entry);
        marksChanged = true;
    }
    bool wait = false;
    // Looks for live entries that promise a file the listing does not show. The loop does not stop
    // at the first one, so the waits of several missing notes start in the same pass and not one
    // after another.
    for (auto it = run.table.begin(); it != run.table.end(); ++it) {
        QVariantMap entry = it.value().toMap();
        if (entry.value(kDeleted).toBool() || !entry.contains(kFilehash)
            || run.noteFileSet.contains(it.key()))
            continue;
        // The wait is kept under the note id, apart from the notebook's own wait in step 3.
        if (m_state.waitIsOver(it.key())) {
            entry.remove(kFilehash); // uploaded anew
            it.value() = entry;
        } else {
            wait = true;
        }
    }
    if (wait) {
        m_state.retry(topicId);
        return 0;
    }

    // 5. The notes, with their media.
    // The local notes without a file, asked once: the notes the loop below makes all have files.
    const QStringList withoutFile = m_tool.getNoteIds(topicId, run.noteFiles);
    run.notes->preload(topicId, run.noteFiles + withoutFile);
    for (const QString &id : std::as_const(run.noteFiles)) {
        // The mark wins over the file, whether it was set in step 4 or came with the status. If
        // the file cannot be removed, the local note is deleted all the same; the mark stays in
        // the table, so a later pass that gets this far tries the file again.
        if (run.table.value(id).toMap().value(kDeleted).toBool()) {
            if (!m_folder.remove(run.folder + QLatin1Char('/') + SyncFiles::noteFileName(id)))
                qCWarning(lcPass, "note file %s of notebook %s cannot be removed", qPrintable(id),
                    qPrintable(topicId));
            deleteLocalNote(id);
            run.hasWrite = true;
            continue;
        }
        syncNoteAndMedia(run, id);
    }
    // deleteLocalNote above reached only deleted notes that still had a file; this drops the
    // last-synced copies of the others.
    for (const QVariantMap &item : difference.delSet) {
        if (const auto copy = m_tool.getNoteSyncFromId(item.value(kNoteid).toString()))
            m_tool.managedObjectContext()->deleteObject(copy);
    }
    // Notes known only here: either another computer deleted them and the table says so, or they
    // still need a file.
    for (const QString &id : withoutFile) {
        if (!SyncFiles::isSafeId(id))
            continue;
        if (run.table.value(id).toMap().value(kDeleted).toBool()) {
            deleteLocalNote(id);
            continue;
        }
        syncNoteAndMedia(run, id);
    }

    // 6. The status.
    const QString delusnKey = QStringLiteral("delusn");
    // A deletion mark changes only the table, so no note or media usn would show it. A new delusn
    // does, by raising the usn of the status.
    if (marksChanged)
        run.status.insert(delusnKey, SyncFiles::nextUsn(run.status.value(delusnKey).toLongLong()));
    // Applied even when no mark changed now: with an earlier delusn of 900 and notes up to 700,
    // the usn must remain 900 and not fall back.
    run.maxUsn = std::max(run.maxUsn, run.status.value(delusnKey).toLongLong());
    // A pass that found nothing new leaves the status file alone, so the other computers do not
    // get a new version to read. Otherwise the table and its noteshash are set together, as step 3
    // of the next reader compares the two.
    if (run.status.value(QStringLiteral("usn")).toLongLong() != run.maxUsn
        || SyncFiles::compactJson(run.table) != run.tableText) {
        run.status.insert(QStringLiteral("usn"), run.maxUsn);
        run.status.insert(kNotesTable, run.table);
        run.status.insert(QStringLiteral("noteshash"), SyncFiles::notesHash(run.table));
        if (run.topic && !run.topic->title().isEmpty())
            run.status.insert(QStringLiteral("title"), run.topic->title());
        const SyncedFolder::WriteResult written
            = m_folder.write(statusPath, SyncFiles::compactJson(run.status), run.statusRev);
        if (written.state == SyncedFolder::WriteResult::Failed)
            throw PassAbort(PassAbort::CacheFailed);
        if (written.state == SyncedFolder::WriteResult::Changed) {
            // Another computer wrote the status meanwhile: its table is read and merged again
            // next pass; nothing of this one is kept but the files already confirmed.
            qCInfo(lcPass, "the status of notebook %s changed during the pass; another pass follows",
                qPrintable(topicId));
            m_tool.managedObjectContext()->rollback();
            m_state.retry(topicId);
            return 0;
        }
        qCInfo(lcPass, "status of notebook %s written: usn %lld, %lld entries", qPrintable(topicId),
            qlonglong(run.maxUsn), qlonglong(run.table.size()));
    }

    // 7. A complete pass.
    if (!m_state.dirtySyncSet.contains(topicId)) {
        if (const auto setting = m_tool.getSetting()) {
            QVariantMap info = setting->mapValue(attr::kLastlinksyninfo);
            // The contains test matters when maxUsn is 0: a missing entry also reads as 0 and
            // would never be recorded.
            if (info.value(topicId).toLongLong() != run.maxUsn || !info.contains(topicId)) {
                info.insert(topicId, run.maxUsn);
                setting->setValue(attr::kLastlinksyninfo, info);
            }
        }
        if (run.topic && run.topic->syncdirty())
            run.topic->setSyncdirty(false);
    }
    return run.downloads;
}

// Which side wins hangs on one comparison: the topic's contentHash now against the one stored in
// the sync table. Equal means nothing changed here, and the folder's record may be taken;
// different means the local record is written. True can come back with run.retry set, so the
// caller has to test both.
bool NotebookPass::syncRecord(Run &run)
{
    const QString path = run.folder + QLatin1Char('/') + SyncFiles::kRecordFile;
    const QVariantMap syncTableRead = topicSyncTable();
    QVariantMap syncTable = syncTableRead;
    const SyncedFolder::ReadResult read = m_folder.read(path);
    if (read.state == SyncedFolder::ReadResult::Failed)
        throw PassAbort(PassAbort::CacheFailed);
    FileRev recordRev = read.rev;
    if (read.state == SyncedFolder::ReadResult::Changing
        || (read.state == SyncedFolder::ReadResult::Done && !m_folder.isSettled(path, read.rev))) {
        run.retry = true;
    } else if (read.state == SyncedFolder::ReadResult::Done) {
        const bool isNew = !run.topic;
        // The topic is inserted before the file is checked because setJsonData needs an object to
        // fill; it is deleted again below if the file is refused.
        if (isNew) {
            run.topic
                = store::recordCast<CvTopic>(m_tool.managedObjectContext()->insertNewObject(entity::kTopic));
            run.topic->setTopicid(run.topicId); // the record must name its own folder
        }
        const bool unchangedHere
            = isNew || syncTable.value(run.topicId).toString() == run.topic->contentHash();
        bool taken = false;
        // The version this notebook last took or wrote: nothing changed on either side.
        const bool settledBefore = !isNew && unchangedHere && !run.topic->value(attr::kUsn).isNull()
            && run.topic->value(attr::kUsn).toLongLong() == read.rev.usn();
        // An empty file offers nothing to take, so it falls to the branch that writes.
        if (!settledBefore && !read.data.isEmpty() && unchangedHere) {
            const QVariantMap archived = fnd::ArchiveCodec::decode(read.data).toMap();
            // Tested before setJsonData touches the topic: a record that belongs to another folder
            // would otherwise replace this notebook's content.
            if (archived.value(QString(attr::kTopicid)).toString() != run.topicId) {
                qCWarning(lcPass, "the record file of notebook %s does not name it; left in place",
                    qPrintable(run.topicId));
            } else if (run.topic->setJsonData(read.data)) {
                taken = true;
                if (isNew)
                    qCInfo(lcPass, "new notebook %s from the synced folder", qPrintable(run.topicId));
            }
            // Leaves before the sync table is saved, so no hash is recorded for a refused file.
            // The notebook is marked dirty directly and not through retry(), so no early pass is
            // asked for here.
            if (!taken) {
                if (isNew)
                    m_tool.managedObjectContext()->deleteObject(run.topic);
                m_state.dirtySyncSet.insert(run.topicId);
                return false;
            }
        } else if (!settledBefore) {
            // Written against the version just read; if the file has changed since, neither side
            // is taken and the next pass decides again.
            const SyncedFolder::WriteResult written = m_folder.write(path, run.topic->jsonData(), read.rev);
            if (written.state == SyncedFolder::WriteResult::Failed)
                throw PassAbort(PassAbort::CacheFailed);
            if (written.state == SyncedFolder::WriteResult::Changed)
                run.retry = true;
            else
                recordRev = written.rev;
        }
        // Hashed after the take or the write, so the table describes the agreed record. Storing it
        // after a failed swap would make a local change look already synced, and the next pass
        // would take the folder's copy over it.
        if (!run.retry)
            syncTable.insert(run.topicId, run.topic->contentHash());
        if (isNew && taken)
            hideEmptyNotebooksOfBook(*run.topic);
    } else if (run.topic) {
        // No file was read, so the expected version is an empty FileRev.
        const SyncedFolder::WriteResult written = m_folder.write(path, run.topic->jsonData(), FileRev {});
        if (written.state == SyncedFolder::WriteResult::Failed)
            throw PassAbort(PassAbort::CacheFailed);
        if (written.state == SyncedFolder::WriteResult::Changed) {
            run.retry = true;
        } else {
            recordRev = written.rev;
            syncTable.insert(run.topicId, run.topic->contentHash());
        }
    }
    if (syncTable != syncTableRead)
        setTopicSyncTable(syncTable);
    // Either the record file is not settled yet, which asks for another pass, or neither side has
    // a record and there is nothing to sync.
    if (!run.topic) {
        if (run.retry)
            m_state.retry(run.topicId);
        return false;
    }
    const QString hash = run.topic->contentHash();
    if (run.topic->string(attr::kSynchash) != hash)
        run.topic->setValue(attr::kSynchash, hash);
    // The topic gets the usn of the file version that was read or written, which is what
    // settledBefore compares next time. During a retry the old usn stays, because no version was
    // agreed on.
    if (!run.retry) {
        if (run.topic->value(attr::kUsn).toLongLong() != recordRev.usn()
            || run.topic->value(attr::kUsn).isNull())
            run.topic->setValue(attr::kUsn, recordRev.usn());
        run.maxUsn = std::max<qint64>(run.maxUsn, recordRev.usn());
    }
    return true;
}

// When syncNote answers null because the note has to wait, the local note is used instead, so its
// media are still copied and its usn still counts. With no note on either side there is nothing to
// do.
void NotebookPass::syncNoteAndMedia(Run &run, const QString &noteId)
{
    std::shared_ptr<CvBookNote> note
        = run.notes->syncNote(noteId, run.topicId, run.folder, run.hasWrite, run.downloads, run.table);
    if (!note)
        note = m_tool.getNoteFromId(noteId);
    if (!note)
        return;
    run.maxUsn = std::max(run.maxUsn, note->value(attr::kUsn).toLongLong());
    const QStringList keys = SyncFiles::mediaKeys(note->string(attr::kRecognizeMedia),
        note->mapValue(attr::kHighlightPic), note->string(attr::kMediaList));
    for (const QString &key : keys) {
        if (run.mediaDone.contains(key))
            continue;
        // Entered before the copy, so a key shared by ten notes costs one syncMedia call in the
        // pass.
        run.mediaDone.insert(key);
        run.maxUsn
            = std::max<qint64>(run.maxUsn, run.notes->syncMedia(key, run.topicId, run.folder, run.hasWrite));
    }
    // Tested between notes, after the note's media, so the context is not saved with a note half
    // handled.
    if (m_state.mocMemUsage > PassState::kTurnoverBytes && m_state.saveAndRefresh)
        m_state.saveAndRefresh(run.topicId);
}

// The mind links are removed first, while the note is still in the store. A note or copy that is
// not found is skipped, so a marked file whose note never arrived here is no error.
void NotebookPass::deleteLocalNote(const QString &noteId)
{
    m_tool.removeAllMindLinkers(noteId);
    const auto context = m_tool.managedObjectContext();
    if (const auto note = m_tool.getNoteFromId(noteId))
        context->deleteObject(note);
    if (const auto copy = m_tool.getNoteSyncFromId(noteId))
        context->deleteObject(copy);
}

// Hiding means setting a historydate; nothing is deleted. Notebooks with notes, a book list or an
// evernoteid are passed over, as are those already hidden and the new one itself.
void NotebookPass::hideEmptyNotebooksOfBook(const CvTopic &topic)
{
    QStringList hidden;
    for (const auto &other : m_tool.getTopicsOfBook(topic.localbookmd5())) {
        if (other->topicid() == topic.topicid() || other->value(attr::kHistorydate).isValid()
            || !other->string(attr::kEvernoteid).isEmpty() || m_tool.hasNotes(other->topicid())
            || !other->booklist().isEmpty())
            continue;
        other->setValue(attr::kHistorydate, fnd::Clock::now());
        hidden.append(other->topicid());
    }
    // The book opens in the notebook that came, not in the empty one that gave way to it.
    const auto book = m_tool.getBookFromMd5(topic.localbookmd5());
    // The book is redirected only if its current notebook was hidden just now; one that still has
    // notes stays current.
    if (book && hidden.contains(book->string(attr::kCurrenttopicid)))
        book->setString(attr::kCurrenttopicid, topic.topicid());
}

} // namespace dropbox
