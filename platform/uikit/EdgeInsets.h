#pragma once
// Distances in from each edge of a rectangle (content insets, layout margins).
#include <QtGlobal>

namespace ui {

struct EdgeInsets
{
    qreal top = 0;
    qreal left = 0;
    qreal bottom = 0;
    qreal right = 0;

    bool operator==(const EdgeInsets &) const = default;
};

} // namespace ui
