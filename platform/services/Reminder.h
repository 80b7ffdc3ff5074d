#pragma once
// One local notification to show at a wall-clock time: what ReminderCenter schedules and a
// ReminderPresenter shows.
#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace services {

struct Reminder
{
    QString identifier; // scheduling again under the same identifier replaces the pending one
    QDateTime due; // wall-clock time it becomes due
    QString title;
    QString body;
    QString soundFile; // a sound file we ship (absolute path), or "" for the desktop's own sound
    QVariantMap userInfo; // handed back untouched when the user activates the reminder
};

} // namespace services
