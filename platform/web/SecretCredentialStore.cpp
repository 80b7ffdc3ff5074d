/*
 * Keeps each credential as one libsecret item, located by attributes built from the protection
 * space. Finding, saving and removing follow the same path: build the attribute table, make the
 * blocking call, release the table, then check the error. The user name and password travel as one
 * compact JSON object, written by save() and parsed back by find(). Errors go to warn(), which
 * logs and frees them.
 */
#include "platform/web/SecretCredentialStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

// GLib's headers use `signals` as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace ui {

namespace {

Q_LOGGING_CATEGORY(lcSecrets, "vellorance.web.secrets")

const SecretSchema *schema()
{
    // The attribute names and types must agree with the table attributesOf() builds, and the null
    // entry ends the list. Changing the schema name would leave items kept earlier unfound.
    static const SecretSchema kSchema = { "org.vellorance.WebCredential", SECRET_SCHEMA_NONE,
        {
            { "kind", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "scheme", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "host", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "port", SECRET_SCHEMA_ATTRIBUTE_INTEGER },
            { "realm", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    return &kSchema;
}

// The attributes of one space, as libsecret takes them: owned strings freed with the table.
GHashTable *attributesOf(const WebProtectionSpace &space)
{
    // Keys are string literals, so no key destructor is given; the values are heap copies that
    // g_free releases with the table.
    GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
    g_hash_table_insert(table, const_cast<char *>("kind"), g_strdup(space.proxy ? "proxy" : "server"));
    g_hash_table_insert(table, const_cast<char *>("scheme"), g_strdup(space.scheme.toUtf8().constData()));
    g_hash_table_insert(table, const_cast<char *>("host"), g_strdup(space.host.toUtf8().constData()));
    // The table holds integer attributes as decimal text too, so port 443 goes in as "443".
    g_hash_table_insert(table, const_cast<char *>("port"), g_strdup_printf("%d", space.port));
    g_hash_table_insert(table, const_cast<char *>("realm"), g_strdup(space.realm.toUtf8().constData()));
    return table;
}

// Takes ownership of `error` and frees it, so callers must not use it afterwards; a null one is
// logged as "unknown".
void warn(const char *what, const WebProtectionSpace &space, GError *error)
{
    // The host only: realms and messages may quote what a server sent.
    qCWarning(lcSecrets, "%s for %s failed: %s", what, qPrintable(space.host),
        error ? qPrintable(QString::fromUtf8(error->message).left(200)) : "unknown");
    if (error)
        g_error_free(error);
}

} // namespace

std::optional<WebCredential> SecretCredentialStore::find(const WebProtectionSpace &space)
{
    GError *error = nullptr;
    GHashTable *attributes = attributesOf(space);
    gchar *secret = secret_password_lookupv_sync(schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) {
        warn("finding a kept password", space, error);
        return std::nullopt;
    }
    // No error and no secret means that no item matches the space, so nothing is logged.
    if (!secret)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(QByteArray(secret)).object();
    secret_password_free(secret);
    // Text that is not a JSON object parses to an empty object and ends here as well.
    if (!object.value(QLatin1String("user")).isString()
        || !object.value(QLatin1String("password")).isString())
        return std::nullopt; // not one of ours after all
    return WebCredential { object.value(QLatin1String("user")).toString(),
        object.value(QLatin1String("password")).toString(), WebCredential::Persistence::Permanent };
}

bool SecretCredentialStore::save(const WebProtectionSpace &space, const WebCredential &credential)
{
    const QByteArray secret = QJsonDocument(QJsonObject { { QStringLiteral("user"), credential.user },
                                                { QStringLiteral("password"), credential.password } })
                                  .toJson(QJsonDocument::Compact);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the host is not
    // replaced by the realm. The label is for display; lookups go by the attributes.
    const QByteArray label
        = QStringLiteral("Vellorance: %1 (%2)").arg(space.host, space.realm.left(80)).toUtf8();
    GError *error = nullptr;
    GHashTable *attributes = attributesOf(space);
    const gboolean kept = secret_password_storev_sync(schema(), attributes, SECRET_COLLECTION_DEFAULT,
        label.constData(), secret.constData(), nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) {
        warn("keeping a password", space, error);
        return false;
    }
    return kept;
}

void SecretCredentialStore::remove(const WebProtectionSpace &space)
{
    GError *error = nullptr;
    GHashTable *attributes = attributesOf(space);
    secret_password_clearv_sync(schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error)
        warn("removing a kept password", space, error);
}

} // namespace ui
