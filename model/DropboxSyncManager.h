#pragma once
// The Dropbox sync engine as the store sees it. Only the two calls the notebook record makes
// exist here; the engine's own work (its worker thread, metadata table and sync passes) is built
// with the Dropbox sync and overrides them.
//
// Thread contract: called on the main thread; the engine queues its work and returns at once.
#include "base/CallTrace.h"

#include <QString>

class DropboxSyncManager
{
public:
    virtual ~DropboxSyncManager() = default;
    // A notebook's sync mode changed: bring the engine's entry for it up to date.
    virtual void refreshSyncMode(const QString &topicId) { Q_UNUSED(topicId); }
    // Start a sync pass now, as asked for by the user.
    virtual void checkSync() { }
    // Starts the account's sign-in (the engine links the account); signs it out. Until the engine is built
    // both are recorded calls (CallTrace).
    virtual void authenticate() { CallTrace::record(QStringLiteral("DropboxSyncManager::authenticate")); }
    virtual void logout() { CallTrace::record(QStringLiteral("DropboxSyncManager::logout")); }
};
