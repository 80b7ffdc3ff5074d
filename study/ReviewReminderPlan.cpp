/*
 * Groups due reviews by local day: the activity overload reduces its rows to due times and note
 * ids, and the other build gathers those under their dayKey.
 */
#include "study/ReviewReminderPlan.h"

#include "model/CvActivity.h"

#include <QHash>
#include <QStringList>

QString ReviewReminderPlan::dayKey(const QDateTime &due, const QTimeZone &zone)
{
    // The zone is applied before the date is taken: 23:30 UTC on the 29th, in a zone an hour
    // ahead, is keyed under the 30th.
    return due.toTimeZone(zone).date().toString(Qt::ISODate) + QStringLiteral("T08:00:00");
}

QVariantMap ReviewReminderPlan::build(const QList<Row> &rows, const QTimeZone &zone)
{
    QHash<QString, QStringList> days;
    days.reserve(1543);
    for (const Row &row : rows) {
        if (!row.due.isValid())
            continue;
        // operator[] creates the day's entry before the note id is tested.
        QStringList &notes = days[dayKey(row.due, zone)];
        if (!row.noteid.isEmpty())
            notes.append(row.noteid);
    }
    QVariantMap plan;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        plan.insert(it.key(), it.value());
    return plan;
}

QVariantMap ReviewReminderPlan::build(const QList<std::shared_ptr<CvActivity>> &rows, const QTimeZone &zone)
{
    QList<Row> plain;
    plain.reserve(rows.size());
    for (const auto &row : rows)
        plain.append({ row->time(), row->noteid() });
    return build(plain, zone);
}
