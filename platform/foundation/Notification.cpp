/*
 * Fills a notification's fields; both constructors keep the sender's bare address for matching,
 * and the QObject one also sets the guarded pointer.
 */
#include "platform/foundation/Notification.h"

#include <QObject>

namespace fnd {

Notification::Notification(const QString &name, const void *sender, const QVariantMap &userInfo)
    : m_name(name)
    , m_sender(sender)
    , m_userInfo(userInfo)
{
}

Notification::Notification(const QString &name, QObject *sender, const QVariantMap &userInfo)
    : m_name(name)
    , m_sender(static_cast<const void *>(sender))
    , m_senderObject(sender)
    , m_userInfo(userInfo)
{
}

} // namespace fnd
