#pragma once
// One tag of the library's tag tree (entity BookTag) and the change-detection hashes the sync
// engines compare. Folding a tag (`tagclose`) is not a content change.
// Thread contract: as every record, the thread of its context only.
#include "model/CvRecord.h"

class CvBookTag : public CvRecord
{
public:
    QString tagid() const { return string(QStringLiteral("tagid")); }
    void setTagid(const QString &id) { setString(QStringLiteral("tagid"), id); }
    QString tagname() const { return string(QStringLiteral("tagname")); }
    void setTagname(const QString &name) { setString(QStringLiteral("tagname"), name); }
    QString taglinks() const { return string(QStringLiteral("taglinks")); }
    void setTaglinks(const QString &links) { setString(QStringLiteral("taglinks"), links); }

    // Record hash text of {"taglinks", "tagname" when not empty, "version": "1.0"}.
    QString contentHash() const;
    QVariantMap dictionaryOfDataCRC() const;
    QString hashOfDataCRC() const;
};
