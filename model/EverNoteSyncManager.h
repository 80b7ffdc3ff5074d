#pragma once
// The note-service (Evernote) sync engine as the store and the shell see it: the signed-in account,
// sign-in and sign-out, the periodic check interval and the request for a sync pass. Until the
// engine is built no account is ever signed in (the service is not reachable from here); engines
// that override userInfo() are signed in exactly while it answers an account.
//
// Thread contract: called on the main thread.
#include "base/CallTrace.h"
#include "model/SyncInterval.h"

#include <QVariantMap>

#include <functional>
#include <optional>

class EverNoteSyncManager
{
public:
    virtual ~EverNoteSyncManager() = default;
    // The signed-in account ("username", "userid", "privilege", "ischina", "email"), or nullopt
    // when no account is signed in.
    virtual std::optional<QVariantMap> userInfo() const { return std::nullopt; }
    // Whether an account is signed in.
    virtual bool isAuthenticated() const { return userInfo().has_value(); }
    // Look for changes when automatic sync is on and cloud sync is off.
    virtual void checkSync() { }
    // Starts the account's sign-in (the engine signs in); signs it out. Until the engine is built
    // both are recorded calls (CallTrace).
    virtual void authenticate() { CallTrace::record(QStringLiteral("EverNoteSyncManager::authenticate")); }
    virtual void logout() { CallTrace::record(QStringLiteral("EverNoteSyncManager::logout")); }
    // Starts the sign-in against the main window and calls `done` once it ended. The stand-in
    // signs nobody in and calls `done` at once.
    virtual void authenticateWithBlock(std::function<void()> done)
    {
        CallTrace::record(QStringLiteral("EverNoteSyncManager::authenticateWithBlock:"));
        if (done)
            done();
    }
    // Queues the import of chosen service notes into notebook `topicid` under `root`; the end is
    // posted as EvernoteImportFinished {"importOK"}. Until the engine is built it is a recorded
    // call (CallTrace) and nothing is posted.
    virtual void importNoteList(const QVariantList &notes, const QString &topicid, const QString &rootNoteId)
    {
        CallTrace::record(QStringLiteral("EverNoteSyncManager::importNoteList:toTopic:withRootNote:"),
            { { QStringLiteral("notelist"), notes }, { QStringLiteral("topicid"), topicid },
                { QStringLiteral("rootnote"), rootNoteId } });
    }
    // Exports notebook {topicid} as one note into the service notebook {notebookGuid} on the
    // engine's thread. Until the engine is built it is a recorded call (CallTrace).
    virtual void exportNotebook(const QVariantMap &info)
    {
        CallTrace::record(QStringLiteral("EverNoteSyncManager::exportNotebook:"), info);
    }
    // The periodic check interval in seconds; 0 or less is kept as one year. Setting it saves it
    // (SyncInterval); the engine restarts its check timer while signed in.
    double syncInterval() const { return m_syncInterval; }
    virtual void setSyncInterval(double seconds) { m_syncInterval = SyncInterval::save(seconds); }

protected:
    // The interval in memory only (an engine's default when none is saved).
    void keepSyncInterval(double seconds) { m_syncInterval = SyncInterval::normalized(seconds); }

private:
    double m_syncInterval = SyncInterval::saved(SyncInterval::kNever);
};
