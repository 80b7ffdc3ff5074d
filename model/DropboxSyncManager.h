#pragma once
// The Dropbox sync engine as the store and the shell see it. Until the engine is built (its worker
// thread, metadata table and sync passes override these) no account is linked: the Dropbox service
// is not reachable from here. Tests link an account with linkAccountForTesting().
//
// Thread contract: called on the main thread; the engine queues its work and returns at once.
#include "base/CallTrace.h"
#include "model/SyncInterval.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class DropboxSyncManager
{
public:
    virtual ~DropboxSyncManager() = default;
    // A notebook's sync mode changed: bring the engine's entry for it up to date.
    virtual void refreshSyncMode(const QString &topicId) { Q_UNUSED(topicId); }
    // Start a sync pass now, as asked for by the user.
    virtual void checkSync() { }
    // Exports notebook {topicid} into the Dropbox folder {storePath} on the engine's thread. Until
    // the engine is built it is a recorded call (CallTrace).
    virtual void exportNotebook(const QVariantMap &info)
    {
        CallTrace::record(QStringLiteral("DropboxSyncManager::exportNotebook:"), info);
    }
    // Starts the account's sign-in (the engine links the account); signs it out. Until the engine is built
    // both are recorded calls (CallTrace); logout also unlinks a test account.
    virtual void authenticate() { CallTrace::record(QStringLiteral("DropboxSyncManager::authenticate")); }
    virtual void logout()
    {
        CallTrace::record(QStringLiteral("DropboxSyncManager::logout"));
        m_testAccount.clear();
    }
    // Starts linking an account against the main window and calls `done` once the attempt ended.
    // The stand-in links nothing and calls `done` at once.
    virtual void authenticateWithBlock(std::function<void()> done)
    {
        CallTrace::record(QStringLiteral("DropboxSyncManager::authenticateWithBlock:"));
        if (done)
            done();
    }
    // Whether an account is linked (the account list is not empty).
    virtual bool isAuthenticated() const { return !linkedAccounts().isEmpty(); }
    // The client library's linked accounts (their user ids).
    virtual QStringList linkedAccounts() const
    {
        return m_testAccount.isEmpty() ? QStringList {} : QStringList { m_testAccount };
    }
    // {"username", "userid"} of the linked account, nullopt when none is linked.
    virtual std::optional<QVariantMap> userInfo() const
    {
        if (m_testAccount.isEmpty())
            return std::nullopt;
        return QVariantMap { { QStringLiteral("username"), m_testAccount },
            { QStringLiteral("userid"), m_testAccount } };
    }
    // The periodic check interval in seconds; 0 or less is kept as one year. Setting it saves it
    // (SyncInterval) and asks for a check.
    double syncInterval() const { return m_syncInterval; }
    virtual void setSyncInterval(double seconds)
    {
        m_syncInterval = SyncInterval::save(seconds);
        checkSync();
    }

    // Test switch: links an account of that user name (empty: none).
    void linkAccountForTesting(const QString &userName) { m_testAccount = userName; }

private:
    QString m_testAccount;
    double m_syncInterval = SyncInterval::saved(SyncInterval::kNever);
};
