/*
 * Composes a paint with the PDF page region beneath it into one padded picture and keeps the
 * result as a PNG. LoadPaintClipImage prefers a stored whole composition, then the cache file, and
 * only then opens the book and renders. The padded size sets both the canvas and the page region
 * shown, so paint and page stay aligned. An empty cache path turns off both reading and writing of
 * the cache.
 */
#include "base/media/PaintClipImages.h"

#include "base/MediaCacheFile.h"
#include "base/media/MediaImageSources.h"
#include "base/media/MediaImages.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"

#include <QFileInfo>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

QRectF rectOf(const QVariant &v)
{
    // Other stored types give an empty rectangle, for which the renderer draws neither page nor
    // paint.
    if (v.typeId() == QMetaType::QRectF || v.typeId() == QMetaType::QRect)
        return v.toRectF();
    return {};
}

QSizeF sizeOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QSizeF || v.typeId() == QMetaType::QSize)
        return v.toSizeF();
    return {};
}

// Truncation toward zero, clamped so that no stored number can overflow the cast.
int truncated(double v)
{
    // Casting NaN or infinity to int is undefined, so both become 0; 12.9 becomes 12 and -3.7
    // becomes -3.
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(v, -2.0e9, 2.0e9));
}

bool isBookKey(const QString &md5)
{
    // A 64-character key is tested as two halves of 32.
    return (md5.size() == 32 || md5.size() == 64) && MediaCacheFile::isMediaKey(md5.left(32))
        && (md5.size() == 32 || MediaCacheFile::isMediaKey(md5.mid(32)));
}

QSize pixelSize(const QSizeF &size)
{
    return QSize(int(std::lround(size.width())), int(std::lround(size.height())));
}

} // namespace

QSizeF PaintClipPaddedSize(double width, double height)
{
    // Avoids dividing by a zero height below; the negated test also catches NaN.
    if (!(height > 0))
        return QSizeF(width, height + 50);
    // A 200 x 100 paint gives c = 20, so the width grows by 40 to 240, while the height takes the
    // minimum of 50 and becomes 150.
    const double c = double(float(0.2 * height));
    return QSizeF(width + c * width / height, height + std::max(c, 50.0));
}

QString PaintClipCachePath(const QVariantMap &item, const QString &bookMd5)
{
    const QString paint = item.value(QStringLiteral("paint")).toString();
    if (!isBookKey(bookMd5) || !MediaCacheFile::isMediaKey(paint))
        return {};
    const QRectF r = rectOf(item.value(QStringLiteral("pdf_rect")));
    const QString suffix = QString::asprintf("_%d_%d_%d_%d_%d.12.png", truncated(r.x()), truncated(r.y()),
        truncated(r.width()), truncated(r.height()), item.value(QStringLiteral("pdf_page")).toInt());
    return MediaCacheFile::folder() + u'/' + bookMd5.left(8) + paint + suffix;
}

QImage LoadPaintClipImage(const QVariantMap &item, const QString &bookMd5)
{
    const QSizeF paintSize = sizeOf(item.value(QStringLiteral("size")));
    const QSizeF padded = PaintClipPaddedSize(paintSize.width(), paintSize.height());
    const QString whole = item.value(QStringLiteral("paintPdfAll")).toString();
    if (!whole.isEmpty())
        return LoadMediaImageEx(whole, false, padded.width(), padded.height());

    const QRectF r = rectOf(item.value(QStringLiteral("pdf_rect")));
    const QString cachePath = PaintClipCachePath(item, bookMd5);
    if (!cachePath.isEmpty() && QFileInfo::exists(cachePath)) {
        const QImage cached = ReadImagePNG(cachePath);
        if (!cached.isNull())
            return cached;
    }

    const QString bookPath = MediaImageSources::bookFile(bookMd5);
    if (bookPath.isEmpty() || paintSize.isEmpty())
        return {};
    // If the document or page cannot be had, page stays null and the paint is still composed over
    // white.
    const auto document = pdfkit::PdfDocument::open(bookPath);
    const auto page = document ? document->page(item.value(QStringLiteral("pdf_page")).toInt()) : nullptr;

    const double w = paintSize.width();
    const double h = paintSize.height();
    const double wp = padded.width();
    const double hp = padded.height();
    const QImage paint = LoadMediaImageEx(item.value(QStringLiteral("paint")).toString(), false, w, h);

    QImage canvas(pixelSize(padded), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Page space has y upwards.
    painter.translate(0, hp);
    painter.scale(1, -1);
    // Turns the pixel margin of one side into page units. For a 200 x 100 paint over a 100 x 50
    // region, dx is 40 * 100 / 400 = 10 and dy is 50 * 50 / 200 = 12.5.
    const double dx = (wp - w) * r.width() / (2 * w);
    const double dy = (hp - h) * r.height() / (2 * h);
    const QRectF grown = r.adjusted(-dx, -dy, dx, dy);
    if (grown.width() > 0 && grown.height() > 0) {
        // In that example the grown region is 120 x 75, so both axes scale by 2 onto the 240 x 150
        // canvas. An empty region must not get here, as it would divide by zero.
        painter.scale(wp / grown.width(), hp / grown.height());
        painter.translate(-grown.x(), -grown.y());
        if (page)
            page->draw(painter);
        if (!paint.isNull()) {
            // The paint picture is stored top row first: flip it back upright inside R.
            painter.save();
            painter.translate(r.x(), r.y() + r.height());
            painter.scale(1, -1);
            painter.drawImage(QRectF(0, 0, r.width(), r.height()), paint);
            painter.restore();
        }
    }
    painter.end();
    // Without its page the picture is incomplete: shown, never cached.
    if (page && !cachePath.isEmpty())
        WriteImagePNG(canvas, cachePath);
    return canvas;
}
