#pragma once
// Where credentials kept permanently live. The application's store is the user's secret service
// (SecretCredentialStore); tests put a store of their own in its place (WebCredentials), so that no
// test reads or writes the user's keyring.
// Thread contract: main thread.
#include "platform/web/WebCredential.h"
#include "platform/web/WebProtectionSpace.h"

#include <optional>

namespace ui {

class WebCredentialStore
{
public:
    virtual ~WebCredentialStore() = default;
    // Nothing when none is kept or the store cannot be reached.
    virtual std::optional<WebCredential> find(const WebProtectionSpace &space) = 0;
    // Answers whether the credential is kept; an unreachable store answers false and keeps nothing.
    virtual bool save(const WebProtectionSpace &space, const WebCredential &credential) = 0;
    virtual void remove(const WebProtectionSpace &space) = 0;
};

} // namespace ui
