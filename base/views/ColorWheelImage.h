#pragma once
// The colour wheel picture, the way into a colour choice wherever a menu offers one (the reader's
// highlight menus, the card editor's comment style): red, green and blue pie slices of radius 13
// about the centre of a 32 x 32 point picture (red at the bottom, green upper left, blue upper
// right), drawn at the main screen's scale. Selected adds a ring of width 3 in the mark colour
// around the slices. A multiply disc, when given, is drawn last over the centre (diameter 29
// selected, 25 not) in multiply mode, so the wheel darkens as highlights blended with that colour
// do; a caller whose disc follows the theme draws the picture again after a theme change.
// Thread contract: main thread (reads the shell's screen scale).
#include "base/RgbaColor.h"
#include "platform/uikit/Image.h"

#include <optional>

class ColorWheelImage
{
public:
    struct Options
    {
        bool selected = false;
        std::optional<RgbaColor> multiplyDisc;
    };

    static ui::Image image(const Options &options);

    // The ring marking a chosen colour (red 1, green 0.5, blue 1), shared with the swatches that
    // sit beside the wheel in a menu.
    static RgbaColor markColor();

private:
    ColorWheelImage() = delete;
};
