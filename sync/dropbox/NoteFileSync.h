#pragma once
// One note against its note file and one media item against its media file, inside a notebook
// pass; and the recording of a note's last-synced copy (BookNoteSync), base of the three-way merge.
//
// A note file is taken only when it is settled, agrees with its table entry's "filehash" (or the
// 15 s wait for that is over), and is an archive of this very note in this very notebook; a file
// that is not stays in place, logged by id, and the notebook is looked at again later. Local
// changes that win attributes are written back compare-and-swap against the version read. A note
// is stamped synced (usn of its file, content and app hashes, last-synced copy) only after its
// file is confirmed: read and accepted, or written.
//
// Media are keyed by the MD5 of their bytes and only ever copied to the side that lacks them;
// bytes whose MD5 is not their key are not stored.
//
// Failures: a file that cannot be read or written raises PassAbort(CacheFailed); a cancelled
// notes thread PassAbort(ThreadCanceled).
//
// Thread contract: the notes thread, with its own store context (CvModelTool::sharedInstance()).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class CvBookNote;
class CvBookNoteSync;
class CvModelTool;

namespace dropbox {

class SyncedFolder;
struct PassState;

class NoteFileSync
{
public:
    NoteFileSync(SyncedFolder &folder, PassState &state, CvModelTool &tool);

    // Fetches the notes of notebook `topicId` and the last-synced copies of `noteIds` once, so that
    // each note costs no store query of its own (a query also scans the pass's unsaved inserts).
    void preload(const QString &topicId, const QStringList &noteIds);

    // Settles note `noteId` of notebook `topicId` (its folder `folder`) with its file and its entry
    // in `table`. Answers the note, or null when it must wait for another pass (the notebook is then
    // on the dirty set). Sets `hasWrite` when it wrote the file; adds a note taken from the file to
    // `downloads`.
    std::shared_ptr<CvBookNote> syncNote(const QString &noteId, const QString &topicId, const QString &folder,
        bool &hasWrite, qint64 &downloads, QVariantMap &table);
    // Copies media `key` to the side that lacks it; answers the usn of the media file when it was
    // copied either way, else 0.
    qint32 syncMedia(const QString &key, const QString &topicId, const QString &folder, bool &hasWrite);
    // Records the note's current state as its last-synced copy; a moved start or end puts it on
    // the pass state's dirty-note list.
    void setSyncNote(const CvBookNote &note);

private:
    // Marks the note synced with the file version `usn`.
    void stamp(CvBookNote &note, qint32 usn);

    std::shared_ptr<CvBookNote> noteOf(const QString &noteId) const;
    std::shared_ptr<CvBookNoteSync> copyOf(const QString &noteId) const;

    SyncedFolder &m_folder;
    PassState &m_state;
    CvModelTool &m_tool;
    bool m_preloaded = false;
    QHash<QString, std::shared_ptr<CvBookNote>> m_notes;
    QHash<QString, std::shared_ptr<CvBookNoteSync>> m_copies;
};

} // namespace dropbox
