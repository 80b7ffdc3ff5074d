#pragma once
// SelectionText: the rules by which a selection becomes copied text.
// - A page's text inside a rectangle: the page text (no line separators of the engine's own),
//   each boxed unit taken when the rectangle, rounded outward to whole units, covers at least
//   30 % of its box; "\n" and "\r" kept unless the output is empty or already ends a line; a
//   character drawn twice at the same box (fake bold) taken once.
// - Inside a polygon (a lasso): a unit is taken when any part of the polygon lies in its box.
// - Joining: before each text after the first, when the text so far ends (past white space) in
//   "." or "。" a CR LF is put in, or else when its last character is Latin (below U+0100, or
//   full width from U+FF00 for pieces) a space, both only when the average length is 5 or more.
// - Finishing: surrogates become spaces, full-width Latin letters become ASCII letters.
// Thread contract: the engine's (any thread); no state.

#include "pdf/PdfGeometry.h"

#include <QString>

#include <string>
#include <vector>

class BaseEngine;

class SelectionText
{
public:
    // How joined texts are measured and which last characters earn a space.
    enum class Join {
        Pieces, // lengths in UTF-16 units; Latin or full-width last characters
        Lines, // lengths in UTF-8 bytes (2 a unit without a UTF-8 form); Latin only
    };

    // Empty when the page has no text or nothing lies inside.
    static std::u16string InRect(BaseEngine *engine, int pageNo, const DRect &rect);
    static std::u16string InPolygon(BaseEngine *engine, int pageNo, const std::vector<DPoint> &polygon);

    // Empty texts are left out of the join and of the average.
    static std::u16string Joined(const std::vector<std::u16string> &texts, Join join);
    // The copied text; a null string when `text` is empty.
    static QString Finished(const std::u16string &text);
};
