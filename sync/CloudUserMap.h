#pragma once
// The engine's user map: who a user record name is, as {"id", "name", "email", "phone"}. Read
// from the user default "corvane_userinfomaps" at start (any other value there leaves it empty),
// filled by the identity lookup and the participant list, and written back by save().
//
// Thread contract: any thread (one lock); the engine changes it on the main thread.
#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

namespace fnd {
class UserDefaults;
}

namespace cloud {

class CloudUserMap
{
public:
    explicit CloudUserMap(fnd::UserDefaults &defaults);

    std::optional<QVariantMap> entry(const QString &recordName) const;
    void store(const QString &recordName, const QVariantMap &user);
    // Writes the map under "corvane_userinfomaps" and synchronises the defaults.
    void save();

private:
    fnd::UserDefaults &m_defaults;
    mutable std::mutex m_lock;
    QVariantMap m_users;
};

} // namespace cloud
