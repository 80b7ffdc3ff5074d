/*
 * Holds the one shared palette, built with its defaults on first use.
 */
#include "platform/uikit/Palette.h"

namespace ui {

Palette &Palette::current()
{
    static Palette palette;
    return palette;
}

} // namespace ui
