#pragma once
// One tag of the library's tag tree (entity BookTag) and the change-detection hashes the sync
// engines compare. Folding a tag (`tagclose`) is not a content change.
// Thread contract: as every record, the thread of its context only.
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

class CvBookTag : public CvRecord
{
public:
    QString tagid() const { return string(attr::kTagid); }
    void setTagid(const QString &id) { setString(attr::kTagid, id); }
    QString tagname() const { return string(attr::kTagname); }
    void setTagname(const QString &name) { setString(attr::kTagname, name); }
    QString taglinks() const { return string(attr::kTaglinks); }
    void setTaglinks(const QString &links) { setString(attr::kTaglinks, links); }

    // Record hash text of {"taglinks", "tagname" when not empty, "version": "1.0"}.
    QString contentHash() const;
    QVariantMap dictionaryOfDataCRC() const;
    QString hashOfDataCRC() const;
};
