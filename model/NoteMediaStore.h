#pragma once
// Reading and writing note media for HTML renderings: the bytes of a media record by key, and
// writing them into a rendering's folder under a checked file name.
// Thread contract: any thread; the store read uses the calling thread's context.
#include <QByteArray>
#include <QString>

class NoteMediaStore
{
public:
    // The `data` of the Media record with that key; empty when none.
    static QByteArray mediaData(const QString &md5);
    // Writes `data` to folder/name (name from NoteMediaFileName) unless a file of that name exists
    // and `replace` is false. Replacement is atomic. False when nothing could be written.
    enum class Existing { Keep, Replace };
    static bool writeInto(const QString &folder, const QString &name, const QByteArray &data, Existing existing);
};
