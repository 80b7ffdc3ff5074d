/*
 * Lightens a tint toward white and converts colours for Qt.
 */
#include "app/CvThemeColors.h"

namespace {
constexpr double kTintShare = 0.3;
} // namespace

RgbaColor CvThemeColors::highlighted(const RgbaColor &tint)
{
    // Mixes 30% tint with 70% white: 0 becomes 0.7, 1 stays 1.
    auto channel = [](double c) { return kTintShare * c + (1 - kTintShare); };
    return { channel(tint.red), channel(tint.green), channel(tint.blue), tint.alpha };
}

QColor CvThemeColors::toQColor(const RgbaColor &color)
{
    return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha);
}
