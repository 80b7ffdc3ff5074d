#pragma once
// The screen pages of an EPUB book counted for one layout (entity EpubRange): the book's identity
// (its long one when it has one), the size of the view that counted, its font size and name, the
// layout version and the archived list of page ranges (EpubRangeCache reads and writes them).
// A cache: written without an undo group, marking no notebook for sync.
// Thread contract: as every record, the thread of its context only.
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

class CvEpubRange : public CvRecord
{
public:
    QString bookmd5() const { return string(attr::kBookmd5); }
    void setBookmd5(const QString &md5) { setString(attr::kBookmd5, md5); }
    double viewwidth() const { return value(attr::kViewwidth).toDouble(); }
    void setViewwidth(double width) { setValue(attr::kViewwidth, width); }
    double viewheight() const { return value(attr::kViewheight).toDouble(); }
    void setViewheight(double height) { setValue(attr::kViewheight, height); }
    double fontsize() const { return value(attr::kFontsize).toDouble(); }
    void setFontsize(double size) { setValue(attr::kFontsize, size); }
    QString fontname() const { return string(attr::kRangeFontname); }
    void setFontname(const QString &name) { setString(attr::kRangeFontname, name); }
    double version() const { return value(attr::kVersion).toDouble(); }
    void setVersion(double version) { setValue(attr::kVersion, version); }
    QByteArray rangedata() const { return dataValue(attr::kRangedata); }
    void setRangedata(const QByteArray &data) { setValue(attr::kRangedata, data); }
};
