/*
 * Wraps libsecret's blocking password calls. find(), store() and remove() take the same path:
 * build a Schema from the caller's attributes, make one call with it, and hand a GError, if there
 * is one, to warn(), which logs and frees it.
 */
#include "platform/services/SecretItem.h"

#include <QLoggingCategory>

#include <vector>

// GLib's headers use `signals` as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace services {

namespace {

Q_LOGGING_CATEGORY(lcSecret, "vellorance.services.secret")

// A schema of string attributes, alive for one call.
class Schema
{
public:
    // The byte arrays own the UTF-8 text; m_schema and m_table hold only pointers into them, so
    // the members must stay unchanged for as long as either is in use.
    Schema(const QString &name, const SecretItem::Attributes &attributes)
        : m_name(name.toUtf8())
    {
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            m_keys.push_back(it.key().toUtf8());
            m_values.push_back(it.value().toUtf8());
        }
        m_schema = SecretSchema {};
        m_schema.name = m_name.constData();
        // With no flags set, libsecret matches the schema name as well as the attributes.
        m_schema.flags = SECRET_SCHEMA_NONE;
        // SecretSchema has 32 attribute slots and the list ends at a null name, so at most 31 are
        // filled. Two attributes take slots 0 and 1, and slot 2 ends the list.
        const size_t count = std::min<size_t>(m_keys.size(), 31);
        for (size_t i = 0; i < count; ++i)
            m_schema.attributes[i] = { m_keys[i].constData(), SECRET_SCHEMA_ATTRIBUTE_STRING };
        m_schema.attributes[count] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
        // Created without destroy functions, so releasing the table leaves the strings to their
        // byte arrays. The casts below only satisfy the untyped pointer parameters.
        m_table = g_hash_table_new(g_str_hash, g_str_equal);
        for (size_t i = 0; i < count; ++i)
            g_hash_table_insert(m_table, const_cast<char *>(m_keys[i].constData()),
                const_cast<char *>(m_values[i].constData()));
    }
    ~Schema() { g_hash_table_unref(m_table); }
    const SecretSchema *schema() const { return &m_schema; }
    GHashTable *attributes() const { return m_table; }
    const QByteArray &name() const { return m_name; }

private:
    QByteArray m_name;
    std::vector<QByteArray> m_keys;
    std::vector<QByteArray> m_values;
    SecretSchema m_schema;
    GHashTable *m_table = nullptr;
};

// Takes over `error` and frees it, so callers must not touch it afterwards. The message is cut to
// 200 characters.
void warn(const char *what, const Schema &schema, GError *error)
{
    qCWarning(lcSecret, "%s (%s) failed: %s", what, schema.name().constData(),
        error ? qPrintable(QString::fromUtf8(error->message).left(200)) : "unknown");
    if (error)
        g_error_free(error);
}

} // namespace

std::optional<QString> SecretItem::find(const QString &schemaName, const Attributes &attributes)
{
    const Schema schema(schemaName, attributes);
    GError *error = nullptr;
    gchar *secret = secret_password_lookupv_sync(schema.schema(), schema.attributes(), nullptr, &error);
    if (error) {
        warn("finding a secret", schema, error);
        return std::nullopt;
    }
    // Null without an error means that no item matched, which is not logged.
    if (!secret)
        return std::nullopt;
    const QString out = QString::fromUtf8(secret);
    // The buffer belongs to libsecret's allocator and must go back through this call, which also
    // wipes it; `out` is already a separate copy.
    secret_password_free(secret);
    return out;
}

bool SecretItem::store(
    const QString &schemaName, const Attributes &attributes, const QString &label, const QString &secret)
{
    const Schema schema(schemaName, attributes);
    GError *error = nullptr;
    const QByteArray text = secret.toUtf8();
    const gboolean kept = secret_password_storev_sync(schema.schema(), schema.attributes(),
        SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), text.constData(), nullptr, &error);
    if (error) {
        warn("keeping a secret", schema, error);
        return false;
    }
    return kept;
}

void SecretItem::remove(const QString &schemaName, const Attributes &attributes)
{
    const Schema schema(schemaName, attributes);
    GError *error = nullptr;
    // The result is ignored because false also covers "nothing matched"; only a real error is
    // reported.
    secret_password_clearv_sync(schema.schema(), schema.attributes(), nullptr, &error);
    if (error)
        warn("removing a secret", schema, error);
}

} // namespace services
