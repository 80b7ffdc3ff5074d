#pragma once
// The note-service (Evernote) sync engine as the store sees it: the signed-in account and the
// request for a sync pass. Until the engine is built no account is ever signed in.
//
// Thread contract: called on the main thread.
#include "base/CallTrace.h"

#include <QVariantMap>

#include <optional>

class EverNoteSyncManager
{
public:
    virtual ~EverNoteSyncManager() = default;
    // The signed-in account ("username", "userid", "privilege", "ischina", "email"), or nullopt
    // when no account is signed in.
    virtual std::optional<QVariantMap> userInfo() const { return std::nullopt; }
    // Look for changes when automatic sync is on and cloud sync is off.
    virtual void checkSync() { }
    // Starts the account's sign-in (the engine signs in); signs it out. Until the engine is built
    // both are recorded calls (CallTrace).
    virtual void authenticate() { CallTrace::record(QStringLiteral("EverNoteSyncManager::authenticate")); }
    virtual void logout() { CallTrace::record(QStringLiteral("EverNoteSyncManager::logout")); }
};
