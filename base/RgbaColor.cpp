/*
 * Builds colours from fractions, where 1.0 is full strength, and scales them back to 255 for hex
 * text.
 */
#include "base/RgbaColor.h"

RgbaColor RgbaColor::rgb255(int red, int green, int blue)
{
    return { red / 255.0, green / 255.0, blue / 255.0, 1.0 };
}

RgbaColor RgbaColor::grey(double white)
{
    return { white, white, white, 1.0 };
}

RgbaColor RgbaColor::mix(const RgbaColor &front, const RgbaColor &back, double share)
{
    // Share 1 gives `front` and 0 gives `back`; alpha is mixed like the other channels.
    const auto m = [share](double f, double b) { return f * share + b * (1 - share); };
    return { m(front.red, back.red), m(front.green, back.green), m(front.blue, back.blue),
        m(front.alpha, back.alpha) };
}

int RgbaColor::truncated255(double channel)
{
    // Cuts off instead of rounding: 0.97 * 255 = 247.35 gives 247, written "F7".
    return int(channel * 255);
}

QString RgbaColor::hexText() const
{
    return QString::asprintf("%02X%02X%02X", truncated255(red), truncated255(green), truncated255(blue));
}
