#pragma once
// Colour rules the shell's own controls share: the pressed look of a tinted title or glyph, and
// the conversion of theme colours for views.
// Thread contract: plain functions.
#include "base/RgbaColor.h"

#include <QColor>

class CvThemeColors
{
public:
    // Per red, green and blue channel 30 % of `tint` and 70 % white; the alpha stays the tint's.
    static RgbaColor highlighted(const RgbaColor &tint);
    static QColor toQColor(const RgbaColor &color);
};
