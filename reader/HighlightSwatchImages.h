#pragma once
// The highlight colour pictures of the reader's menus: the swatch of one colour (the four recent
// colour items of the selection and note menus) and the palette item (the way into the colour
// picker). Both are 32 x 32 points at the main screen's scale, drawn here rather than shipped.
// The palette multiplies a disc by the theme's highlight blend colour, so it darkens with the
// theme as highlights do; callers make it again after "RefreshTheme".
// Thread contract: main thread (reads the theme and the shell's screen scale).
#include "base/RgbaColor.h"
#include "platform/uikit/Image.h"

class HighlightSwatchImages
{
public:
    // The colour filling the circle (3.5, 3.5, 25, 25); selected adds a ring of width 3 in the
    // mark colour around it.
    static ui::Image getColorImage(const RgbaColor &color, bool selected);
    // Red, green and blue pie slices of radius 13 about the centre (red at the bottom, green upper
    // left, blue upper right); selected adds the swatch's ring; then a disc of diameter 29
    // (selected) or 25 filled with the theme's highlight blend colour in multiply mode.
    static ui::Image getPaletteImage(bool selected);

    // The ring marking the chosen colour (red 1, green 0.5, blue 1).
    static RgbaColor markColor();

private:
    HighlightSwatchImages() = delete;
};
