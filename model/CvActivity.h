#pragma once
// One dated row (entity Activity). Two kinds share the entity: review rows (action
// "SpacedRepetition": the one unvisited row of a note in review holds its due time, visited rows
// are its review history, info is JSON {"ivl": days, "factor": ease}) and the activity stream of
// shared notebooks written by the note-service sync (author, newtext, newmedia). A row's `time`
// is its identity between devices.
// Thread contract: as every record, the thread of its context only.
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

class CvActivity : public CvRecord
{
public:
    static const QString kSpacedRepetition; // "SpacedRepetition"

    QString action() const { return string(attr::kAction); }
    QString noteid() const { return string(attr::kNoteid); }
    QString topicid() const { return string(attr::kTopicid); }
    QDateTime time() const { return dateValue(attr::kTime); }
    // nil and NO both mean "not visited": for a review row, the pending one.
    bool visited() const { return boolValue(attr::kVisited); }
    QString info() const { return string(attr::kInfo); }
    QString author() const { return string(attr::kAuthor); }
    QString newtext() const { return string(attr::kNewtext); }
};
