#pragma once
// Reminders as desktop notifications (org.freedesktop.Notifications over D-Bus, session bus by
// default). Each reminder is sent with one action, "default" (a click on the notification); its
// ActionInvoked signal hands the reminder back through the activation handler. A reminder is
// remembered by the server's id until the server reports it closed.
//
// Sound: the "sound-file" hint when the reminder names a file we ship in a format the desktop's
// sound theme can play (Ogg Vorbis or WAV), else the theme's "message-new-instant" by name.
//
// No bus or no notification server: the reminder is not shown and the failure is logged (the
// reminder is not retried; the next schedule brings the next one). Nothing is shown while the
// application is not running: the schedule lives in the process.
// Thread contract: main thread (replies and signals arrive on its event loop).
#include "platform/services/ReminderPresenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace services {

class DBusReminderPresenter : public QObject, public ReminderPresenter
{
    Q_OBJECT
public:
    static const QString kService;
    static const QString kPath;
    static const QString kInterface;
    static const QString kDefaultAction;
    static const QString kFallbackSound;

    explicit DBusReminderPresenter(
        const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void present(const Reminder &reminder) override;
    // The hints sent with `reminder` (sound-file or sound-name).
    static QVariantMap hintsFor(const Reminder &reminder);

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QHash<uint, Reminder> m_shown; // server id -> reminder, until the server closes it
};

} // namespace services
