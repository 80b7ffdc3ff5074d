#pragma once
// A record keyed by a book's identity: `md5` is the short identity (32 hex characters), `md5long`
// the long one (64) when known; md5real() is the identity used everywhere a book is named (store,
// file names, sync records).
// Thread contract: as every record, the thread of its context only.
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

class CvBookKeyedRecord : public CvRecord
{
public:
    QString md5() const { return string(attr::kMd5); }
    void setMd5(const QString &md5) { setString(attr::kMd5, md5); }
    QString md5long() const { return string(attr::kMd5long); }
    void setMd5long(const QString &md5) { setString(attr::kMd5long, md5); }
    // `md5long` when it is set (an empty text counts as set), otherwise `md5`.
    QString md5real() const { return isNil(attr::kMd5long) ? md5() : md5long(); }
};
