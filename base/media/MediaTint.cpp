/*
 * Paints a picture onto a cleared canvas and multiplies one colour over all of it.
 */
#include "base/media/MediaTint.h"

#include <QPainter>

QImage MediaTint::multiplied(const QImage &image, const QColor &tint)
{
    if (image.isNull())
        return {};
    QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    // New QImage pixels are uninitialised, so they are cleared before anything blends with them.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(QPoint(0, 0), image);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(canvas.rect(), tint);
    painter.end();
    return canvas;
}
