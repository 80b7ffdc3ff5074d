/*
 * Keeps named PNG pictures in one private folder, each replaced as a whole. Both directions ask
 * for the folder first and give up when it is refused or the name is not a plain one. Writing
 * encodes in memory, fills a temporary file in the same folder and renames it, so what a reader
 * opens is complete.
 */
#include "mindmap/MindMapPictureFiles.h"

#include "platform/foundation/StandardFolders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPictures, "vl.mindmap.pictures")

// Only plain names: a name never reaches outside the folder.
bool plainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QStringLiteral(".")
        && name != QStringLiteral("..");
}

} // namespace

QString MindMapPictureFiles::folder()
{
    const QString cache = fnd::StandardFolders::cacheFolder();
    return fnd::StandardFolders::privateFolder(QDir(cache).filePath(QStringLiteral("MindMapPictures")));
}

QImage MindMapPictureFiles::read(const QString &name)
{
    const QString dir = folder();
    if (dir.isEmpty() || !plainName(name))
        return {};
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(name));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    // From here the QFile closes the descriptor; only when it could not take it over is it closed
    // by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return QImage::fromData(file.readAll(), "PNG");
}

bool MindMapPictureFiles::write(const QImage &image, const QString &name)
{
    const QString dir = folder();
    if (dir.isEmpty() || !plainName(name) || image.isNull())
        return false;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Encoding first means a picture that cannot be encoded leaves no file behind.
        if (!image.save(&buffer, "PNG"))
            return false;
    }
    // A new file of our own (made exclusively, mode 0600), then renamed over the name: rename
    // replaces whatever stood there, a link included, without following it.
    QTemporaryFile temporary(QDir(dir).filePath(QStringLiteral(".picture-XXXXXX")));
    if (!temporary.open() || temporary.write(png) != png.size() || !temporary.flush()) {
        qCWarning(lcPictures) << "Failed to write image to" << QDir(dir).filePath(name);
        return false;
    }
    const QByteArray from = QFile::encodeName(temporary.fileName());
    const QByteArray to = QFile::encodeName(QDir(dir).filePath(name));
    // The data is forced to disk before the rename, so that after a crash the name does not lead
    // to a half-written picture.
    if (::fsync(temporary.handle()) != 0 || std::rename(from.constData(), to.constData()) != 0) {
        qCWarning(lcPictures) << "Failed to write image to" << QDir(dir).filePath(name);
        return false;
    }
    // The temporary name no longer exists after the rename. On the failing paths above, removal
    // stays on and cleans up the file.
    temporary.setAutoRemove(false);
    return true;
}
