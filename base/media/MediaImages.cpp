#include "base/media/MediaImages.h"

#include "base/MediaCacheFile.h"
#include "base/media/MediaImageSources.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <optional>
#include <sys/stat.h>

namespace {

// What identifies one version of a cache file: files are replaced whole (a new inode), and a
// rewrite in place changes the size or the time.
struct FileStamp
{
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};

std::optional<FileStamp> stampOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp { quint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec };
}

// The memory tier of the cache: pictures decoded from (or written to) cache files, each kept with
// the stamp of its file. A hit needs the file unchanged, so it costs one stat instead of a read
// and a decode, and a cache file removed or replaced drops its decoded copy. Bounded by pixel
// bytes; the least recently used go first. Any thread.
class DecodedPictures
{
public:
    QImage find(const QString &path, const FileStamp &stamp)
    {
        QMutexLocker lock(&m_lock);
        auto it = m_entries.find(path);
        if (it == m_entries.end())
            return {};
        if (!(it->stamp == stamp)) {
            m_bytes -= it->image.sizeInBytes();
            m_entries.erase(it);
            return {};
        }
        it->lastUse = ++m_uses;
        return it->image;
    }

    void insert(const QString &path, const FileStamp &stamp, const QImage &image)
    {
        if (image.isNull() || image.sizeInBytes() > kBudgetBytes / 4)
            return;
        QMutexLocker lock(&m_lock);
        if (auto old = m_entries.find(path); old != m_entries.end()) {
            m_bytes -= old->image.sizeInBytes();
            m_entries.erase(old);
        }
        m_entries.insert(path, Entry { image, stamp, ++m_uses });
        m_bytes += image.sizeInBytes();
        while (m_bytes > kBudgetBytes && !m_entries.isEmpty()) {
            auto oldest = m_entries.begin();
            for (auto e = m_entries.begin(); e != m_entries.end(); ++e) {
                if (e->lastUse < oldest->lastUse)
                    oldest = e;
            }
            m_bytes -= oldest->image.sizeInBytes();
            m_entries.erase(oldest);
        }
    }

private:
    static constexpr qint64 kBudgetBytes = qint64(64) << 20;
    struct Entry
    {
        QImage image;
        FileStamp stamp;
        quint64 lastUse = 0;
    };
    QMutex m_lock;
    QHash<QString, Entry> m_entries;
    qint64 m_bytes = 0;
    quint64 m_uses = 0;
};

DecodedPictures &decodedPictures()
{
    static DecodedPictures pictures;
    return pictures;
}

} // namespace

QImage ReadImagePNG(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QImage image;
    image.loadFromData(file.readAll(), "PNG");
    return image;
}

QImage LoadMediaImage(const QString &md5, double width, double height)
{
    return LoadMediaImageEx(md5, false, width, height);
}

QImage LoadMediaImageEx(const QString &md5, bool skipCache, double width, double height)
{
    const double w = std::floor(width + 0.5);
    const double h = std::floor(height + 0.5);
    const QString cachePath = skipCache ? QString() : MediaCacheFile::path(md5);
    if (!cachePath.isEmpty()) {
        // The stamp is taken before the read: a file replaced in between is read again next time.
        if (const std::optional<FileStamp> stamp = stampOf(cachePath)) {
            const QImage decoded = decodedPictures().find(cachePath, *stamp);
            if (!decoded.isNull())
                return CreateScaledImage(decoded, w, h);
            const QImage cached = ReadImagePNG(cachePath);
            if (!cached.isNull()) {
                decodedPictures().insert(cachePath, *stamp, cached);
                return CreateScaledImage(cached, w, h);
            }
        }
    }
    const QByteArray data = MediaImageSources::mediaData(md5);
    if (data.isEmpty())
        return {};
    QImage picture;
    if (!picture.loadFromData(data, "PNG"))
        return {};
    // Reaching here with a cache path means the file was missing or did not decode: (re)write it.
    if (!cachePath.isEmpty() && WriteImagePNG(picture, cachePath)) {
        if (const std::optional<FileStamp> stamp = stampOf(cachePath))
            decodedPictures().insert(cachePath, *stamp, picture);
    }
    return CreateScaledImage(picture, w, h);
}

QImage CreateScaledImage(const QImage &image, double width, double height)
{
    // Sizes past the int range or NaN make no bitmap (the comparisons are false for NaN).
    if (!(width >= 1 && height >= 1 && width < 1 << 20 && height < 1 << 20) || image.isNull())
        return {};
    QImage canvas(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), image);
    painter.end();
    return canvas;
}

bool WriteImagePNG(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        qWarning("Failed to write image to %s", qPrintable(path));
        return false;
    }
    return true;
}
