#pragma once
// What the paint pad makes of its drawing view's picture. On a free canvas the drawing is kept
// cut below its lowest stroke: the full width, from the top down to ten pixel rows below the
// lowest row holding a pixel with any alpha (fewer when the picture ends sooner), at scale 1;
// a picture without such a pixel gives a null image (the drawing became blank).
// Thread contract: any thread.
#include <QImage>

namespace PaintPadCrop {

inline constexpr int kRowsBelow = 10;

QImage cropBelowLowestStroke(const QImage &drawing);

} // namespace PaintPadCrop
