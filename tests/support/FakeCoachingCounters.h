#pragma once
// Coaching counters the test reads back: how often each task was counted and the tip sheets shown,
// in order. Installed for the life of the object.
#include "base/views/CoachingCounters.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace vltest {

class FakeCoachingCounters : public CoachingCounters
{
public:
    FakeCoachingCounters() { CoachingCounters::setCurrent(this); }
    ~FakeCoachingCounters() override
    {
        if (CoachingCounters::current() == this)
            CoachingCounters::setCurrent(nullptr);
    }

    void raiseCount(CoachingTask task) override { ++counts[task]; }
    void showCoachMark(const QString &name) override { coachMarks << name; }

    int count(CoachingTask task) const override { return counts.value(task); }
    bool tempShowCoachMark() const override { return tempShow; }

    QMap<CoachingTask, int> counts;
    QStringList coachMarks;
    bool tempShow = false;
};

} // namespace vltest
