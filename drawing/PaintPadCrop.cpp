#include "drawing/PaintPadCrop.h"

namespace PaintPadCrop {

namespace {

// The lowest pixel row (from the top) with a pixel of any alpha; -1 when there is none.
int lowestDrawnRow(const QImage &argb)
{
    for (int y = argb.height() - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) > 0)
                return y;
    }
    return -1;
}

} // namespace

QImage cropBelowLowestStroke(const QImage &drawing)
{
    if (drawing.isNull())
        return {};
    const QImage argb = drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int lowest = lowestDrawnRow(argb);
    if (lowest < 0)
        return {};
    const int rows = std::min(argb.height(), lowest + 1 + kRowsBelow);
    QImage cropped = drawing.copy(0, 0, drawing.width(), rows);
    cropped.setDevicePixelRatio(1);
    return cropped;
}

} // namespace PaintPadCrop
