/*
 * Wraps file writing, folder making and the XML declaration so that callers can chain the steps on
 * a bool.
 */
#include "exchange/ExportFiles.h"

#include <QDir>
#include <QSaveFile>

bool ExportFiles::write(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier file untouched.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

bool ExportFiles::makeFolders(const QString &folder, const QStringList &below)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QString &name : below) {
        if (!QDir().mkpath(folder + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

QByteArray ExportFiles::declaration(bool standalone, const char *encoding)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + '"'
        + (standalone ? QByteArray(" standalone=\"yes\"") : QByteArray()) + "?>";
}
