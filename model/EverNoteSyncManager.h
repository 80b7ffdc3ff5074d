#pragma once
// The note-service (Evernote) sync engine as the store sees it: the signed-in account and the
// request for a sync pass. Until the engine is built no account is ever signed in.
//
// Thread contract: called on the main thread.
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
};
