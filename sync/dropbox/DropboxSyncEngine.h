#pragma once
// The synced-folder engine: notebooks travel between computers through a folder that a file-sync
// client keeps in step (Dropbox's, Syncthing's, a cloud drive's). It links the folder (the user's
// choice, kept in "corvane_syncedfolder"), owns the two worker threads at priority 0.1 (the notes
// thread, only while cloud sync is off, for the notebook and book-tag passes; the file thread),
// schedules the passes, merges what the notes thread saves into the main context, and reports its
// state to the settings screens.
//
// Scheduling (main thread, delayed calls that cancel their own kind before rescheduling):
// - an edit (TopicSetDirty) asks for the gate 5 s after the last one; checkSync() 0.2 s from now;
//   the periodic pass every syncInterval() seconds (a pass still running re-checks every 1 s);
// - the gate waits until the user has been idle for 10 s (re-checking every 10 s) unless the pass
//   was asked for by hand, saves the main context and queues the pass on the notes thread: the
//   notebook pass in the file-sync mode with automatic sync on, else the book-tag pass;
// - with cloud sync on there is no notes thread: no notebook pass is queued and `syncing` clears.
// States: unlinked (status 0, no userInfo, nothing scheduled); linked (threads running, passes as
// above); a pass moves `syncing` false -> true (gate) -> false (pass finished or deferred).
//
// Worker saves reach the main context through WorkerSaveMerge; the notes thread waits for the main
// thread's save, merge and clean-up unless less than 20 MiB of memory is available. A pass that
// ends early (PassAbort: the thread cancelled, a file that failed) unwinds to the pass entry on the
// notes thread; no exception crosses a thread.
//
// Thread contract: the public operations on the main thread.
#include "model/DropboxSyncManager.h"
#include "sync/dropbox/PassState.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <memory>

namespace fnd {
class UserDefaults;
class WorkerThread;
} // namespace fnd
namespace store {
struct SaveEvent;
}

namespace dropbox {

class BookFileTables;
class SyncedFolder;

class DropboxSyncEngine : public DropboxSyncManager
{
public:
    struct Setup
    {
        fnd::UserDefaults *defaults = nullptr; // the standard defaults when null
        // Folders the synced folder may not be, nor lie inside (the library's documents folder,
        // the data folder).
        QStringList libraryFolders;
        // Shows an alert with a message key.
        std::function<void(const QString &messageKey)> alert;
        // Seconds since the user last touched the window (AppServices when empty).
        std::function<double()> idleSeconds;
        // Where synced books land, and the private scratch folder (the standard folders when
        // empty).
        QString documentsFolder;
        QString temporaryFolder;
    };
    static const QString kFolderKey; // "corvane_syncedfolder"

    explicit DropboxSyncEngine(Setup setup);
    ~DropboxSyncEngine() override;
    DropboxSyncEngine(const DropboxSyncEngine &) = delete;
    DropboxSyncEngine &operator=(const DropboxSyncEngine &) = delete;

    // ---- Account: the linked folder ----------------------------------------------------------
    // Opens the folder choice (at ~/Dropbox when it exists) and links the folder chosen.
    void authenticate() override { authenticateWithBlock(nullptr); }
    void authenticateWithBlock(std::function<void()> done) override;
    // Links `folder`; an unwritable folder, or one of the library's folders or inside one, is
    // refused with an alert ("SyncedFolderUnwritable", "SyncedFolderInLibrary"). Answers whether
    // it linked.
    bool link(const QString &folder);
    void logout() override { shutdown(); }
    // Stops the passes, waits until both threads have finished, and forgets the folder.
    void shutdown();
    bool isAuthenticated() const override { return m_folder != nullptr; }
    QStringList linkedAccounts() const override;
    std::optional<QVariantMap> userInfo() const override;
    SyncedFolder *folder() const { return m_folder.get(); }
    // `observer` is told (main thread) after a folder was linked or forgotten; answers an id for
    // removal.
    int addAccountObserver(std::function<void()> observer);
    void removeAccountObserver(int id);

    // ---- Passes ------------------------------------------------------------------------------
    void checkSync() override;
    void setSyncInterval(double seconds) override;
    void periodicalSync();
    void updateSync();
    void updateSync15();
    void delayUpdateSync();
    // Status bits (SyncedFolder::StatusBit); 0 when unlinked.
    int dropboxStatus() const;
    bool isSyncing() const { return m_syncing.load() || m_scheduleSync.load(); }
    // Notebooks marked dirty since the current pass began (main thread).
    const QStringList &dirtyTopics() const { return m_dirtyTopics; }
    // Runs `block` on the notes thread (tests wait for the passes queued before it).
    void performOnNotesThread(std::function<void()> block);
    void performOnFileThread(std::function<void()> block);

    // ---- Books from the folder (BookFilePass) --------------------------------------------------
    // Folder paths are the folder's own ("/" its top, "/Course" a folder in it).
    BookFileTables &bookFiles() { return *m_bookFiles; }
    // Chooses a folder for book sync, or drops it (its recorded files stay recorded); either runs
    // a pass at once when the list changed.
    void addSyncPath(const QString &path);
    void removeSyncPath(const QString &path);
    // Asks for one item (a file or folder) until quit: a book deleted here under that name comes
    // back, and the name leaves "corvane_filteredfiles".
    void addTempSyncPath(const QString &path);
    // A book-file pass now, and every 60 s.
    void periodicalSyncBooks();
    // The next book-file pass in 5 s (files wait).
    void delayPeriodicalSyncBooks();

    // ---- Notebook export and sync mode ---------------------------------------------------------
    // Writes notebook {"topicid"} as "<export name>.vellorances.opf" into folder {"storePath"} (the
    // top of the synced folder without one), on the file thread.
    void exportNotebook(const QVariantMap &info) override;
    // Publishes the notebook's sync mode for the other computers, on the notes thread (the file
    // thread while cloud sync is on and there is no notes thread).
    void refreshSyncMode(const QString &topicId) override;

private:
    void startSync();
    void stopThreads();
    void accountChanged();
    void topicSetDirty(const QString &topicId);
    double idleSeconds() const;
    // On the notes thread.
    void runPass(bool notebooks);
    void observeWorkerSaves();
    void mergeToMain(const store::SaveEvent &event);
    void saveAndRefresh(const QString &topicId);
    // On the main thread.
    void afterMerge(const QStringList &dirtyNotes);
    void downloadUpdate(qint64 downloads);
    // On the file thread.
    void runFilePass();
    void runExport(const QVariantMap &info);
    // On the main thread: a notebook package arrived in the documents folder.
    void packageArrived(const QString &path, const QString &topicId);

    Setup m_setup;
    std::unique_ptr<QObject> m_mainGuard; // drops main-thread work queued after the engine is gone
    std::unique_ptr<SyncedFolder> m_folder;
    std::unique_ptr<BookFileTables> m_bookFiles;
    std::unique_ptr<fnd::WorkerThread> m_notesThread;
    std::unique_ptr<fnd::WorkerThread> m_fileThread;
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_syncing { false };
    std::atomic<bool> m_scheduleSync { false };
    std::atomic<bool> m_passRuns { false };
    bool m_manualSync = false; // main thread
    QStringList m_dirtyTopics; // main thread
    PassState m_state; // notes thread
    QHash<QString, int> m_modesSeen; // notes thread
    QHash<int, std::function<void()>> m_accountObservers; // main thread
    int m_nextObserver = 0;
    bool m_observing = false; // notes thread
};

} // namespace dropbox
