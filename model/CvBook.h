#pragma once
// One document of the library (entity Book). `md5` is the short identity (32 hex characters),
// `md5long` the long one (64) when known; md5real() is the identity used everywhere a book is
// named (store, file names, sync records).
// Thread contract: as every record, the thread of its context only.
#include "model/CvRecord.h"

class CvBook : public CvRecord
{
public:
    QString md5() const { return string(QStringLiteral("md5")); }
    void setMd5(const QString &md5) { setString(QStringLiteral("md5"), md5); }
    QString md5long() const { return string(QStringLiteral("md5long")); }
    void setMd5long(const QString &md5) { setString(QStringLiteral("md5long"), md5); }
    // `md5long` when it is set (an empty text counts as set), otherwise `md5`.
    QString md5real() const { return isNil(QStringLiteral("md5long")) ? md5() : md5long(); }
    // The document's file name, and its full path.
    QString file() const { return string(QStringLiteral("file")); }
    void setFile(const QString &file) { setString(QStringLiteral("file"), file); }
    QString bookurl() const { return string(QStringLiteral("bookurl")); }
    void setBookurl(const QString &url) { setString(QStringLiteral("bookurl"), url); }
};
