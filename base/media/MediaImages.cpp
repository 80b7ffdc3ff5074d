#include "base/media/MediaImages.h"

#include "base/MediaCacheFile.h"
#include "base/media/MediaImageSources.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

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
        const QImage cached = ReadImagePNG(cachePath);
        if (!cached.isNull())
            return CreateScaledImage(cached, w, h);
    }
    const QByteArray data = MediaImageSources::mediaData(md5);
    if (data.isEmpty())
        return {};
    QImage picture;
    if (!picture.loadFromData(data, "PNG"))
        return {};
    // Reaching here with a cache path means the file was missing or did not decode: (re)write it.
    if (!cachePath.isEmpty())
        WriteImagePNG(picture, cachePath);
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
