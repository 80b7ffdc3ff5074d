/*
 * Derives control and menu colours from the current theme and palette on every call, keeping
 * nothing, so callers ask again after a theme change.
 */
#include "base/views/CvThemeColors.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/PopupMenuStyle.h"

RgbaColor CvThemeColors::highlighted(const RgbaColor &tint)
{
    return FlatUIKit::pressedTint(tint);
}

QColor CvThemeColors::menuIconTint()
{
    const QColor text = ui::PopupMenuStyle::fromPalette(ui::Palette::current()).text;
    const RgbaColor blend = InterfaceTheme::defaultHighlightBlendColor();
    // Channels multiply as fractions: text 0.5 under a blend of 0.8 gives 0.4. The blend's alpha
    // is ignored.
    return QColor::fromRgbF(float(text.redF() * blend.red), float(text.greenF() * blend.green),
        float(text.blueF() * blend.blue), float(text.alphaF()));
}

QColor toQColor(const RgbaColor &color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}
