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

    bool operator==(const TextAttributes &) const = default;
    bool isEmpty() const
    {
        return !font && !foregroundColor && !backgroundColor && !paragraphStyle && !underline;
    }
};

} // namespace ui
