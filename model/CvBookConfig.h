#pragma once
// The settings of one book that travel with sync (entity BookConfig): title, reading position,
// reading font, tags, and the change-detection hashes the sync engines compare. The reading
// position and font never count as content changes.
// Thread contract: as every record, the thread of its context only.
#include "model/CvRecord.h"

class CvBookConfig : public CvRecord
{
public:
    QString md5() const { return string(QStringLiteral("md5")); }
    void setMd5(const QString &md5) { setString(QStringLiteral("md5"), md5); }
    QString md5long() const { return string(QStringLiteral("md5long")); }
    void setMd5long(const QString &md5) { setString(QStringLiteral("md5long"), md5); }
    QString md5real() const { return isNil(QStringLiteral("md5long")) ? md5() : md5long(); }
    QString title() const { return string(QStringLiteral("title")); }
    void setTitle(const QString &title) { setString(QStringLiteral("title"), title); }
    QString cloudurl() const { return string(QStringLiteral("cloudurl")); }

    // Record hash text of {"title", "taglist", "fontname", "fontscale" when set, "version": "1.0"}.
    QString contentHash() const;
    QVariantMap dictionaryOfDataCRC() const;
    QString hashOfDataCRC() const;
};
