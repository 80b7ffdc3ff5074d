#pragma once
// A range of text in UTF-16 units, as the touch interface's text ranges count.
#include <QtGlobal>

namespace ui {

struct TextRange
{
    int location = 0;
    int length = 0;

    int end() const { return location + length; }
    bool operator==(const TextRange &) const = default;
};

} // namespace ui
