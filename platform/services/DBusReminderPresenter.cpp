/*
 * Shows reminders through the desktop's notification service on D-Bus and leads a click back to
 * the reminder. present() sends the call without waiting; the reply brings the id under which the
 * reminder is kept in m_shown. The service's signals carry that id: an invoked action looks the
 * reminder up, a closed notification forgets it.
 */
#include "platform/services/DBusReminderPresenter.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

namespace services {

const QString DBusReminderPresenter::kService = QStringLiteral("org.freedesktop.Notifications");
const QString DBusReminderPresenter::kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString DBusReminderPresenter::kInterface = QStringLiteral("org.freedesktop.Notifications");
// Sent with the notification and compared in actionInvoked(), so both must use the same key.
const QString DBusReminderPresenter::kDefaultAction = QStringLiteral("default");
const QString DBusReminderPresenter::kFallbackSound = QStringLiteral("message-new-instant");

DBusReminderPresenter::DBusReminderPresenter(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected()) {
        qWarning("Reminders: no D-Bus session bus (%s); reminders will not be shown",
            qPrintable(m_bus.lastError().message()));
        return;
    }
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(actionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(notificationClosed(uint, uint)));
}

// Names the reminder's own sound only if it is an absolute path to a readable file with a listed
// suffix, in any case: "/home/Bell.OGG" passes, while "bell.wav" gets the fallback, a sound name
// from the desktop's theme.
QVariantMap DBusReminderPresenter::hintsFor(const Reminder &reminder)
{
    static const QStringList kPlayable
        = { QStringLiteral("oga"), QStringLiteral("ogg"), QStringLiteral("wav") };
    const QFileInfo sound(reminder.soundFile);
    if (!reminder.soundFile.isEmpty() && sound.isAbsolute() && sound.isFile() && sound.isReadable()
        && kPlayable.contains(sound.suffix().toLower()))
        return { { QStringLiteral("sound-file"), sound.absoluteFilePath() } };
    return { { QStringLiteral("sound-name"), kFallbackSound } };
}

void DBusReminderPresenter::present(const Reminder &reminder)
{
    if (!m_bus.isConnected()) {
        qWarning("Reminders: no D-Bus session bus; \"%s\" not shown", qPrintable(reminder.title));
        return;
    }
    // A replaces_id of 0 asks for a new notification, and a timeout of -1 leaves its duration to
    // the service.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString appName = QCoreApplication::applicationName();
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    call << appName << uint(0) << QString() << reminder.title << reminder.body
         << QStringList { kDefaultAction, reminder.title } << hintsFor(reminder) << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // The reminder is captured by value, as the caller's may be gone when the reply comes. A
    // failed call is logged and leaves nothing in m_shown.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, reminder](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qWarning("Reminders: \"%s\" not shown: %s", qPrintable(reminder.title),
                qPrintable(reply.error().message()));
            return;
        }
        m_shown.insert(reply.value(), reminder);
    });
}

void DBusReminderPresenter::actionInvoked(uint id, const QString &action)
{
    // Other applications' notifications come through the same signal: only ours are known here.
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd() || action != kDefaultAction)
        return;
    // A copy, so the reminder stays valid if its entry is removed while activated() runs.
    const Reminder reminder = it.value();
    activated(reminder);
}

void DBusReminderPresenter::notificationClosed(uint id, uint)
{
    // Ids of other applications are not in the table, and removing them does nothing.
    m_shown.remove(id);
}

} // namespace services
