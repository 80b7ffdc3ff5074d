/*
 * Collects the pictures around an opened one by walking its folder and testing each file's path
 * relative to that folder. The exclusions come before the test for the opened file, so an excluded
 * picture stays out even when it was the one opened.
 */
#include "epub/EpubPictureList.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

bool EpubPictureList::isListed(QStringView relative, QStringView opened)
{
    static const QRegularExpression kNotePicture(QStringLiteral("media_[a-f0-9]{32}\\w*.png"));
    if (relative == u"trash50@2x.png" || relative == u"loudspeaker-symbol.png"
        || relative == u"loudspeaker-symbol-active.gif" || relative.startsWith(u"__")
        || relative.startsWith(u'.'))
        return false;
    if (relative.contains(u"media_") && kNotePicture.match(relative.toString()).hasMatch())
        return false;
    if (relative == opened)
        return true;
    for (const char16_t *extension : { u".png", u".jpg", u".jpeg", u".gif" })
        if (relative.endsWith(QStringView(extension), Qt::CaseInsensitive))
            return true;
    return false;
}

EpubPictureList::Pictures EpubPictureList::picturesAround(const QString &picture)
{
    const QFileInfo info(picture);
    const QString folder = info.absolutePath();
    const QString opened = info.fileName();
    Pictures pictures;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    // The extra one skips the slash: for folder "/b/img" the prefix is 7, and "/b/img/x/a.png"
    // gives "x/a.png".
    const qsizetype prefix = folder.size() + 1;
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QStringView relative = QStringView(path).mid(prefix);
        if (!isListed(relative, opened))
            continue;
        // The size before the append is the index this path is about to get.
        if (relative == opened)
            pictures.startIndex = int(pictures.paths.size());
        pictures.paths.append(path);
    }
    return pictures;
}
