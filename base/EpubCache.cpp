/*
 * Maps a book's path and md5real to entry names under one cache folder, removes those entries, and
 * unpacks archives into them. The name builders answer an empty string for input they refuse, and
 * that empty value is what stops removal and unpacking further on. An unpack runs through a
 * staging folder: extract, check for the container, drop the old entry, rename. The file system
 * holds all the state.
 */
#include "base/EpubCache.h"

#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool isHex(const QString &text)
{
    // The loop below would accept an empty text, and a missing md5real would then yield a name
    // such as "_Book.epub".
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

void removeEntry(const QString &path)
{
    const QFileInfo info(path);
    // isDir() follows links, so without the second test a link to a folder would have its target
    // emptied. A dangling link fails exists(), hence the extra isSymLink() below.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

// The hidden sibling a package is unpacked into before it takes its name.
QString stagingOf(const QString &bookFolder)
{
    const QFileInfo info(bookFolder);
    return info.path() + QStringLiteral("/.~") + info.fileName();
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
    // The cut comes after the suffix: a name of 249 characters keeps only the dot, and one of 250
    // or more loses ".2" entirely.
    return (name + QStringLiteral(".2")).left(kMaxFolderName);
}

QString EpubCache::readerFolderNameFor(const QString &md5real, const QString &bookPath)
{
    const QString name = QFileInfo(bookPath).fileName();
    if (!isPlainName(name) || !isHex(md5real))
        return {};
    return (md5real + QLatin1Char('_') + name).left(kMaxFolderName);
}

QString EpubCache::readerFolderFor(const QString &md5real, const QString &bookPath)
{
    const QString name = readerFolderNameFor(md5real, bookPath);
    return name.isEmpty() ? QString() : folder() + QLatin1Char('/') + name;
}

void EpubCache::removeEntriesOf(const QString &file, const QString &md5real)
{
    if (!isPlainName(file))
        return;
    const QString base = folder() + QLatin1Char('/');
    removeEntry(base + file);
    removeEntry(base + file + QStringLiteral(".2"));
    removeEntry(base + folderNameFor(file)); // the unpack folder of a long name is cut
    if (const QString reader = readerFolderNameFor(md5real, file); !reader.isEmpty()) {
        removeEntry(base + reader);
        removeEntry(stagingOf(base + reader));
    }
}

bool EpubCache::isUnpacked(const QString &bookFolder)
{
    return QFileInfo(bookFolder + QLatin1Char('/') + kContainer).isFile()
        && !QFileInfo::exists(bookFolder + QLatin1Char('/') + kMarker);
}

bool EpubCache::unpackBook(
    const QString &bookPath, const QString &bookFolder, const ZipExtractor::Limits &limits)
{
    if (bookFolder.isEmpty())
        return false;
    if (isUnpacked(bookFolder))
        return true;
    const QString staging = stagingOf(bookFolder);
    removeEntry(staging); // what a stopped run left
    const ZipExtractor::Result result = ZipExtractor::extract(bookPath, staging, limits);
    if (result.status != ZipExtractor::Status::Ok
        || !QFileInfo(staging + QLatin1Char('/') + kContainer).isFile()) {
        removeEntry(staging);
        return false;
    }
    // A rename cannot replace a folder that has content, so the old entry must go first, and it
    // goes only once its replacement is complete.
    removeEntry(bookFolder);
    if (!QDir().rename(staging, bookFolder)) {
        removeEntry(staging);
        return false;
    }
    return isUnpacked(bookFolder);
}
