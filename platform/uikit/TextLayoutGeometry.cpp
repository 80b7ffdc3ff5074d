/*
 * Translates between text positions and rectangles by reading the line layouts of a QTextDocument.
 * Ranges first pass through wholeCharacters(), which clips and widens them; forEachLine() then
 * walks the lines in document coordinates. The origin is added to caret and selection rectangles
 * and subtracted from incoming points, while usedRect() leaves it out. QTextLayout counts
 * positions from the start of its block, so block positions are subtracted before asking it and
 * added back to its answers.
 */
#include "platform/uikit/TextLayoutGeometry.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Calls `f` for every laid-out line of the document with the block and the line's rectangle in
// document coordinates; stops when it answers false.
template <class F> void forEachLine(const QTextDocument &doc, F f)
{
    doc.size(); // lays out what is still pending
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        if (!layout)
            continue;
        const QPointF at = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // The rectangle spans the line's full layout width, not just its text, and its left
            // edge is the block's; callers add cursorToX() to that edge.
            if (!f(b, line, QRectF(at.x(), at.y() + line.y(), line.width(), line.height())))
                return;
        }
    }
}
} // namespace

TextLayoutGeometry::TextLayoutGeometry(const QTextDocument &document, const QPointF &origin, int textLength)
    : m_document(document)
    , m_origin(origin)
    , m_textLength(textLength)
{
}

TextRange TextLayoutGeometry::wholeCharacters(const TextRange &range) const
{
    m_document.size(); // lays out what is still pending
    const int n = m_textLength;
    int from = std::clamp(range.location, 0, n);
    // The lower bound is `from`, so a negative length becomes an empty range.
    int to = std::clamp(range.end(), from, n);
    // Moves a position inside a character to that character's start, or to its end when `forward`.
    // With a surrogate pair at 3 and 4, the range {3, 1} ends at 4, which moves to 5, giving {3,
    // 2}. An empty range at 4 widens to the same {3, 2}.
    const auto snap = [this](int pos, bool forward) {
        const QTextBlock b = m_document.findBlock(pos);
        const QTextLayout *layout = b.layout();
        const int rel = pos - b.position();
        if (!layout || layout->isValidCursorPosition(rel))
            return pos;
        return b.position()
            + (forward ? layout->nextCursorPosition(rel) : layout->previousCursorPosition(rel));
    };
    from = snap(from, false);
    to = snap(to, true);
    return { from, to - from };
}

QRectF TextLayoutGeometry::caretRect(int position) const
{
    m_document.size(); // lays out what is still pending
    // Only the location is used, so a caret position inside a character goes back to its start.
    const int pos = wholeCharacters({ position, 0 }).location;
    const QTextBlock b = m_document.findBlock(pos);
    const QTextLayout *layout = b.layout();
    if (!layout || layout->lineCount() == 0)
        return {};
    const int rel = pos - b.position();
    QTextLine line = layout->lineForTextPosition(rel);
    // A position that belongs to no line falls back to the block's last line.
    if (!line.isValid())
        line = layout->lineAt(layout->lineCount() - 1);
    const QPointF at = layout->position() + m_origin;
    return QRectF(at.x() + line.cursorToX(rel), at.y() + line.y(), kCaretWidth, line.height());
}

QList<QRectF> TextLayoutGeometry::selectionRects(const TextRange &range) const
{
    const TextRange r = wholeCharacters(range);
    QList<QRectF> out;
    const QPointF origin = m_origin;
    forEachLine(m_document, [&](const QTextBlock &b, const QTextLine &line, const QRectF &rect) {
        const int start = b.position() + line.textStart(), end = start + line.textLength();
        // Lines starting at or past the range's end are left out, except for an empty range at the
        // line's start. The walk ends once a line starts beyond the end.
        if (start >= r.end() && !(r.length == 0 && start == r.location))
            return start <= r.end();
        const int a = std::max(r.location, start), z = std::min(r.end(), end);
        if (a > z || (a == z && r.length > 0))
            return true;
        // In right-to-left text the later position lies further left, hence the minimum and the
        // absolute width.
        const qreal x1 = line.cursorToX(a - b.position()), x2 = line.cursorToX(z - b.position());
        out.append(QRectF(rect.left() + std::min(x1, x2), rect.top(), std::abs(x2 - x1), rect.height())
                       .translated(origin));
        return true;
    });
    return out;
}

QRectF TextLayoutGeometry::boundingRect(const TextRange &range) const
{
    QRectF out;
    // The first rectangle replaces the null one; with no rectangles the result stays null.
    for (const QRectF &r : selectionRects(range))
        out = out.isNull() ? r : out.united(r);
    return out;
}

int TextLayoutGeometry::indexAtPoint(const QPointF &point, qreal *fraction) const
{
    if (fraction)
        *fraction = 0;
    const QPointF p = point - m_origin;
    // The nearest line: the one the point's height falls in, else the first or the last.
    QTextBlock found;
    QTextLine foundLine;
    QRectF foundRect;
    forEachLine(m_document, [&](const QTextBlock &b, const QTextLine &line, const QRectF &rect) {
        // The first line is taken unconditionally, which serves points above the text. Later lines
        // replace it while their top is not below the point, so a point in a gap between lines
        // keeps the upper one, and a point under the text keeps the last.
        if (!foundLine.isValid() || p.y() >= rect.top()) {
            found = b;
            foundLine = line;
            foundRect = rect;
        }
        return p.y() >= rect.bottom();
    });
    if (!foundLine.isValid())
        return 0;
    const QTextLayout *layout = found.layout();
    const int start = foundLine.textStart(), end = start + foundLine.textLength();
    int last = start;
    qreal lastLeft = 0, lastRight = 0;
    for (int a = start; a < end;) {
        int z = layout->nextCursorPosition(a);
        // nextCursorPosition() stops advancing at the end of the text and may step past this line.
        // Forcing z to the line's end keeps the loop finite and within the line.
        if (z <= a || z > end)
            z = end;
        const qreal xa = foundLine.cursorToX(a) + foundRect.left(),
                    xz = foundLine.cursorToX(z) + foundRect.left();
        const qreal left = std::min(xa, xz), right = std::max(xa, xz);
        if (p.x() < right) {
            // For a character from 10 to 18, x = 16 gives 0.75. The clamp turns a point left of
            // the character into 0.
            if (fraction)
                *fraction = right > left ? std::clamp((p.x() - left) / (right - left), 0.0, 1.0) : 0;
            return found.position() + a;
        }
        last = a;
        lastLeft = left;
        lastRight = right;
        a = z;
    }
    // The point lies past every character, so the answer is the last one with fraction 1. A blank
    // line has no character and keeps 0.
    if (fraction && end > start)
        *fraction = lastRight > lastLeft ? 1 : 0;
    return found.position() + last;
}

QRectF TextLayoutGeometry::usedRect() const
{
    qreal left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    forEachLine(m_document, [&](const QTextBlock &b, const QTextLine &line, const QRectF &rect) {
        // Horizontal extent comes from the text's natural width, because the line rectangle is as
        // wide as the layout. The natural rectangle is relative to the block, so the block's
        // position is added.
        const QRectF natural = line.naturalTextRect().translated(b.layout()->position());
        const qreal l = natural.left(), r = natural.right(), t = rect.top(), btm = rect.bottom();
        // The first line seeds the extent; starting from the zeros would pull the left edge of
        // text beginning at 30 back to 0.
        left = any ? std::min(left, l) : l;
        right = any ? std::max(right, r) : r;
        top = any ? std::min(top, t) : t;
        bottom = any ? std::max(bottom, btm) : btm;
        any = true;
        return true;
    });
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace ui
