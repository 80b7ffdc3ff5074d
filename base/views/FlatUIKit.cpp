/*
 * Computes flat-style colours and paints the small images that controls stretch into backgrounds;
 * mixing goes through RgbaColor, and the image functions each return a new ui::Image.
 */
#include "base/views/FlatUIKit.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

RgbaColor FlatUIKit::pressedTint(const RgbaColor &tint)
{
    constexpr double kTintShare = 0.3;
    // Moves a channel 70 % of the way to white: 0 becomes 0.7, 0.5 becomes 0.85 and 1 stays 1.
    auto channel = [](double c) { return kTintShare * c + (1 - kTintShare); };
    return { channel(tint.red), channel(tint.green), channel(tint.blue), tint.alpha };
}

QColor FlatUIKit::mix(const QColor &front, const QColor &back, qreal share)
{
    return toQColor(RgbaColor::mix(fromQColor(front), fromQColor(back), share));
}

ui::Image FlatUIKit::imageWithColor(const QColor &color, qreal cornerRadius)
{
    const qreal r = qMax<qreal>(0, cornerRadius);
    // The two caps plus at least one middle pixel to stretch: radius 5 gives 11, radius 0 a single
    // pixel. A negative radius counts as 0.
    const int side = int(std::ceil(2 * r + 1));
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, r > 0);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, side, side), r, r);
    p.fillPath(path, color);
    p.end();
    return ui::Image(img).resizableImageWithCapInsets({ r, r, r, r });
}

ui::Image FlatUIKit::imageWithColor(const QColor &color, const QSizeF &size)
{
    QImage img(qMax(1, int(std::ceil(size.width()))), qMax(1, int(std::ceil(size.height()))),
        QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return ui::Image(img);
}

ui::Image FlatUIKit::tintedImage(const ui::Image &image, const QColor &color)
{
    return image.imageWithTintColor(color);
}

ui::Image FlatUIKit::negativeImage(const ui::Image &image)
{
    if (image.isNull())
        return {};
    // Inverting needs straight alpha: in premultiplied pixels a flipped channel could exceed its
    // alpha.
    QImage img = image.qimage().convertToFormat(QImage::Format_ARGB32);
    img.invertPixels(QImage::InvertRgb);
    ui::Image out(img, image.scale());
    return out.resizableImageWithCapInsets(image.capInsets(), image.resizingMode());
}
