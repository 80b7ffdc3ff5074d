#pragma once
// Paragraph measures of rich text. Lengths are in points; 0 for a line height means "no limit".
#include <QtGlobal>

namespace ui {

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct ParagraphStyle
{
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    qreal lineSpacing = 0;
    qreal lineHeightMultiple = 0;
    qreal minimumLineHeight = 0;
    qreal maximumLineHeight = 0;
    qreal defaultTabInterval = 0;
    qreal paragraphSpacing = 0;
    qreal paragraphSpacingBefore = 0;
    qreal firstLineHeadIndent = 0;
    qreal headIndent = 0;
    qreal tailIndent = 0;

    bool operator==(const ParagraphStyle &) const = default;
};

} // namespace ui
