#pragma once
// The settings of one book that travel with sync (entity BookConfig): title, reading position,
// reading font, tags, and the change-detection hashes the sync engines compare. The reading
// position and font never count as content changes.
// Thread contract: as every record, the thread of its context only.
#include "model/CorvaneSchema.h"
#include "model/CvBookKeyedRecord.h"

class CvBookConfig : public CvBookKeyedRecord
{
public:
    QString title() const { return string(attr::kTitle); }
    void setTitle(const QString &title) { setString(attr::kTitle, title); }
    QString cloudurl() const { return string(attr::kCloudurl); }

    // Record hash text of {"title", "taglist", "fontname", "fontscale" when set, "version": "1.0"}.
    QString contentHash() const;
    QVariantMap dictionaryOfDataCRC() const;
    QString hashOfDataCRC() const;
};
