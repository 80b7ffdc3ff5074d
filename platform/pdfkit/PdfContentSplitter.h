#pragma once
// Cuts one page's content stream into pieces that each stand alone, at marker rectangles: a fill
// of exactly the marker rectangle ("x y w h re" then "f"), drawn between the pieces. Each piece
// starts with the graphics state in force where it begins (the state operators and clips of every
// open save level, each level opened again with "q") and ends by closing every level it leaves
// open, so pieces can be drawn on their own, in any order, as separate forms. The markers
// themselves are left out, and so is every "q" .. "Q" within a piece that neither paints nor
// holds anything that might.
//
// The split follows the operators a drawing program writes: state, paths, clips, text objects,
// XObjects and shadings. Anything else (inline images, marked content, compatibility sections,
// Type 3 glyph operators, unbalanced "Q", unknown operators) makes it give up: split() answers
// nothing rather than a piece that might draw differently.
// Thread contract: none needed; the object holds only the marker.

#include <QByteArray>
#include <QRectF>

#include <optional>
#include <vector>

namespace pdfkit {

class PdfContentSplitter
{
public:
    struct Piece
    {
        QByteArray content;
        bool paints = false; // it holds a painting operator; false: nothing would show
    };

    explicit PdfContentSplitter(const QRectF &marker);

    // One piece more than there are markers in `content`; nullopt when the stream holds something
    // the split cannot follow.
    std::optional<std::vector<Piece>> split(const QByteArray &content) const;

private:
    QRectF m_marker;
};

} // namespace pdfkit
