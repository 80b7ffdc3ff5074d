/*
 * Implements the token store on the desktop's secret service, with the schema and the host
 * together identifying one secret.
 */
#include "sync/evernote/NoteServiceTokenStore.h"

#include "platform/services/SecretItem.h"

namespace {

const QString kSchema = QStringLiteral("org.vellorance.NoteService");

// Shared by finding, storing and removing: if the attributes differed between them, a stored token
// could no longer be found or removed.
services::SecretItem::Attributes attributesOf(const QString &host)
{
    return { { QStringLiteral("host"), host } };
}

class DesktopTokenStore : public NoteServiceTokenStore
{
public:
    std::optional<QString> find(const QString &host) override
    {
        return services::SecretItem::find(kSchema, attributesOf(host));
    }
    bool keep(const QString &host, const QString &token) override
    {
        // The label is for people browsing their secrets; lookups go by the attributes.
        return services::SecretItem::store(
            kSchema, attributesOf(host), QStringLiteral("Vellorance note service: %1").arg(host), token);
    }
    void forget(const QString &host) override { services::SecretItem::remove(kSchema, attributesOf(host)); }
};

} // namespace

std::shared_ptr<NoteServiceTokenStore> NoteServiceTokenStore::desktop()
{
    return std::make_shared<DesktopTokenStore>();
}
