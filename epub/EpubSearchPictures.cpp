/*
 * Works out which part of a page picture stands for a result, draws that part at its final size
 * and encodes it as PNG.
 */
#include "epub/EpubSearchPictures.h"

#include <QBuffer>
#include <QPainter>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace EpubSearchPictures {

int screenPage(qreal left, qreal viewWidth)
{
    if (viewWidth <= 0)
        return 0;
    // Rounds down rather than towards zero, so a slightly negative left gives page -1, not 0.
    return int(std::floor(left / viewWidth));
}

QRectF hitCrop(const QRectF &hit, qreal scrollX, qreal viewWidth)
{
    const qreal m = std::max(std::min(viewWidth, qreal(500)), viewWidth / 2);
    const qreal l = m * 44 / 200;
    // In a view 800 wide, m is 500 and l is 110. A hit 40 x 20 at (850, 300), scrolled to 800,
    // gives a crop from (-180, 255); render() leaves the part outside the picture transparent.
    return QRectF(hit.left() - scrollX - (m - hit.width()) / 2, hit.top() - (l - hit.height()) / 2, m, l);
}

QSize skimSize(const QSizeF &viewSize)
{
    if (viewSize.height() <= 0)
        return {};
    return QSize(int(viewSize.width() * kSkimHeight / viewSize.height()), kSkimHeight);
}

QImage render(const QImage &picture, const QSize &size, const QRectF &rect)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (picture.isNull() || rect.isEmpty())
        return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The translation applies to the picture first, then the scale, so the corner of rect lands on
    // (0, 0). A 500 x 110 crop grows by 1.4 both ways.
    painter.scale(size.width() / rect.width(), size.height() / rect.height());
    painter.translate(-rect.topLeft());
    painter.drawImage(QPointF(0, 0), picture);
    return out;
}

QVariantList skimEntries(int pages, const QSizeF &viewSize)
{
    QVariantList entries;
    const qreal w = viewSize.width();
    const qreal h = viewSize.height();
    for (int i = 0; i < pages; ++i) {
        const qreal left = w * i + w / 2 - 5;
        const qreal top = h / 2 - 5;
        const QVariantMap offset { { QStringLiteral("left"), left }, { QStringLiteral("top"), top },
            { QStringLiteral("right"), left + 10 }, { QStringLiteral("bottom"), top + 10 },
            { QStringLiteral("width"), 10.0 }, { QStringLiteral("height"), 10.0 } };
        entries.append(QVariantMap {
            { QStringLiteral("_offset"), offset }, { QStringLiteral("_percent"), double(i) / pages } });
    }
    return entries;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace EpubSearchPictures
