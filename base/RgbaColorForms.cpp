/*
 * Rescales colour channels by an alpha, without clamping: opaque() turns red 0.2 at alpha 0.5 into
 * red 0.4.
 */
#include "base/RgbaColorForms.h"

namespace RgbaColorForms {

RgbaColor opaque(const RgbaColor &c)
{
    if (c.alpha <= 0)
        return { c.red, c.green, c.blue, 1.0 };
    return { c.red / c.alpha, c.green / c.alpha, c.blue / c.alpha, 1.0 };
}

// `c.alpha` plays no part; only `a` scales.
RgbaColor premultiplied(const RgbaColor &c, double a)
{
    if (c.red == c.green && c.green == c.blue)
        return { c.red * a, c.red * a, c.red * a, a };
    return { c.red * a, c.green * a, c.blue * a, a };
}

} // namespace RgbaColorForms
