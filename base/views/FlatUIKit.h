#pragma once
// The flat-interface image and colour operations the shared views stand on: the mixing rule of the
// themes, solid and rounded stretchable colour images, tinted copies and colour negatives.
// Thread contract: reentrant (QImage work only).
#include "base/RgbaColor.h"
#include "base/views/CvThemeColors.h"
#include "platform/uikit/Image.h"

#include <QColor>

class FlatUIKit
{
public:
    static RgbaColor fromQColor(const QColor &c) { return { c.redF(), c.greenF(), c.blueF(), c.alphaF() }; }
    // p of front plus 1 - p of back in every channel, alpha included.
    static QColor mix(const QColor &front, const QColor &back, qreal share);
    // The pressed look of a tinted title or glyph: per red, green and blue channel 30 % of `tint`
    // and 70 % white; the alpha stays the tint's.
    static RgbaColor pressedTint(const RgbaColor &tint);

    // A (2 x radius + 1) points square image of the colour with rounded corners, stretchable with
    // caps of the radius on every side.
    static ui::Image imageWithColor(const QColor &color, qreal cornerRadius);
    // A solid image of the colour and size (at least one point each way).
    static ui::Image imageWithColor(const QColor &color, const QSizeF &size);
    // Every pixel keeps its alpha and takes the colour.
    static ui::Image tintedImage(const ui::Image &image, const QColor &color);
    // Each colour channel inverted, alpha kept.
    static ui::Image negativeImage(const ui::Image &image);
};
