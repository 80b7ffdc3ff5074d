#pragma once
// The colour pictures of the reader's menus: the swatch of one colour (the four recent
// colour items of the selection and note menus) and the palette item (the way into the colour
// picker): the colour wheel in a PDF book's note menu, three sectors in an EPUB page's. Both are 32 x 32
// points at the main screen's scale, drawn rather than shipped. And the pen's buttons, 44 x 44
// points, shared by the tool bar, the pen palette and the paint pad: a colour and a stroke width. The palette
// is the shared colour wheel with a disc of the theme's highlight blend colour multiplied over it, so it
// darkens with the theme as highlights do; callers make it again after "RefreshTheme". Thread contract: main
// thread (reads the theme and the shell's screen scale).
#include "base/RgbaColor.h"
#include "platform/uikit/Image.h"

class HighlightSwatchImages
{
public:
    // The colour filling the circle (3.5, 3.5, 25, 25); selected adds a ring of width 3 in the
    // mark colour around it.
    static ui::Image getColorImage(const RgbaColor &color, bool selected);
    // A pen colour button: the colour made opaque filling the circle (9.5, 9.5, 25, 25); selected
    // adds a ring (7.5, 7.5, 29, 29) of width 3 in the mark colour. 44 x 44 points.
    static ui::Image getPenColorImage(const RgbaColor &color, bool selected);
    // A stroke width button: a black disc `diameter` across about the centre (22, 22); selected
    // adds a ring `diameter` + 4 across of width 3 in the mark colour. 44 x 44 points.
    static ui::Image getWidthImage(double diameter, bool selected);
    // A colour row's picture in the colour filters: 100 x 24 points of the colour with corners of
    // radius 5 and a 1-point border of white 0.8, drawn at scale 2.
    static ui::Image getColorBarImage(const RgbaColor &color);
    // The colour wheel (base/views/ColorWheelImage), ringed when selected, with the theme's
    // highlight blend colour as its multiply disc.
    static ui::Image getPaletteImage(bool selected);
    // Three sectors of radius 13 around the centre, clockwise from the right: red from 30 to 150
    // degrees (below), green from 150 to 270, blue from 270 to 390; ringed when selected; then a
    // disc of the theme's highlight blend colour, 25 across (29 when selected), multiplied over them.
    static ui::Image getSectorPaletteImage(bool selected);

    // The ring marking the chosen colour (red 1, green 0.5, blue 1).
    static RgbaColor markColor();

private:
    HighlightSwatchImages() = delete;
};
