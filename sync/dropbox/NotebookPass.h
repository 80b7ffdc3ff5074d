#pragma once
// One notebook's pass: brings its folder in the synced folder and the local store into agreement
// (the notebook record, every note and every media item, both ways, with deletions), in this order:
//   1. list the note files; read the status (a status that does not parse leaves the notebook
//      alone); a notebook with neither notes nor note files ends here, writing nothing;
//   2. the record: taken from the folder when it did not change here since the last sync (and
//      names this notebook), else written over the folder's copy;
//   3. the consistency check: a notes hash that disagrees with its table waits up to 15 s;
//   4. deletion marks from local changes; listed note files that are missing wait up to 15 s;
//   5. every note file, then every local note without one, each with its media (NoteFileSync);
//   6. the status, written compare-and-swap against the version read in step 1: a status that
//      changed meanwhile rolls the pass's store changes back and asks for another pass;
//   7. a complete pass records the notebook's usn and clears its dirty flag.
// The context is saved after a complete pass (and on the way, each time 30 MiB were read) by the
// pass state's saveAndRefresh.
//
// Failures: PassAbort from the file layer or a cancelled thread; everything else ends in a retry.
//
// Thread contract: the notes thread, with its own store context (CvModelTool::sharedInstance()).
#include <QString>
#include <QVariantMap>

namespace fnd {
class UserDefaults;
}
class CvModelTool;
class CvTopic;

namespace dropbox {

class SyncedFolder;
struct PassState;

class NotebookPass
{
public:
    static const QString kTopicSyncTableKey; // "corvane_topicsynctable"

    NotebookPass(SyncedFolder &folder, PassState &state, CvModelTool &tool, fnd::UserDefaults &defaults);

    // syncNotebookInternal: answers the number of notes taken from note files.
    qint64 run(const QString &topicId);

private:
    struct Run;
    // The record step; false when the pass must end (no record, or a retry).
    bool syncRecord(Run &run);
    void syncNoteAndMedia(Run &run, const QString &noteId);
    void deleteLocalNote(const QString &noteId);
    // Hides the visible, empty notebooks of `topic`'s main book; the book then opens in `topic`.
    void hideEmptyNotebooksOfBook(const CvTopic &topic);
    QVariantMap topicSyncTable() const;
    void setTopicSyncTable(const QVariantMap &table);

    SyncedFolder &m_folder;
    PassState &m_state;
    CvModelTool &m_tool;
    fnd::UserDefaults &m_defaults;
};

} // namespace dropbox
