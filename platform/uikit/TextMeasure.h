#pragma once
// Text measured without a view: the line layout labels draw with (Label lays its text out through
// layOutLines), so a height measured here is the height a label of the same font and width shows.
// Tables that size their rows before any row exists measure with it; it makes no view and draws
// nothing, which keeps a rebuild of thousands of rows cheap.
// Thread contract: any thread (QTextLayout needs the font database, which Qt makes thread-safe).
#include "platform/uikit/AttributedString.h"
#include "platform/uikit/TextAttributes.h"

#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class QTextLayout;

namespace ui {

class TextMeasure
{
public:
    // The lines of one layout pass.
    struct Lines
    {
        QList<qreal> lineY;
        qreal height = 0;
        qreal width = 0; // the widest line's natural width
        bool truncated = false; // a line below maxHeight was left out
    };

    // Breaks `layout` (its text, formats and text option already set) into lines of `width`
    // (`oneLine`: a single unwrapped line), stopping before a line that would end below
    // `maxHeight` and after `maxLines` lines (0: no limit). Line heights follow the paragraph
    // style of each line's first character in `text`.
    static Lines layOutLines(QTextLayout &layout, const AttributedString &text, qreal width, qreal maxHeight,
        int maxLines, bool oneLine);

    // The size a label with `font` and any number of lines shows `text` in, wrapped at words
    // within `width`: the text trimmed of white space and line breaks at both ends, its height
    // limited to 1000. An empty text gives (width, 0). The width is the widest line, at most
    // `width`.
    static QSizeF sizeOfString(const QString &text, const QFont &font, qreal width);
    // The height attributed text takes at `width` without a limit, rounded up to an even number of
    // points, plus 4 (the inset a text frame leaves); the width stays `width`.
    static QSizeF boundingSizeForWidth(qreal width, const AttributedString &text);
    // boundingSizeForWidth when the lines take at most `maxHeight` (before the rounding and the
    // inset); nothing when they take more, found without laying out the lines past that height.
    static std::optional<QSizeF> boundingSizeWithin(
        qreal width, const AttributedString &text, qreal maxHeight);
    // The height attributed text takes laid out from the top of its first line fragment with each
    // font's leading between lines, wrapped at `size`'s width and stopping before a line that would
    // end below its height (the height of a bounding rectangle asked with line-fragment origin and
    // font leading). Not rounded; 0 for an empty text.
    static qreal boundingHeightWithLeading(const AttributedString &text, const QSizeF &size);

    // Layout passes made by this thread's measuring calls (tests count them).
    static int measuresMade();
};

} // namespace ui
