/*
 * Names and creates the shared cache folder, and builds a file path only from a key that passes
 * isMediaKey().
 */
#include "base/MediaCacheFile.h"

#include "platform/foundation/StandardFolders.h"

#include <QDir>

QString MediaCacheFile::folder()
{
    const QString folder = fnd::StandardFolders::cacheFolder() + QStringLiteral("/MediaCacheFiles");
    QDir().mkpath(folder);
    return folder;
}

bool MediaCacheFile::isMediaKey(const QString &key)
{
    if (key.size() != 32)
        return false;
    for (const QChar c : key) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString MediaCacheFile::path(const QString &key)
{
    // Tested before folder() runs, because folder() creates the directory as a side effect.
    if (!isMediaKey(key))
        return {};
    return folder() + QStringLiteral("/media_%1.xcache").arg(key);
}
