/*
 * Passes coaching events on to the installed counters. With none installed, the raising calls go
 * to logMissing, while the queries quietly answer 0 or false.
 */
#include "base/views/CoachingCounters.h"

#include <QLoggingCategory>
#include <QSet>
#include <QString>

namespace {

Q_LOGGING_CATEGORY(lcCoaching, "vellorance.coaching")

// Each unanswered kind is logged once: a shell without counters raises them on every highlight.
void logMissing(const QString &what)
{
    // Kept until the process ends and not locked, so calls must stay on one thread.
    static QSet<QString> logged;
    if (!logged.contains(what)) {
        logged.insert(what);
        qCWarning(lcCoaching) << "no coaching counters installed; not counted:" << what;
    }
}

} // namespace

void CoachingCounters::raise(CoachingTask task)
{
    // The enum's number identifies the task in the log: NoteTitle gives "task 3".
    if (s_current)
        s_current->raiseCount(task);
    else
        logMissing(QStringLiteral("task %1").arg(int(task)));
}

void CoachingCounters::coachMarkShown(const QString &name)
{
    if (s_current)
        s_current->showCoachMark(name);
    else
        logMissing(name);
}

int CoachingCounters::countOf(CoachingTask task)
{
    return s_current ? s_current->count(task) : 0;
}

bool CoachingCounters::coachMarkRequested()
{
    return s_current && s_current->tempShowCoachMark();
}
