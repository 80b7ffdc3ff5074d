/*
 * Turns a book's file name into entries directly under the cache folder and deletes them; a name
 * that fails isPlainName stops before any path is joined or removed.
 */
#include "library/EpubCache.h"

#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void removeEntry(const QString &path)
{
    // A link is removed itself, not the folder it points to; exists() is false for a dangling
    // link, hence the second isSymLink test.
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

} // namespace

QString EpubCache::folder()
{
    return fnd::StandardFolders::cacheFolder() + QStringLiteral("/EPubCacheFiles");
}

QString EpubCache::folderNameFor(const QString &bookPath)
{
    const QString name = QFileInfo(bookPath).fileName();
    if (!isPlainName(name))
        return {};
    // A 249-character name makes 251 and is cut to the name plus "."; from 250 characters on, none
    // of the suffix is left.
    return (name + QStringLiteral(".2")).left(kMaxFolderName);
}

void EpubCache::removeEntriesOf(const QString &file)
{
    if (!isPlainName(file))
        return;
    const QString base = folder() + QLatin1Char('/');
    removeEntry(base + file);
    removeEntry(base + file + QStringLiteral(".2"));
    removeEntry(base + folderNameFor(file)); // the unpack folder of a long name is cut
}
