#pragma once
// Credentials kept permanently in the user's secret service (libsecret), one item per protection
// space, found by its attributes. The secret holds the user name and password together; neither is
// ever logged. Without a reachable service every call fails soft: nothing found, nothing kept, one
// warning line naming the host only.
// Thread contract: main thread (the calls block on the session bus for a moment).
#include "platform/web/WebCredentialStore.h"

namespace ui {

class SecretCredentialStore : public WebCredentialStore
{
public:
    std::optional<WebCredential> find(const WebProtectionSpace &space) override;
    bool save(const WebProtectionSpace &space, const WebCredential &credential) override;
    void remove(const WebProtectionSpace &space) override;
};

} // namespace ui
