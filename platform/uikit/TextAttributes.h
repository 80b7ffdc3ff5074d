#pragma once
// The attributes of one run of rich text (the touch interface's attribute dictionary, reduced to
// the keys the system reads). An unset optional means "the key is absent", which matters: callers
// complete dictionaries by adding only the keys that are missing.
#include "platform/uikit/ParagraphStyle.h"

#include <QColor>
#include <QFont>
#include <optional>

namespace ui {

struct TextAttributes
{
    std::optional<QFont> font;
    std::optional<QColor> foregroundColor;
    std::optional<QColor> backgroundColor;
    std::optional<ParagraphStyle> paragraphStyle;
    bool underline = false;
    bool strikethrough = false;
    // Extra space after each character, in points (0: the font's own spacing).
    qreal kern = 0;

    bool operator==(const TextAttributes &) const = default;
    bool isEmpty() const
    {
        return !font && !foregroundColor && !backgroundColor && !paragraphStyle && !underline
            && !strikethrough && kern == 0;
    }
};

} // namespace ui
