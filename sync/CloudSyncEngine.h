#pragma once
// The cloud sync engine's parts, put together: its threads, the suspension counter, the two step
// gates, the record cache (opened on the worker at start), the error log, the setup flow and the
// account's service. iCloudSyncManager is the face the rest of the application sees.
//
// Start: the worker opens the record cache (a cache that cannot open turns sync off, said in the
// status line), then runs the start-up block. Without an account nothing is sent and no alert
// shows; signing in makes the service, checks the user (a changed account resets and waits for
// the user's choice) and walks the flow.
//
// Thread contract: made and destroyed on the main thread; the accessors from any thread unless
// noted.
#include "sync/CloudError.h"
#include "sync/CloudFetcher.h"
#include "sync/CloudMerger.h"
#include "sync/CloudRecordCache.h"
#include "sync/CloudRecordService.h"
#include "sync/CloudSetupFlow.h"
#include "sync/CloudUserMap.h"
#include "sync/CouchAccount.h"
#include "sync/NotebookUploader.h"
#include "sync/StepGate.h"
#include "sync/SuspendCounter.h"
#include "sync/SyncErrorLog.h"
#include "sync/SyncPassScheduler.h"
#include "sync/SyncThreads.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace fnd {
class UserDefaults;
}

namespace cloud {

class CloudSyncEngine
{
public:
    struct Setup
    {
        fnd::UserDefaults *defaults = nullptr; // the standard defaults when null
        QString cacheFolder; // where "VLCloudCache.sqlite" lives
        std::function<std::shared_ptr<CloudRecordService>(const CouchAccount &)> makeService;
        // The kept password of an account, or empty (main thread).
        std::function<QString(const QUrl &server, const QString &user)> storedPassword;
        // Shows an alert with a message key (main thread).
        std::function<void(const QString &messageKey)> alert;
        // Asks whether this computer's notebooks go to `user`, an account other than the one the
        // cache belonged to; `answer(true)` uploads, `answer(false)` keeps them here (main thread).
        std::function<void(const QString &user, std::function<void(bool upload)> answer)> askAccountChange;
    };

    explicit CloudSyncEngine(Setup setup);
    ~CloudSyncEngine();
    CloudSyncEngine(const CloudSyncEngine &) = delete;
    CloudSyncEngine &operator=(const CloudSyncEngine &) = delete;

    SyncThreads &threads() { return m_threads; }
    SuspendCounter &counter() { return m_counter; }
    SyncErrorLog &errors() { return m_errors; }
    CloudSetupFlow &flow() { return *m_flow; }
    CloudFetcher &fetcher() { return *m_fetcher; }
    SyncPassScheduler &scheduler() { return *m_scheduler; }
    // After a failed upload that met no server: the status check comes this much later.
    static constexpr int kNetworkRetryMs = 10000;
    const std::shared_ptr<StepGate> &fetchGate() const { return m_fetchGate; }

    // --- Account (main thread) ------------------------------------------------------------------
    // Signs in with the account; `done` runs on the main thread with the outcome (NotAuthenticated:
    // the name or password is wrong; ZoneNotFound and others come later through the status line).
    void signIn(const CouchAccount &account, std::function<void(const CloudError &)> done);
    void signOut();
    // The account's address and user as saved (no password).
    CouchAccount savedAccount() const;
    bool isAuthenticated() const { return m_signedIn; }
    QString currentUser() const;
    // The user's answer to the account question: upload lets the passes run; keeping the notebooks
    // here leaves uploads held, and the question comes back at the next start or sign-in.
    void answerAccountChange(bool upload);

    // --- Users (main thread) ---------------------------------------------------------------------
    // A user's {"id", "name", "email", "phone"}: from the user map when it has the user (a cached
    // entry without a name answers at once and is looked up again for the next caller), else from
    // the server, kept in the map. Called once: with the entry, with an error, or with neither
    // while there is no account.
    void fetchUserRecord(
        const QString &recordName, std::function<void(const QVariantMap &, const CloudError &)> completion);
    CloudUserMap &users() { return *m_users; }
    // Writes the user map into the defaults.
    void saveStatus() { m_users->save(); }

    // --- Status -----------------------------------------------------------------------------------
    QString syncStatus() const;
    // The book files' line; no book file moves until they are built.
    QString docStatus() const;
    bool isSyncing() const;
    // Why sync is off, as a string key ("" when it is not).
    QString offReason() const;
    void setFetchStatus(const QString &key);
    // Main thread: the status check (a fetch and a pass once set up).
    void checkSync();
    void warnAboutAccount();

    // --- Record cache -----------------------------------------------------------------------------
    // On the worker: the entry of `key`, or nullopt.
    void queryCache(const QString &key, std::function<void(const std::optional<CacheEntry> &)> block);

private:
    std::shared_ptr<CloudRecordService> service() const;
    void setService(std::shared_ptr<CloudRecordService> service);
    void startUp();
    void observeWorkerSaves();
    // The uploader and the pass scheduler, with the marks and saves that start passes.
    void makeUploads();
    void recoverFromUpload(const CloudError &error);
    // The worker's note context; null without a store (worker only).
    static store::Context *workerNotes();
    void askAboutAccountChange();
    fnd::UserDefaults &defaults() const { return *m_setup.defaults; }

    Setup m_setup;
    SyncThreads m_threads;
    SuspendCounter m_counter;
    std::shared_ptr<StepGate> m_setupGate;
    std::shared_ptr<StepGate> m_fetchGate;
    SyncErrorLog m_errors;
    std::unique_ptr<CloudSetupFlow> m_flow;
    std::unique_ptr<CloudUserMap> m_users;
    std::unique_ptr<CloudMerger> m_merger; // worker only
    std::unique_ptr<CloudFetcher> m_fetcher;
    std::unique_ptr<NotebookUploader> m_uploader; // worker only
    std::unique_ptr<SyncPassScheduler> m_scheduler;
    std::pair<std::weak_ptr<store::Context>, int> m_mainSaveObserver;
    std::unique_ptr<CloudRecordCache> m_cache; // worker only
    std::unique_ptr<QObject> m_mainGuard; // drops main-thread work queued after the engine is gone
    std::atomic<bool> m_signedIn { false };
    std::atomic<bool> m_cacheFailed { false };
    bool m_askingAboutAccount = false; // main thread
    mutable std::mutex m_lock; // guards the three below
    std::shared_ptr<CloudRecordService> m_service;
    QString m_fetchStatus;
    QString m_user;
};

} // namespace cloud
