#pragma once
// One document of the library (entity Book), keyed by its identity.
// Thread contract: as every record, the thread of its context only.
#include "model/CorvaneSchema.h"
#include "model/CvBookKeyedRecord.h"

class CvBook : public CvBookKeyedRecord
{
public:
    // The document's file name, and its full path.
    QString file() const { return string(attr::kFile); }
    void setFile(const QString &file) { setString(attr::kFile, file); }
    // The folder of the file inside the documents folder ("" or absent: the folder itself).
    QString path() const { return string(attr::kPath); }
    QString bookurl() const { return string(attr::kBookurl); }
    void setBookurl(const QString &url) { setString(attr::kBookurl, url); }
};
