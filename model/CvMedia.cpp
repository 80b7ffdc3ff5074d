#include "model/CvMedia.h"

#include "base/InterfaceTheme.h"
#include "base/MediaCacheFile.h"
#include "base/media/MediaTint.h"
#include "model/CvModelTool.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
// Pictures below this many bytes are small enough to show as they are.
constexpr qsizetype kThumbnailMinBytes = 102400;
// Pictures of at most this many pixels get no thumbnail.
constexpr float kThumbnailArea = 150000.0f;

// Writes `bytes` to `path` unless a file is there. The bytes go to a temporary file in the same
// folder first and are then renamed into place by a rename that refuses to replace, so a reader
// sees no file or the whole file, and a file that appeared meanwhile (another thread, the image
// loader) is kept. True when the file exists afterwards.
bool writeNewFile(const QString &path, const QByteArray &bytes)
{
    if (QFileInfo::exists(path))
        return true;
    QTemporaryFile temp(QFileInfo(path).absolutePath() + QStringLiteral("/.media_XXXXXX"));
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush())
        return false;
    if (temp.rename(path)) {
        temp.setAutoRemove(false); // the name is now the final file's
        return true;
    }
    return QFileInfo::exists(path);
}

QByteArray encodePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace

QUrl CvMedia::saveCache() const
{
    const QString path = MediaCacheFile::path(md5());
    if (path.isEmpty())
        return {};
    if (!writeNewFile(path, data()))
        qWarning("media cache file %s not written", qPrintable(path));
    return QUrl::fromLocalFile(path);
}

QString CvMedia::pngFileNameFromHash(const QString &key, const QString &folder)
{
    if (!MediaCacheFile::isMediaKey(key) || folder.isEmpty())
        return {};
    // The theme name is read before the colour; a name that is not one of the themes (a stored
    // value can be anything) never becomes part of a file name.
    const QString theme = InterfaceTheme::currentTheme();
    const RgbaColor blend = InterfaceTheme::defaultHighlightBlendColor();
    const bool plain = blend == RgbaColor::white() || !InterfaceTheme::themeNames().contains(theme);
    const QString name
        = plain ? QStringLiteral("media_%1.png").arg(key) : QStringLiteral("media_%1_%2.png").arg(key, theme);
    const QString path = folder + u'/' + name;
    if (QFileInfo::exists(path))
        return name;
    const QByteArray bytes = CvModelTool::sharedInstance()->getMediaFromHash(key);
    if (bytes.isEmpty())
        return {};
    QByteArray out = bytes;
    if (!plain) {
        QImage picture;
        if (!picture.loadFromData(bytes))
            return {};
        const QColor tint = QColor::fromRgbF(blend.red, blend.green, blend.blue, blend.alpha);
        out = encodePng(MediaTint::multiplied(picture, tint));
        if (out.isEmpty())
            return {};
    }
    return writeNewFile(path, out) ? name : QString();
}

QByteArray MakeMediaThumbnail(const QByteArray &bytes)
{
    if (bytes.size() < kThumbnailMinBytes || !bytes.startsWith(kPngSignature))
        return {};
    QImage picture;
    if (!picture.loadFromData(bytes, "PNG"))
        return {};
    const float ratio = float(picture.width()) * float(picture.height()) / kThumbnailArea;
    if (!(ratio > 1.0f))
        return {};
    // Each side is divided by d, so the area shrinks by d squared: a picture well past the limit
    // ends up far below it (1,000 x 1,000 gives 150 x 150).
    const double d = std::max(2.0, double(ratio));
    const int width = std::max(1, int(std::lround(picture.width() / d)));
    const int height = std::max(1, int(std::lround(picture.height() / d)));
    QImage thumbnail(width, height, QImage::Format_ARGB32_Premultiplied);
    if (thumbnail.isNull())
        return {};
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), picture);
    painter.end();
    return encodePng(thumbnail);
}
