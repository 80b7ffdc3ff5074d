#pragma once
// Sizes and shares of a page's own drawing: the room the selection layer keeps around the page
// (handles and loupes reach past its edges), the margin of a preview's rectangle, how opaque the
// pencil tools' strokes are and the width of the focus note's frame.
#include <QtGlobal>

struct PDFPageViewStyle
{
    qreal selectionMargin = 100;
    qreal previewMargin = 10;
    // While a pen is the tool, drawings and marks are drawn at this opacity so the strokes being
    // drawn stand out; otherwise opaque.
    qreal pencilAlpha = 0.5;
    qreal focusFrameWidth = 0.5;
};
