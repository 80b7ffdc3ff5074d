#pragma once
// Writing note media into the folder of an HTML rendering under a checked file name (the bytes
// come from CvModelTool::getMediaFromHash).
// Thread contract: any thread.
#include <QByteArray>
#include <QString>

class NoteMediaStore
{
public:
    // Writes `data` to folder/name (name from NoteMediaFileName) unless a file of that name exists
    // and `replace` is false. Replacement is atomic. False when nothing could be written.
    enum class Existing { Keep, Replace };
    static bool writeInto(
        const QString &folder, const QString &name, const QByteArray &data, Existing existing);
};
