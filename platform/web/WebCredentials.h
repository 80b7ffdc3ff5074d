#pragma once
// The credentials web views answer challenges with, kept as their persistence says: None is never
// kept, Session lives in this process's memory, Permanent goes to the permanent store (the user's
// secret service unless a test replaced it) and is also held for the session, so one run asks the
// service once per space. Nothing here is ever logged.
// Thread contract: main thread.
#include "platform/web/WebCredential.h"
#include "platform/web/WebProtectionSpace.h"

#include <memory>
#include <optional>

namespace ui {

class WebCredentialStore;

class WebCredentials
{
public:
    // The session's credential for `space`, else the permanent store's.
    static std::optional<WebCredential> find(const WebProtectionSpace &space);
    static void keep(const WebProtectionSpace &space, const WebCredential &credential);
    // Drops the session's credential for `space` (a server refused it); the permanent one stays
    // until the user gives another.
    static void forgetForSession(const WebProtectionSpace &space);
    // Forgets every session credential.
    static void clearSession();

    // Puts `store` in place of the secret service (tests); null puts the secret service back.
    static void setPermanentStore(std::unique_ptr<WebCredentialStore> store);
};

} // namespace ui
