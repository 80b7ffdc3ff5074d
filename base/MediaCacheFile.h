#pragma once
// The file cache that note media share: "<cache folder>/MediaCacheFiles/media_<key>.xcache". The
// media record writes its stored bytes there and the image loader reads the file as PNG (and
// writes the decoded picture when the file is missing), so both name the file here.
//
// Only media keys (32 lower-case hex characters, the MD5 text of the bytes) ever name a file. Keys
// arrive from sync peers, packages and note text and can hold anything; no media key can reach
// outside its folder. Every other media file name (HTML renderings, exported pictures) is checked
// with the same isMediaKey().
//
// Thread contract: plain functions, any thread.
#include <QString>

class MediaCacheFile
{
public:
    // "<cache folder>/MediaCacheFiles", created with its parents when missing.
    static QString folder();
    // True for exactly 32 lower-case hex characters.
    static bool isMediaKey(const QString &key);
    // The cache file of a media key; "" (and no folder made) for any other key.
    static QString path(const QString &key);
};
