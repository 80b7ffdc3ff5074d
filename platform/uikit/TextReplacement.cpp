#include "platform/uikit/TextReplacement.h"

#include <algorithm>

namespace ui {

TextReplacement TextReplacement::between(const QString &before, const QString &after)
{
    int prefix = 0;
    const int shorter = int(std::min(after.size(), before.size()));
    while (prefix < shorter && after[prefix] == before[prefix])
        ++prefix;
    // The common end never reaches into the common start (typing "a" after "a" is one insertion).
    int suffix = 0;
    while (
        suffix < shorter - prefix && after[after.size() - 1 - suffix] == before[before.size() - 1 - suffix])
        ++suffix;
    return { { prefix, int(before.size()) - prefix - suffix },
        after.mid(prefix, after.size() - prefix - suffix) };
}

} // namespace ui
