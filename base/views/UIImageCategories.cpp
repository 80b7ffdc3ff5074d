/*
 * Encoding and decoding meet in the one archive key, while clipping draws the image shifted into a
 * fresh bitmap.
 */
#include "base/views/UIImageCategories.h"

#include "platform/uikit/GraphicsContext.h"

#include <QPainter>

QVariantMap encodeImage(const ui::Image &image)
{
    if (image.isNull())
        return {};
    return { { kImageArchiveKey, image.pngData() } };
}

std::optional<ui::Image> decodeImage(const QVariantMap &archive)
{
    const QVariant v = archive.value(kImageArchiveKey);
    if (!v.isValid())
        return std::nullopt;
    ui::Image img = ui::Image::imageWithData(v.toByteArray());
    if (img.isNull())
        return std::nullopt;
    return img;
}

ui::Image clipToRect(const ui::Image &image, const QRectF &rect)
{
    if (rect.isEmpty())
        return {};
    ui::GraphicsContext::ImageContext ctx(rect.size(), false, 1);
    // For a rectangle at (10, 20) the image is drawn at (-10, -20), which puts its point (10, 20)
    // at the new origin.
    if (!image.isNull())
        image.drawInRect(ctx.painter(), QRectF(-rect.topLeft(), image.size()));
    return ui::Image(ctx.image(), 1);
}
