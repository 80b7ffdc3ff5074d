#pragma once
// The pictures of the highlight colour picker, drawn here rather than shipped: the three style
// segments ("fillborder50", "fill50", "border50": a highlight with fill and border, fill alone,
// border alone, as template images the segment tints) and the checkerboard
// ("colorPicker.bundle/color-picker-checkered") that shows through translucent colours.
// Thread contract: main thread only (the pictures are made once and kept).
#include "platform/uikit/Image.h"

#include <QString>

class NEOColorPickerImages
{
public:
    // The picture of that name; a null image for any other name.
    static ui::Image imageNamed(const QString &name);

private:
    static ui::Image styleImage(bool fill, bool border);
    static ui::Image checkerboard();
};
