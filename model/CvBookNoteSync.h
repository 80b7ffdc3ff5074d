#pragma once
// The last synced copy of a note (entity BookNoteSync), base of three-way merges; at most one per
// noteid.
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

class CvBookNoteSync : public CvRecord
{
public:
    QString noteid() const { return string(attr::kNoteid); }
    void setNoteid(const QString &id) { setString(attr::kNoteid, id); }
};
