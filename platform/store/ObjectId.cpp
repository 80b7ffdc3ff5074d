#include "platform/store/ObjectId.h"

#include "platform/store/EntityDescription.h"

#include <QRegularExpression>

#include <atomic>

namespace store {

namespace {
const QString kScheme = QStringLiteral("x-vl-store://");
std::atomic<qint64> g_nextTemporary { 1 };
} // namespace

ObjectId::ObjectId(const QString &entityName, qint64 primaryKey, const QString &storeIdentifier)
    : m_entityName(entityName)
    , m_primaryKey(primaryKey)
    , m_storeIdentifier(storeIdentifier)
{
}

ObjectId ObjectId::makeTemporary(const QString &entityName)
{
    return ObjectId(entityName, -g_nextTemporary.fetch_add(1), QString());
}

QString ObjectId::toUri() const
{
    if (isNull())
        return QString();
    return kScheme + m_storeIdentifier + QLatin1Char('/') + m_entityName + QStringLiteral("/p")
        + QString::number(m_primaryKey);
}

ObjectId ObjectId::fromUri(const QString &uri)
{
    // Store identifiers are UUIDs without braces; temporary ids have none and are not accepted:
    // they mean nothing outside the context that made them.
    static const QRegularExpression re(QStringLiteral(
        "^x-vl-store://([0-9a-fA-F-]{36})/([A-Za-z_][A-Za-z0-9_]{0,63})/p([1-9][0-9]{0,18})$"));
    const auto m = re.match(uri);
    if (!m.hasMatch())
        return ObjectId();
    bool ok = false;
    const qint64 pk = m.captured(3).toLongLong(&ok);
    if (!ok)
        return ObjectId();
    return ObjectId(m.captured(2), pk, m.captured(1));
}

} // namespace store
