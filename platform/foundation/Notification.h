#pragma once
// One posted notification: a name, the object that posted it and a user-info map. A value type;
// observers get it by const reference for the length of their handler call only.
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QObject;

namespace fnd {

class Notification
{
public:
    Notification() = default;
    // `sender` is compared by address only; it may be any pointer or nullptr.
    explicit Notification(
        const QString &name, const void *sender = nullptr, const QVariantMap &userInfo = {});
    // A QObject sender is also kept in a guard, so `senderObject()` is nullptr once it is gone.
    Notification(const QString &name, QObject *sender, const QVariantMap &userInfo = {});
    Notification(const QString &name, std::nullptr_t, const QVariantMap &userInfo = {})
        : Notification(name, static_cast<const void *>(nullptr), userInfo)
    {
    }

    const QString &name() const { return m_name; }
    // The sender's address as given to post(); for a QObject, the address of its QObject part.
    const void *sender() const { return m_sender; }
    // The sender when it was posted as a QObject and still lives, else nullptr.
    QObject *senderObject() const { return m_senderObject.data(); }
    const QVariantMap &userInfo() const { return m_userInfo; }
    // userInfo().value(key), for the many handlers that read one key.
    QVariant value(const QString &key) const { return m_userInfo.value(key); }

private:
    QString m_name;
    const void *m_sender = nullptr;
    QPointer<QObject> m_senderObject;
    QVariantMap m_userInfo;
};

} // namespace fnd
