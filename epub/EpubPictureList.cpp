#include "epub/EpubPictureList.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

bool EpubPictureList::isListed(const QString &relative, const QString &opened)
{
    static const QStringList kPageIcons { QStringLiteral("trash50@2x.png"),
        QStringLiteral("loudspeaker-symbol.png"), QStringLiteral("loudspeaker-symbol-active.gif") };
    static const QRegularExpression kNotePicture(QStringLiteral("media_[a-f0-9]{32}\\w*.png"));
    if (kPageIcons.contains(relative) || relative.startsWith(QLatin1String("__"))
        || relative.startsWith(QLatin1Char('.')) || kNotePicture.match(relative).hasMatch())
        return false;
    if (relative == opened)
        return true;
    const QString extension = relative.section(QLatin1Char('.'), -1).toLower();
    return relative.contains(QLatin1Char('.'))
        && (extension == QLatin1String("png") || extension == QLatin1String("jpg")
            || extension == QLatin1String("jpeg") || extension == QLatin1String("gif"));
}

EpubPictureList::Pictures EpubPictureList::picturesAround(const QString &picture)
{
    const QFileInfo info(picture);
    const QString folder = info.absolutePath();
    const QString opened = info.fileName();
    Pictures pictures;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    const qsizetype prefix = folder.size() + 1;
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = path.mid(prefix);
        if (!isListed(relative, opened))
            continue;
        if (relative == opened)
            pictures.startIndex = int(pictures.paths.size());
        pictures.paths.append(path);
    }
    return pictures;
}
