/*
 * Keeps user entries in memory behind one lock. The defaults are read once, at construction, and
 * touched again only by save(), so an entry passed to store() without a later save() does not
 * outlive the object.
 */
#include "sync/CloudUserMap.h"

#include "platform/foundation/UserDefaults.h"
#include "sync/CloudSettings.h"

namespace cloud {

CloudUserMap::CloudUserMap(fnd::UserDefaults &defaults)
    : m_defaults(defaults)
{
    const QVariant saved = m_defaults.objectForKey(keys::kUserInfoMaps);
    if (saved.typeId() == QMetaType::QVariantMap)
        m_users = saved.toMap();
}

std::optional<QVariantMap> CloudUserMap::entry(const QString &recordName) const
{
    std::lock_guard lock(m_lock);
    const auto found = m_users.constFind(recordName);
    if (found == m_users.constEnd())
        return std::nullopt;
    return found->toMap();
}

void CloudUserMap::store(const QString &recordName, const QVariantMap &user)
{
    std::lock_guard lock(m_lock);
    m_users.insert(recordName, user);
}

void CloudUserMap::save()
{
    // Copied first, so the defaults are written and synchronised without the lock held.
    QVariantMap users;
    {
        std::lock_guard lock(m_lock);
        users = m_users;
    }
    m_defaults.setObject(users, keys::kUserInfoMaps);
    m_defaults.synchronize();
}

} // namespace cloud
