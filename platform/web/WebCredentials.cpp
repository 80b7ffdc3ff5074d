/*
 * Looks credentials up in two layers: a process-wide hash under the space's key(), then the
 * permanent store. find() copies a permanent hit into the hash, and keep() updates one or both
 * layers as the persistence asks. Both layers are function statics, created on first use.
 */
#include "platform/web/WebCredentials.h"

#include "platform/web/SecretCredentialStore.h"

#include <QHash>

namespace ui {

namespace {

QHash<QString, WebCredential> &session()
{
    static QHash<QString, WebCredential> kSession;
    return kSession;
}

std::unique_ptr<WebCredentialStore> &permanent()
{
    // Made on first use: a run that never meets a challenge never talks to the secret service.
    static std::unique_ptr<WebCredentialStore> kStore;
    if (!kStore)
        kStore = std::make_unique<SecretCredentialStore>();
    return kStore;
}

} // namespace

std::optional<WebCredential> WebCredentials::find(const WebProtectionSpace &space)
{
    const auto held = session().constFind(space.key());
    if (held != session().constEnd())
        return *held;
    std::optional<WebCredential> kept = permanent()->find(space);
    // A miss is not cached, so the next find() for this space asks the store again.
    if (kept)
        session().insert(space.key(), *kept);
    return kept;
}

void WebCredentials::keep(const WebProtectionSpace &space, const WebCredential &credential)
{
    switch (credential.persistence) {
    case WebCredential::Persistence::None:
        // Drops an older session entry but leaves the permanent one, which a later find() can
        // still return.
        session().remove(space.key());
        return;
    case WebCredential::Persistence::Session:
        session().insert(space.key(), credential);
        return;
    case WebCredential::Persistence::Permanent:
        session().insert(space.key(), credential);
        permanent()->save(space, credential);
        return;
    }
}

void WebCredentials::forgetForSession(const WebProtectionSpace &space)
{
    session().remove(space.key());
}

void WebCredentials::clearSession()
{
    session().clear();
}

void WebCredentials::setPermanentStore(std::unique_ptr<WebCredentialStore> store)
{
    // The session hash is left alone, so credentials already read from the previous store still
    // answer until they are dropped there.
    permanent() = store ? std::move(store) : std::make_unique<SecretCredentialStore>();
}

} // namespace ui
