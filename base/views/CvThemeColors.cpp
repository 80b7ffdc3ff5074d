#include "base/views/CvThemeColors.h"

#include "base/views/FlatUIKit.h"

RgbaColor CvThemeColors::highlighted(const RgbaColor &tint)
{
    return FlatUIKit::pressedTint(tint);
}

QColor CvThemeColors::toQColor(const RgbaColor &color)
{
    return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha);
}
