#pragma once
// One dated row (entity Activity). Two kinds share the entity: review rows (action
// "SpacedRepetition": the one unvisited row of a note in review holds its due time, visited rows
// are its review history, info is JSON {"ivl": days, "factor": ease}) and the activity stream of
// shared notebooks written by the note-service sync (author, newtext, newmedia). A row's `time`
// is its identity between devices.
// Thread contract: as every record, the thread of its context only.
#include "model/CvRecord.h"

class CvActivity : public CvRecord
{
public:
    static const QString kSpacedRepetition; // "SpacedRepetition"

    QString action() const { return string(QStringLiteral("action")); }
    QString noteid() const { return string(QStringLiteral("noteid")); }
    QString topicid() const { return string(QStringLiteral("topicid")); }
    QDateTime time() const { return dateValue(QStringLiteral("time")); }
    // nil and NO both mean "not visited": for a review row, the pending one.
    bool visited() const { return boolValue(QStringLiteral("visited")); }
    QString info() const { return string(QStringLiteral("info")); }
    QString author() const { return string(QStringLiteral("author")); }
    QString newtext() const { return string(QStringLiteral("newtext")); }
};
