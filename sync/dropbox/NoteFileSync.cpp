/*
 * Brings one note or one media file of a notebook folder and the local store into step. A note
 * goes through a quick test of usn and hashes, then a read, a merge against the last-synced copy
 * and, where the merge yields bytes, a write conditional on the version read. Success ends in a
 * stamp that records the file's usn, the note's hashes and a new last-synced copy, which the next
 * pass compares against. A failed read or write throws PassAbort, while a file still arriving or
 * changed meanwhile asks for a retry of the notebook. The caller's table is changed in memory
 * here, and hasWrite reports that a file was written.
 */
#include "sync/dropbox/NoteFileSync.h"

#include "base/MD5Additions.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvMedia.h"
#include "model/CvModelTool.h"
#include "model/StoreQuery.h"
#include "platform/store/Context.h"
#include "sync/dropbox/PassState.h"
#include "sync/dropbox/SyncFiles.h"
#include "sync/dropbox/SyncedFolder.h"

#include <QLoggingCategory>

namespace dropbox {

namespace {

Q_LOGGING_CATEGORY(lcNotes, "vellorance.sync.folder.notes")

const QString kFilehash = QStringLiteral("filehash");
const QString kNoteid = QStringLiteral("noteid");

// The attributes a last-synced copy records, in the order they are copied.
const SchemaName kCopied[] = { attr::kNotetitle, attr::kMindlinks, attr::kMindpos, attr::kHighlightStyle,
    attr::kNotes, attr::kHighlightText, attr::kHighlightPic, attr::kStartpos, attr::kStartpage, attr::kEndpos,
    attr::kEndpage, attr::kGroupnoteid, attr::kHighlights, attr::kTopicid, attr::kEvernoteid };

// The table entry of `noteId` with its "filehash" set to the hash of `bytes`, made when missing.
void acceptBytes(QVariantMap &table, const QString &noteId, const QByteArray &bytes)
{
    // Starting from the existing entry keeps its other keys; a missing one gives an empty map.
    QVariantMap entry = table.value(noteId).toMap();
    entry.insert(kNoteid, noteId);
    entry.insert(kFilehash, SyncFiles::fileHash(bytes));
    table.insert(noteId, entry);
}

} // namespace

NoteFileSync::NoteFileSync(SyncedFolder &folder, PassState &state, CvModelTool &tool)
    : m_folder(folder)
    , m_state(state)
    , m_tool(tool)
{
}

// Replaces a lookup per note with one query for the notes and one for the copies. The notes are
// found by notebook but the copies by noteIds, so the list must name each note about to be synced:
// a copy left out looks as if it did not exist.
void NoteFileSync::preload(const QString &topicId, const QStringList &noteIds)
{
    const auto context = m_tool.managedObjectContext();
    m_notes.clear();
    m_copies.clear();
    for (const auto &record :
        StoreQuery(context, entity::kBookNote, QStringLiteral("topicid = %@"), { topicId }).objects()) {
        if (auto note = store::recordCast<CvBookNote>(record))
            m_notes.insert(note->noteid(), note);
    }
    for (const auto &record :
        StoreQuery(context, entity::kBookNoteSync, QStringLiteral("noteid in %@"), { QVariant(noteIds) })
            .objects()) {
        if (auto copy = store::recordCast<CvBookNoteSync>(record))
            m_copies.insert(copy->noteid(), copy);
    }
    m_preloaded = true;
}

std::shared_ptr<CvBookNote> NoteFileSync::noteOf(const QString &noteId) const
{
    // After a preload, an id missing from the map answers null without asking the store, so code
    // that inserts or deletes a record must update the map too.
    return m_preloaded ? m_notes.value(noteId) : m_tool.getNoteFromId(noteId);
}

std::shared_ptr<CvBookNoteSync> NoteFileSync::copyOf(const QString &noteId) const
{
    return m_preloaded ? m_copies.value(noteId) : m_tool.getNoteSyncFromId(noteId);
}

void NoteFileSync::stamp(CvBookNote &note, qint32 usn)
{
    note.setValue(attr::kUsn, usn);
    note.setSynchash(note.contentHash());
    note.setSyncapphash(note.appHash());
    // The derived fields follow the comments alone: unchanged comments keep what they derived at
    // the last sync (and the notebook already has their hashtags).
    const auto copy = copyOf(note.noteid());
    const QVariant comments = note.value(attr::kNotes);
    // With a copy, the comments must differ from it; without one, any comments at all are enough.
    if (copy ? copy->value(attr::kNotes) != comments : comments.isValid())
        note.updateMediaList();
    // Comes last because it overwrites the copy that the comparison above still needs in its old
    // state.
    setSyncNote(note);
}

// Answers the note when it is in step with its file, or the unstamped local note when the file's
// content is refused. Null means there was nothing to sync, a new note was refused, or a retry was
// asked for.
std::shared_ptr<CvBookNote> NoteFileSync::syncNote(const QString &noteId, const QString &topicId,
    const QString &folder, bool &hasWrite, qint64 &downloads, QVariantMap &table)
{
    m_state.throwIfCancelled();
    const QString path = folder + QLatin1Char('/') + SyncFiles::noteFileName(noteId);
    const FileRev rev = m_folder.info(path);
    std::shared_ptr<CvBookNote> note = noteOf(noteId);
    const QVariantMap entry = table.value(noteId).toMap();

    if (rev.exists) {
        // An equal usn means the file has not moved since the last stamp, and equal hashes mean
        // the note has not either. A note stamped 7 with its file at 7 and no edits returns
        // unread; a file at 8 or a local edit goes on to the merge.
        if (note && note->value(attr::kUsn).toLongLong() == rev.usn()
            && note->syncapphash() == note->appHash() && note->synchash() == note->contentHash()) {
            // Paths that end in step drop this entry; those that ask for a retry keep it.
            m_state.lockDates.remove(noteId);
            return note; // nothing changed on either side
        }
        const SyncedFolder::ReadResult read = m_folder.read(path);
        if (read.state == SyncedFolder::ReadResult::Failed)
            throw PassAbort(PassAbort::CacheFailed);
        // The settled test takes the version actually read, which may be newer than the one looked
        // up above.
        if (read.state != SyncedFolder::ReadResult::Done || !m_folder.isSettled(path, read.rev)) {
            m_state.retry(topicId); // a client is still bringing it in
            return nullptr;
        }
        // Past this point empty data implies a local note, which the upload of its content below
        // relies on.
        if (read.data.isEmpty() && !note)
            return nullptr;
        m_state.mocMemUsage += read.data.size();
        if (!read.data.isEmpty() && entry.contains(kFilehash)
            && SyncFiles::fileHash(read.data) != entry.value(kFilehash).toString()) {
            // The file is not yet the one the table describes.
            if (!m_state.waitIsOver(noteId)) {
                m_state.retry(topicId);
                return nullptr;
            }
            // Once the wait is over the file wins over the table, whose entry takes the hash of
            // the bytes read; an upload below replaces it again.
            acceptBytes(table, noteId, read.data);
        }

        QByteArray upload;
        bool taken = false;
        if (read.data.isEmpty()) {
            upload = note->jsonData();
        } else {
            const bool isNew = !note;
            if (isNew) {
                // With its keys set, the merge refuses an archive that names another note or
                // notebook, or none.
                note = store::recordCast<CvBookNote>(
                    m_tool.managedObjectContext()->insertNewObject(entity::kBookNote));
                note->setValue(attr::kNoteid, noteId);
                note->setValue(attr::kTopicid, topicId);
                m_notes.insert(noteId, note);
            }
            CvBookNote::MergeStatus status = CvBookNote::MergeStatus::Refused;
            const auto lastSync = copyOf(noteId);
            upload = note->setJsonData(read.data, lastSync.get(), &status);
            if (status == CvBookNote::MergeStatus::Refused) {
                qCWarning(lcNotes,
                    "note file %s of notebook %s does not decode or names another note; left in place",
                    qPrintable(noteId), qPrintable(topicId));
                if (isNew) {
                    m_tool.managedObjectContext()->deleteObject(note);
                    // The map must not go on answering a record that was deleted from the context.
                    m_notes.remove(noteId);
                }
                m_state.dirtySyncSet.insert(topicId);
                return isNew ? nullptr : note;
            }
            taken = isNew || status == CvBookNote::MergeStatus::Taken;
        }

        // The stamp must carry the usn of the version the folder now holds: the one read, or the
        // one written if an upload follows.
        qint32 usn = read.rev.usn();
        if (!upload.isEmpty()) {
            const SyncedFolder::WriteResult written = m_folder.write(path, upload, read.rev);
            if (written.state == SyncedFolder::WriteResult::Failed)
                throw PassAbort(PassAbort::CacheFailed);
            if (written.state == SyncedFolder::WriteResult::Changed) {
                // Changed meanwhile: what was merged from the older version must not stay.
                m_tool.managedObjectContext()->refreshObject(note, false);
                m_state.retry(topicId);
                return nullptr;
            }
            hasWrite = true;
            usn = written.rev.usn();
            acceptBytes(table, noteId, upload);
        } else if (taken) {
            acceptBytes(table, noteId, read.data);
            // A merge that also had to be written back counts as a write, not as a download.
            ++downloads;
        }
        // Also reached when neither side had anything new: a note at 7 whose file is at 9 with the
        // same content is just stamped 9, so the next pass skips it.
        stamp(*note, usn);
        m_state.lockDates.remove(noteId);
        return note;
    }

    if (!note)
        return nullptr;
    if (entry.contains(kFilehash)) {
        // The table says the file exists: it may not have arrived yet.
        if (!m_state.waitIsOver(noteId)) {
            m_state.retry(topicId);
            return nullptr;
        }
    }
    const QByteArray bytes = note->jsonData();
    // The expected version is that of a missing file, so one that turned up since the lookup is
    // reported as changed and left for the retry to merge.
    const SyncedFolder::WriteResult written = m_folder.write(path, bytes, rev);
    if (written.state == SyncedFolder::WriteResult::Failed)
        throw PassAbort(PassAbort::CacheFailed);
    if (written.state == SyncedFolder::WriteResult::Changed) {
        m_state.retry(topicId);
        return nullptr;
    }
    hasWrite = true;
    acceptBytes(table, noteId, bytes);
    stamp(*note, written.rev.usn());
    m_state.lockDates.remove(noteId);
    return note;
}

// Copies the media to whichever side lacks it and answers the usn of the file read or written, or
// 0 when nothing was copied. If both sides have it nothing is compared, since the key is the MD5
// of the bytes.
qint32 NoteFileSync::syncMedia(
    const QString &key, const QString &topicId, const QString &folder, bool &hasWrite)
{
    const QString path = folder + QLatin1Char('/') + SyncFiles::mediaFileName(key);
    const bool here = m_tool.hasMedia(key);
    const FileRev rev = m_folder.info(path);
    if (rev.exists && !here) {
        const SyncedFolder::ReadResult read = m_folder.read(path);
        if (read.state == SyncedFolder::ReadResult::Failed)
            throw PassAbort(PassAbort::CacheFailed);
        if (read.state != SyncedFolder::ReadResult::Done || !m_folder.isSettled(path, read.rev)) {
            m_state.retry(topicId);
            return 0;
        }
        m_state.mocMemUsage += read.data.size();
        // Checked before storing, so that wrong bytes are never kept under this key; a mismatch is
        // logged and asks for no retry.
        if (DataMD5Hex(read.data).compare(key, Qt::CaseInsensitive) != 0) {
            qCWarning(lcNotes,
                "media file %s of notebook %s does not hold its key's bytes (%lld bytes); not stored",
                qPrintable(key), qPrintable(topicId), qlonglong(read.data.size()));
            return 0;
        }
        m_tool.setMedia(read.data, key);
        return read.rev.usn();
    }
    if (here && !rev.exists) {
        const auto media = m_tool.getMediaObjectFromHash(key);
        if (!media)
            return 0;
        const SyncedFolder::WriteResult written = m_folder.write(path, media->data(), rev);
        if (written.state == SyncedFolder::WriteResult::Failed)
            throw PassAbort(PassAbort::CacheFailed);
        if (written.state != SyncedFolder::WriteResult::Done)
            return 0; // another computer wrote it meanwhile: the same bytes, by their key
        hasWrite = true;
        return written.rev.usn();
    }
    return 0;
}

void NoteFileSync::setSyncNote(const CvBookNote &note)
{
    std::shared_ptr<CvBookNoteSync> copy = copyOf(note.noteid());
    if (!copy) {
        copy = store::recordCast<CvBookNoteSync>(
            m_tool.managedObjectContext()->insertNewObject(entity::kBookNoteSync));
        copy->setNoteid(note.noteid());
        // Without this, a second call after the same preload would miss the new copy and insert
        // another.
        if (m_preloaded)
            m_copies.insert(note.noteid(), copy);
    }
    for (const SchemaName key : kCopied) {
        const QVariant now = note.value(key);
        // Must run before the copy takes the new value. If both the start and the end moved, the
        // start adds the note's id and the end finds it already listed.
        if ((QString(key) == attr::kStartpos || QString(key) == attr::kEndpos) && copy->value(key) != now
            && !m_state.dirtyNoteLst.contains(note.noteid()))
            m_state.dirtyNoteLst.append(note.noteid());
        copy->setValue(key, now);
    }
}

} // namespace dropbox
