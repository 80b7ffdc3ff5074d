#pragma once
// The note-service (Evernote) sync engine: sign-in and sign-out, the account, and the passes. A
// pass is a check of what changed (the check operation), the binding of the service's notebooks
// this computer lacks, then one note pass per notebook that needs one, all on one queue that runs
// one operation at a time; the engine's own steps run on the main thread.
//
// Timing (delayed calls on the main thread, by fnd::Clock): a pass ends when the queue is empty at
// a 1 s check; the next check waits syncInterval() seconds, then until the user has been idle for
// 10 s, and runs only with automatic sync on and cloud sync off. The service's rate limit cancels
// the pass and starts a new one after the wait it names, silently. Signing out waits for the
// running operation, then forgets the token, the connection and the account copy.
//
// The token lives in the token store, never in a log or a settings file; the service's address
// and this client's key come from the configuration (NoteServiceConfig). Without a key, Sign In
// says so ("NoteServiceNotConfigured").
//
// Thread contract: main thread only.
#include "model/EverNoteSyncManager.h"
#include "sync/evernote/EverNoteOperations.h"
#include "sync/evernote/NoteServiceSession.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fnd {
class OperationQueue;
class UserDefaults;
} // namespace fnd

class NoteServiceSignIn;

class EverNoteSyncEngine : public EverNoteSyncManager, public EverNoteEngineReports
{
public:
    struct Setup
    {
        NoteServiceConfig config; // NoteServiceConfig::load() in the application
        NoteServiceTransportOptions transport;
        std::shared_ptr<NoteServiceTokenStore> tokens;
        // Shows an alert titled "Error" with this message key and "OKButton".
        std::function<void(const QString &messageKey)> alert;
        // Opens the authorisation page (the system browser in the application).
        std::function<void(const QUrl &)> openBrowser;
        // Seconds since the user last touched the window (AppServices when empty).
        std::function<double()> idleSeconds;
        // The application's automatic-sync flag (AppStoreServices when empty).
        std::function<bool()> autoSync;
        // The application's sync mode (AppStoreServices when empty).
        std::function<int()> syncMode;
        // Makes the queue's operations; the engine's own when empty.
        std::function<std::unique_ptr<EverNoteOperations>(
            EverNoteEngineReports &, const NoteServiceAccount &)>
            operations;
        fnd::UserDefaults *defaults = nullptr; // the standard defaults when null
    };

    explicit EverNoteSyncEngine(Setup setup);
    ~EverNoteSyncEngine() override;
    EverNoteSyncEngine(const EverNoteSyncEngine &) = delete;
    EverNoteSyncEngine &operator=(const EverNoteSyncEngine &) = delete;

    // ---- Account ------------------------------------------------------------------------------
    std::optional<QVariantMap> userInfo() const override { return m_userInfo; }
    bool isAuthenticated() const override { return m_account.has_value(); }
    void authenticate() override { authenticateWith(nullptr); }
    void authenticateWithBlock(std::function<void()> done) override;
    // Starts the sign-in; `done` learns whether it succeeded.
    void authenticateWith(std::function<void(bool)> done);
    void logout() override;
    // The account's connection (token included) while signed in.
    const std::optional<NoteServiceAccount> &account() const { return m_account; }

    // ---- Passes -------------------------------------------------------------------------------
    void checkSync() override;
    void setSyncInterval(double seconds) override;
    bool isSyncing() const;
    void exportNotebook(const QVariantMap &info) override;
    // Exports asked for while signed out, waiting for a sign-in.
    int waitingExports() const { return int(m_pendingExportInfos.size()); }
    // The predicate of the notebooks a pass takes (one argument: the account's user name).
    static QString passPredicate(bool appModeZero, bool china);
    bool isCanceled() const { return m_canceled; }
    int currentSyncUsn() const { return m_currentSyncUsn; }
    const QString &topicSyncing() const { return m_topicSyncing; }

    // EverNoteEngineReports
    void checkSyncResult(const QVariantMap &result) override;
    void syncEvernote() override;
    void beginSyncTopic(const QString &topicid) override;
    void topicEditedDuringPass(const QString &topicid) override { topicSetDirty(topicid); }
    void syncUsn(const QVariantMap &info) override;
    int noteSyncMark(const QString &topicid, const QString &notebookGuid) const override;
    void syncError(const QVariantMap &error) override;
    // The failures kept for the cloud panel, oldest first (at most kKeptErrors).
    const QList<QVariantMap> &syncErrors() const { return m_errors; }
    static constexpr int kKeptErrors = 50;
    void rateLimitReached(double seconds) override;
    void deleteTopic(const QString &topicid) override;
    QVariantMap linkedMaps() const override;
    void setLinkedMaps(const QVariantMap &maps) override;

    void bindingNotebooks(const QStringList &notebooks, const QStringList &linked);
    void resumeSync();
    void preCheckSync();
    // A notebook gone from the service (DeleteNotebook {"topicid"}).
    void deleteNotebook(const QString &topicid);
    void topicSetDirty(const QString &topicid);
    // A bound notebook deleted here (DeleteTopicFromEvernote {"notebookGuid"}): moved into the
    // service's "VelloranceTrash" stack.
    void deleteTopicFromEvernote(const QString &notebookGuid);

    // Whether a next check, the end-of-pass timer, a resume are armed.
    bool nextCheckArmed() const;
    bool passTimerArmed() const;
    bool resumeArmed() const;

private:
    void signedIn(NoteServiceAccount account, std::function<void(bool)> done);
    void signInFailed(std::function<void(bool)> done);
    void readAccount(std::function<void(bool)> after);
    void accountRead(const QVariantMap &info);
    void waitSyncTimer();
    void armNextCheck(double seconds);
    void stopTimers();
    void arm(const QByteArray &action, double seconds, std::function<void()> fn);
    void disarm(const QByteArray &action);
    void finishLogout();
    // Another account's numbers mean nothing: the next passes read every note again.
    void clearNoteSyncMarks();
    void post(const QString &name);
    double idleSeconds() const;
    bool autoSync() const;
    bool cloudSyncOn() const;
    int appSyncMode() const;
    EverNoteOperations &operations();

    Setup m_setup;
    NoteServiceSession m_session;
    std::unique_ptr<QObject> m_guard; // drops main-thread work queued after the engine is gone
    std::unique_ptr<fnd::OperationQueue> m_queue;
    std::unique_ptr<fnd::OperationQueue> m_accountQueue;
    std::unique_ptr<EverNoteOperations> m_operations;
    QPointer<NoteServiceSignIn> m_signIn;
    std::optional<NoteServiceAccount> m_account;
    std::optional<QVariantMap> m_userInfo;
    QList<QVariantMap> m_pendingExportInfos;
    QSet<QByteArray> m_armed;
    bool m_canceled = false;
    bool m_loggingOut = false;
    int m_currentSyncUsn = 0;
    QString m_topicSyncing;
    bool m_topicSyncingDirty = false;
    int m_uploadCount = 0;
    int m_downloadCount = 0;
    int m_recognizeCount = 0;
    QList<QVariantMap> m_errors;
};
