#pragma once
// The plan of review reminders handed to the application shell (UpdateUserNotifications
// {notifyMap}): one entry per local calendar day on which reviews fall due, keyed by that day at
// 08:00 as an ISO 8601 local date-time without offset ("2025-03-30T08:00:00"), listing the notes
// due that day in the order of the rows (the store answers them by due time). A row without a due
// time is passed over; a row without a note still makes its day's entry.
// Thread contract: any thread (the plan is built on the background task thread).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

#include <memory>

class CvActivity;

class ReviewReminderPlan
{
public:
    struct Row
    {
        QDateTime due;
        QString noteid;
    };
    static QVariantMap build(const QList<Row> &rows, const QTimeZone &zone);
    static QVariantMap build(const QList<std::shared_ptr<CvActivity>> &rows, const QTimeZone &zone);
    // The key of the day `due` falls on in `zone`.
    static QString dayKey(const QDateTime &due, const QTimeZone &zone);
};
