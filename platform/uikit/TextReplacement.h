#pragma once
// The single replacement that turns one text into another: what lies between their common start
// and their common end. Editors report only the text after a change; the delegate is asked about
// the range replaced and what replaced it. Ranges count UTF-16 units.
#include "platform/uikit/TextRange.h"

#include <QString>

namespace ui {

struct TextReplacement
{
    TextRange range; // in the text before
    QString text; // what stands there after

    static TextReplacement between(const QString &before, const QString &after);
};

} // namespace ui
