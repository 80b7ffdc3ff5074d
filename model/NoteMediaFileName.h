#pragma once
// File names of note media written for HTML renderings: "<prefix><md5>.<extension>". Only media
// keys of 32 lower-case hex digits and extensions from one fixed list ever become file names, so
// neither a stored key nor a content type read from a synced note can name a path outside the
// rendering's folder or a file that a viewer would run.
// Thread contract: plain functions, any thread.
#include <QString>

class NoteMediaFileName
{
public:
    // The extension for a content type ("image/jpeg" -> "jpg", "audio/mpeg" -> "mpeg"); "" when the
    // type has no "/" or its minor type is not on the list.
    static QString extensionForType(const QString &contentType);
    // "" unless the key is a media key and the extension is on the list.
    static QString fileName(const QString &prefix, const QString &key, const QString &extension);
    // True for a bare name this class could have made (no folder part).
    static bool isMediaFileName(const QString &name);
};
