/*
 * Paints small pictures in code and keeps them by name. A lookup tries a function-local cache
 * first; on a miss the name picks one of two painters, and the result is stored for later calls.
 * Both painters fill a bitmap of kScale pixels per point and pass that scale on with it, so the
 * size in points does not depend on the sharpness.
 */
#include "reader/NEOColorPickerImages.h"

#include <QHash>
#include <QPainter>

namespace {
constexpr qreal kScale = 2; // pixels per point: sharp on high-density screens, scaled down elsewhere
constexpr QSizeF kStyleSize(36, 18);
constexpr qreal kBorder = 2;
constexpr qreal kCheckerSquare = 8;
} // namespace

ui::Image NEOColorPickerImages::imageNamed(const QString &name)
{
    static QHash<QString, ui::Image> made;
    if (const auto it = made.constFind(name); it != made.constEnd())
        return *it;
    ui::Image image;
    if (name == QLatin1String("fillborder50"))
        image = styleImage(true, true);
    else if (name == QLatin1String("fill50"))
        image = styleImage(true, false);
    else if (name == QLatin1String("border50"))
        image = styleImage(false, true);
    else if (name == QLatin1String("colorPicker.bundle/color-picker-checkered"))
        image = checkerboard();
    else
        return {};
    // Reached for known names only; an unknown name has returned above and leaves no entry.
    made.insert(name, image);
    return image;
}

// Half-transparent fill ("50"), so fill and border read apart once the segment tints them.
ui::Image NEOColorPickerImages::styleImage(bool fill, bool border)
{
    QImage image((kStyleSize * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kScale, kScale);
    // A stroke is centred on its path, so half its width comes off each side: the rectangle runs
    // from 1 to 35 by 1 to 17, and the 2-point border ends exactly at the 36 by 18 edge.
    const QRectF r
        = QRectF(QPointF(), kStyleSize).adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2);
    if (fill)
        p.fillRect(r, QColor(0, 0, 0, 128));
    if (border) {
        p.setPen(QPen(Qt::black, kBorder));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    p.end();
    return ui::Image(image, kScale).imageWithRenderingMode(ui::Image::RenderingMode::AlwaysTemplate);
}

ui::Image NEOColorPickerImages::checkerboard()
{
    // One tile is two by two squares, here 32 pixels a side with squares of 16. Grey on one
    // diagonal lets tiles laid edge to edge continue the pattern.
    const int side = int(2 * kCheckerSquare * kScale), square = int(kCheckerSquare * kScale);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const QColor grey(204, 204, 204);
    p.fillRect(0, 0, square, square, grey);
    p.fillRect(square, square, square, square, grey);
    p.end();
    return ui::Image(image, kScale).imageWithRenderingMode(ui::Image::RenderingMode::AlwaysOriginal);
}
