#pragma once
// Colour rules the shell's own controls share: the pressed look of a tinted title or glyph, the
// conversion of theme colours for views, and the tint of menu pictures.
// Thread contract: plain functions.
#include "base/RgbaColor.h"

#include <QColor>

class CvThemeColors
{
public:
    // Per red, green and blue channel 30 % of `tint` and 70 % white; the alpha stays the tint's.
    static RgbaColor highlighted(const RgbaColor &tint);
    // The pictures of a popup menu: its text colour multiplied by the theme's highlight blend
    // colour, so they show on the menu's light ground and still take the theme's tint.
    static QColor menuIconTint();
};

// A theme colour for drawing: each channel as it stands, alpha included.
QColor toQColor(const RgbaColor &color);
