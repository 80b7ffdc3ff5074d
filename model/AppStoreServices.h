#pragma once
// The store members of the application delegate: the model, the one store of the main model
// (Application data folder / "Vellorances.sqlite"), the main context, one context per other
// thread, the merge of background saves into the main context, the quit-time save, the
// application-wide sync mode, new ids, and the background task manager. The application shell
// owns one instance and makes it current(); CvModelTool and the undo groups reach it there.
//
// Store opening: the first request opens the store; when that fails, the error (domain
// "com.vellorance", code 9999) goes to the error presenter, no context exists, and the next
// request tries again. A file in place of the data folder is never removed or replaced.
//
// Per-thread contexts: the table is keyed by the thread object and an entry is valid only while
// that very thread object lives and runs, so a new thread never inherits the context of a
// finished one, even when the system hands it the same thread id or the same object address.
// Entries of finished threads are dropped by the next request from another thread.
//
// Merges: a background worker registers a did-save observer on its own context that calls
// mergeChangesToMain (waits for the main thread) or queueMergeToMain (does not wait). A merge never
// becomes part of an undo step: registration is off while it is applied.
//
// Thread contract: managedObjectContext(), the merge, saveAction(), the quit handlers and
// setSyncMode() on the main thread; managedObjectContextAsync(), persistentStoreCoordinator(),
// GetUUID() and the accessors from any thread.
#include "platform/store/Context.h"
#include "platform/store/StoreCoordinator.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AsyncTaskManager;
class DropboxSyncManager;
class EverNoteSyncManager;
class StoreUndoManager;

class AppStoreServices
{
public:
    // An error shown to the user (the platform's error object).
    struct PresentedError
    {
        QString domain;
        int code = 0;
        QString localizedDescription;
        QString failureReason;
        std::optional<store::StoreError> underlying;
    };
    // Shows the error; answers true when the presentation dealt with it (the user chose a
    // recovery), which cancels a quit.
    using ErrorPresenter = std::function<bool(const PresentedError &)>;
    // Shows the quit alert; answers the index of the button chosen.
    using QuitAlert
        = std::function<int(const QString &message, const QString &information, const QStringList &buttons)>;

    // `dataFolder` empty: the application data folder of the user (fnd::StandardFolders).
    explicit AppStoreServices(const QString &dataFolder = {});
    ~AppStoreServices();
    AppStoreServices(const AppStoreServices &) = delete;
    AppStoreServices &operator=(const AppStoreServices &) = delete;

    static AppStoreServices *current();
    static void setCurrent(AppStoreServices *services);

    // --- Launch and quit ------------------------------------------------------------------------
    // The launch duties toward the store, in order: read the sync mode and the auto-sync flag,
    // open the store through the main context, initialise the sync mode once, create the
    // background task manager, switch new installs to the cloud mode, run the 1.7.0 update while
    // cloud sync is off.
    void applicationDidFinishLaunching();
    enum class TerminateReply { Now, Cancel };
    TerminateReply applicationShouldTerminate();
    // The store part of will-terminate: one more save through CvModelTool.
    void applicationWillTerminate();

    // --- The store ------------------------------------------------------------------------------
    QString applicationDocumentsDirectory() const;
    QString storePath() const;
    std::shared_ptr<const store::StoreModel> managedObjectModel() const;
    std::shared_ptr<store::StoreCoordinator> persistentStoreCoordinator();
    std::shared_ptr<store::Context> managedObjectContext();
    std::shared_ptr<store::Context> managedObjectContextAsync();
    std::shared_ptr<store::Context> managedObjectContextEvernote() { return managedObjectContextAsync(); }
    // The main context's undo stack (null before the main context exists).
    StoreUndoManager *windowWillReturnUndoManager() const { return m_undoManager.get(); }

    // Did-save handler of a worker: merges on the main thread and waits until it has run.
    void mergeChangesToMain(const store::SaveEvent &event);
    // Same, without waiting (the background task thread's handler).
    void queueMergeToMain(const store::SaveEvent &event);
    void mergeChangesOnMain(const store::SaveEvent &event);

    // Menu "Save": saves the main context; a failure is presented and the changes stay.
    void saveAction();

    // --- Sync mode and services -----------------------------------------------------------------
    int syncMode() const { return m_syncMode.load(); }
    // Resets the sync bookkeeping of every note and notebook and stores the new mode. Answers
    // false, keeping the old mode, when there is no store or the save of the reset failed.
    bool setSyncMode(int mode);
    // The mode in memory only, nothing reset or stored (the 1.7.0 update's switch to mode 1,
    // which holds for this run).
    void setSyncModeInMemory(int mode) { m_syncMode = mode; }
    bool autoSync() const { return m_autoSync.load(); }
    void setAutoSync(bool autoSync);
    QString GetUUID() const;
    AsyncTaskManager *asyncTaskManager() const { return m_asyncTaskManager.get(); }
    // The sync engines the records talk to (not owned; null until the shell sets them, and then
    // calls to them are skipped).
    DropboxSyncManager *dropboxSyncManager() const { return m_dropboxSyncManager; }
    void setDropboxSyncManager(DropboxSyncManager *engine) { m_dropboxSyncManager = engine; }
    EverNoteSyncManager *evernoteSyncManager() const { return m_evernoteSyncManager; }
    void setEvernoteSyncManager(EverNoteSyncManager *engine) { m_evernoteSyncManager = engine; }

    // --- Hooks of the application shell ---------------------------------------------------------
    void setErrorPresenter(ErrorPresenter presenter) { m_presentError = std::move(presenter); }
    void setQuitAlert(QuitAlert alert) { m_quitAlert = std::move(alert); }
    // Commits pending edits of editors before a save; false keeps the quit from going ahead.
    void setCommitEditing(std::function<bool()> commit) { m_commitEditing = std::move(commit); }
    // Whether the note service is signed in (read once at launch).
    void setNoteServiceSignedIn(std::function<bool()> query) { m_noteServiceSignedIn = std::move(query); }
    // The 1.7.0 data update, run at launch while cloud sync is off.
    void setVersion170Update(std::function<void()> update) { m_version170Update = std::move(update); }
    // Launch steps of the shell that must sit between the store's own: `afterStoreOpened` runs
    // right after the main context was made (the note service engine is made there, before the
    // initial sync mode asks it), `beforeCloudModeSet` after the task manager was made and before
    // the cloud-mode flags are first written (the launch prompts read them as they stood).
    void setAfterStoreOpened(std::function<void()> hook) { m_afterStoreOpened = std::move(hook); }
    void setBeforeCloudModeSet(std::function<void()> hook) { m_beforeCloudModeSet = std::move(hook); }

    // Number of per-thread contexts in the table (tests and leak checks).
    int asyncContextCount() const;

private:
    struct ThreadEntry
    {
        QPointer<QThread> thread;
        std::shared_ptr<store::Context> context;
    };
    PresentedError openError(const QString &reason, const std::optional<store::StoreError> &underlying) const;
    PresentedError saveError(const store::StoreError &error) const;
    bool present(const PresentedError &error) const;
    bool commitEditing(const char *action) const;

    QString m_dataFolder;
    QMutex m_openLock; // opening the store once, from whichever thread asks first
    std::shared_ptr<store::StoreCoordinator> m_coordinator;
    std::shared_ptr<store::Context> m_mainContext;
    std::unique_ptr<StoreUndoManager> m_undoManager;
    mutable QMutex m_tableLock; // guards m_asyncContexts only; never held while a context is made
    QHash<QThread *, ThreadEntry> m_asyncContexts;
    std::atomic<int> m_syncMode { 0 };
    std::atomic<bool> m_autoSync { true };
    std::unique_ptr<AsyncTaskManager> m_asyncTaskManager;
    DropboxSyncManager *m_dropboxSyncManager = nullptr;
    EverNoteSyncManager *m_evernoteSyncManager = nullptr;
    std::unique_ptr<QObject> m_mainGuard; // queued merges are dropped once this instance is gone

    ErrorPresenter m_presentError;
    QuitAlert m_quitAlert;
    std::function<bool()> m_commitEditing;
    std::function<bool()> m_noteServiceSignedIn;
    std::function<void()> m_version170Update;
    std::function<void()> m_afterStoreOpened;
    std::function<void()> m_beforeCloudModeSet;
};
