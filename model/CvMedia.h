#pragma once
// One media record (entity Media): a picture, drawing or sound recording that notes refer to by
// the MD5 of its bytes, stored once however many notes use it. Also the two files made from a
// record: the raw-bytes cache file that the media image loader shares, and the picture file
// written beside exported HTML.
//
// Invariants: `md5` is the key (32 lower-case hex characters, DataMD5Hex of `data`); at most one
// record per key; `thumbnail` is nil or the PNG made by MakeMediaThumbnail() from `data`.
//
// Files are named only from keys of 32 lower-case hex characters (MediaCacheFile::isMediaKey); a
// record with any other key (a sync peer or package can carry anything) still loads from the
// store but never names a file, so no key can reach outside its folder. Files are written whole
// (a reader on another thread sees no file or the complete file) and never replaced once there.
//
// Thread contract: as every record, the thread of its context only; pngFileNameFromHash() reads
// the calling thread's context and the current theme, from any thread.
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

#include <QUrl>

class CvMedia : public CvRecord
{
public:
    QString md5() const { return string(attr::kMd5); }
    void setMd5(const QString &key) { setString(attr::kMd5, key); }
    QByteArray data() const { return dataValue(attr::kData); }
    void setData(const QByteArray &bytes) { setValue(attr::kData, bytes); }
    // PNG of the reduced picture; empty when the record has none.
    QByteArray thumbnail() const { return dataValue(attr::kThumbnail); }
    // Empty bytes store nil.
    void setThumbnail(const QByteArray &png)
    {
        setValue(attr::kThumbnail, png.isEmpty() ? QVariant() : QVariant(png));
    }

    // Writes `data` to "<caches>/MediaCacheFiles/media_<md5>.xcache" unless that file exists
    // (whatever it holds, and whoever wrote it), and answers the file's URL, written now or
    // earlier. A write that fails leaves no file and still answers the URL (readers fall back to
    // the record). A key that is not a media key writes nothing and answers an empty URL.
    QUrl saveCache() const;

    // The export picture of the media `key` in `folder`: "media_<key>.png" holding the stored bytes
    // unchanged when the theme's highlight blend colour is white, else "media_<key>_<theme>.png"
    // holding the picture multiplied with the blend colour, as PNG. An existing file of that name
    // is kept as it is. Answers the file name (not the path); empty, writing nothing, when the key
    // is not a media key, or the file is missing and cannot be made (no such media, bytes that
    // do not decode under a tinting theme, a failed write).
    static QString pngFileNameFromHash(const QString &key, const QString &folder);
};

// The thumbnail kept with a large picture: PNG data, or empty (nil) when the bytes are shorter
// than 102,400, lack the PNG signature, do not decode, or the picture's area (width x height) is
// at most 150,000 pixels. Each side is divided by d = max(2, area / 150,000), rounded to whole
// pixels (at least 1).
QByteArray MakeMediaThumbnail(const QByteArray &bytes);
