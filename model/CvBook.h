#pragma once
// One document of the library (entity Book), keyed by its identity.
// Thread contract: as every record, the thread of its context only.
#include "model/CvBookKeyedRecord.h"

class CvBook : public CvBookKeyedRecord
{
public:
    // The document's file name, and its full path.
    QString file() const { return string(QStringLiteral("file")); }
    void setFile(const QString &file) { setString(QStringLiteral("file"), file); }
    QString bookurl() const { return string(QStringLiteral("bookurl")); }
    void setBookurl(const QString &url) { setString(QStringLiteral("bookurl"), url); }
};
