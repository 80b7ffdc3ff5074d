#pragma once
// A colour as four doubles on 0-1 (red, green, blue, alpha), the form the theme table and the
// highlight styles compute in. Doubles, not QColor: the style sheets truncate n/255 x 255 back to
// integers, and QColor's 16-bit channels would round some of those values across an integer.
// Views convert with QColor::fromRgbF at the edge.
// Thread contract: a plain value.
#include <QString>

class RgbaColor
{
public:
    double red = 0, green = 0, blue = 0, alpha = 0;

    // Channels given as 0-255 integers, alpha 1.
    static RgbaColor rgb255(int red, int green, int blue);
    // A grey: the white level in all three channels, alpha 1.
    static RgbaColor grey(double white);
    static RgbaColor white() { return grey(1); }
    static RgbaColor black() { return grey(0); }
    // Fully transparent black.
    static RgbaColor clear() { return {}; }
    // Each channel (alpha included) p x front + (1 - p) x back.
    static RgbaColor mix(const RgbaColor &front, const RgbaColor &back, double share);

    // A channel times 255, truncated toward zero (not rounded).
    static int truncated255(double channel);
    // "RRGGBB" of the truncated channels, upper-case hex.
    QString hexText() const;

    bool operator==(const RgbaColor &) const = default;
};
