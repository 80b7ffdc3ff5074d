#pragma once
// The two passes over the whole library, on the notes thread:
// - the book-tag pass merges every book's synced settings and the library tag tree with
//   "vellorabooktags.opf": an entry with a higher usn than the local record wins; a local record
//   changed since its last sync is written into the file with a new usn; deleted tags stay in the
//   file as tombstones and delete the tag on every other computer;
// - the notebook pass runs the book-tag pass, applies "velloratopicsmeta.opf" (sync modes and
//   deleted notebooks), walks the notebook folders and decides which to sync (no local notebook;
//   or its usn moved by more than 2, it is dirty, or its last pass was incomplete), then syncs the
//   local notebooks that have no folder, newest visit first, and marks notebooks deleted here in
//   the metadata file.
// A library file that does not parse is never written over: the pass logs it and leaves that
// part for a later pass. "deltags" and "deltopics" are cleared only once the file that carries
// them is written. A remote sync mode is applied only when the local one did not change since the
// last pass.
//
// Failures: PassAbort unwinds to the engine; the store changes of earlier notebooks stay saved.
//
// Thread contract: the notes thread.
#include "sync/dropbox/SyncedFolder.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace fnd {
class UserDefaults;
}
class CvModelTool;

namespace dropbox {

struct PassState;

class LibraryPass
{
public:
    struct Hooks
    {
        // Saves the notes thread's context (its saves reach the main context through the engine).
        std::function<void()> save;
        // The library's tags or books changed here (the engine refreshes the home page).
        std::function<void()> tagsChanged;
        // Notes came in (the engine refreshes the panes).
        std::function<void(qint64 downloads)> downloaded;
    };

    LibraryPass(SyncedFolder &folder, PassState &state, CvModelTool &tool, fnd::UserDefaults &defaults,
        QHash<QString, int> &modesSeen, Hooks hooks);

    void syncAllBookTags();
    // Answers the number of notes taken from note files.
    qint64 syncAllNotebooks();
    // Publishes the notebook's sync mode in "velloratopicsmeta.opf": mode 0 (or none) removes
    // "syncmode" and "deleted" from its entry, any other mode is stored (2 too, so that no other
    // computer unbinds the notebook). Nothing is written for a notebook that is not here; a file
    // that does not parse or changes meanwhile asks for a later pass. True when written.
    bool refreshSyncMode(const QString &topicId);
    // One notebook: a fresh context, its pass, a save. Answers the notes taken.
    qint64 syncNotebook(const QString &topicId);

private:
    // A library file: its object (nullopt when it does not parse or is not settled) and the version
    // read.
    struct LibraryFile
    {
        std::optional<QVariantMap> object;
        FileRev rev;
    };
    LibraryFile readLibraryFile(const QString &name, bool bookTags);
    // Compare-and-swap against the version read; true when written.
    bool writeLibraryFile(const QString &name, const QVariantMap &object, const FileRev &expected);
    void mergeBooks(QVariantList &books, bool &fileChanged, bool &localChanged);
    void mergeTags(QVariantList &tags, const QStringList &deleted, bool &fileChanged, bool &localChanged);
    // The remote usn of a notebook folder from its status; asks for another pass while the status
    // is not settled.
    qint64 remoteUsn(const QString &folder);
    void applyMetadata(const QVariantMap &meta);

    SyncedFolder &m_folder;
    PassState &m_state;
    CvModelTool &m_tool;
    fnd::UserDefaults &m_defaults;
    QHash<QString, int> &m_modesSeen;
    Hooks m_hooks;
};

} // namespace dropbox
