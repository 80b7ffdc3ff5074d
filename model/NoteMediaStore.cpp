/*
 * Checks the name and data, then writes through a temporary file that takes the final name only on
 * commit, so a short write leaves an existing file as it was.
 */
#include "model/NoteMediaStore.h"

#include "model/NoteMediaFileName.h"

#include <QFileInfo>
#include <QSaveFile>

bool NoteMediaStore::writeInto(
    const QString &folder, const QString &name, const QByteArray &data, Existing existing)
{
    if (folder.isEmpty() || !NoteMediaFileName::isMediaFileName(name) || data.isEmpty())
        return false;
    const QString path = folder + u'/' + name;
    if (existing == Existing::Keep && QFileInfo::exists(path))
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}
