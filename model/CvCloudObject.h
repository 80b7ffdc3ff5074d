#pragma once
// One entry of the iCloud engine's record cache (entity CloudObject of the CloudCache model): the
// cloud record it mirrors is kept archived in `ckmeta` — whole for shares and "TopicBookLink"
// records, system fields only for every other type.
// Thread contract: as every record, the thread of its context only.
#include "model/CloudRecord.h"
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

#include <optional>

class CvCloudObject : public CvRecord
{
public:
    QString objid() const { return string(attr::kObjid); }
    void setObjid(const QString &id) { setString(attr::kObjid, id); }
    QString type() const { return string(attr::kType); }
    void setType(const QString &type) { setString(attr::kType, type); }

    // The mirrored record; nullopt when `ckmeta` is empty or not a record archive. An entry of
    // type "Share" reads as a share.
    std::optional<CloudRecord> ckrecord() const;
    // Archives the record into `ckmeta`. Answers false, changing nothing, when the record cannot
    // be archived.
    bool setCkrecord(const CloudRecord &record);
};
