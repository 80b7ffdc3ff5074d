#pragma once
// Note media pictures at display size, with the media file cache (MediaCacheFile): the file of a
// key holds the full-size picture of the media record as PNG. The cache is trusted whenever a file
// decodes; a file that does not decode is ignored and written again. Decoding that PNG costs what
// decoding the stored picture costs, so the decoded pictures of cache files are also kept in
// memory (bounded, least recently used out) while their file stays as it was: a warm hit is one
// stat of the file and the scaling.
//
// Keys that are not media keys name no cache file; they still load, straight from the store,
// uncached.
//
// Failure modes: a missing or undecodable picture gives a null image, never an error; a failed
// cache write is logged and harmless (the picture is decoded again next time).
// Thread contract: every function runs on any thread; media bytes come from the calling thread's
// store context through MediaImageSources. No lock guards the cache files: files are replaced
// atomically, so two loads of one picture may both write it and a reader never sees half a file.
#include <QImage>
#include <QString>

// LoadMediaImageEx with the cache allowed.
QImage LoadMediaImage(const QString &md5, double width, double height);
// The picture of the media record `md5` drawn at the rounded size (integer part of value + 0.5);
// null when the record is missing or is not a PNG. `skipCache` reads the store and neither reads
// nor writes the cache (for callers that must see the stored picture).
QImage LoadMediaImageEx(const QString &md5, bool skipCache, double width, double height);
// The image drawn into (0, 0, width, height) of a transparent 8-bit RGBA bitmap whose size is the
// integer parts of width and height; null for an empty size or when memory runs out.
QImage CreateScaledImage(const QImage &image, double width, double height);
// Writes the image as PNG, replacing the file atomically. Logs "Failed to write image to <path>"
// and answers false when it cannot.
bool WriteImagePNG(const QImage &image, const QString &path);
// Decodes PNG bytes read from a file; null when the file is missing, unreadable or not a PNG.
QImage ReadImagePNG(const QString &path);
