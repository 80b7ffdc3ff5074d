#pragma once
// The forms of a colour the drawing tools compute: opaque (the channels divided by alpha, at alpha
// 1; a colour with alpha 0 keeps its channels) and premultiplied at an alpha (the channels times
// it, at that alpha). A grey stays a grey.
// Thread contract: plain functions.
#include "base/RgbaColor.h"

namespace RgbaColorForms {

RgbaColor opaque(const RgbaColor &color);
RgbaColor premultiplied(const RgbaColor &color, double alpha);

} // namespace RgbaColorForms
