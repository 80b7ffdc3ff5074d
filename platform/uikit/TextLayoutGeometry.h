#pragma once
// Geometry of a laid-out QTextDocument, for the text views: caret and selection rectangles, the
// character under a point and the extent the lines use. Positions count UTF-16 units; a range
// that splits a character (a surrogate pair, a base and its combining marks) widens to whole
// characters. Rectangles come out relative to `origin`, where the document's top-left corner lies
// (the text container's origin in the view). Every answer lays out what is still pending first.
// The object only borrows the document: make one per question, never keep it.
// Thread contract: the document's thread (the main thread for the views).
#include "platform/uikit/TextRange.h"

#include <QList>
#include <QPointF>
#include <QRectF>

class QTextDocument;

namespace ui {

class TextLayoutGeometry
{
public:
    static constexpr qreal kCaretWidth = 2;

    // `textLength`: the length of the text the document shows (positions are clipped to it).
    TextLayoutGeometry(const QTextDocument &document, const QPointF &origin, int textLength);

    // Widens a range to whole characters.
    TextRange wholeCharacters(const TextRange &range) const;
    // The caret before `position` (kCaretWidth wide), the line's height.
    QRectF caretRect(int position) const;
    // One rectangle per line the range covers.
    QList<QRectF> selectionRects(const TextRange &range) const;
    QRectF boundingRect(const TextRange &range) const;
    // The character under a point (nearest line, nearest character on it) and how far the point
    // lies between that character's leading and trailing edges (0 to 1). Before the first
    // character: it, 0; past the last: the last, 1; no text: 0, 0.
    int indexAtPoint(const QPointF &point, qreal *fraction) const;
    // The lines' extent in document coordinates (an empty text: its empty line).
    QRectF usedRect() const;

private:
    const QTextDocument &m_document;
    QPointF m_origin;
    int m_textLength;
};

} // namespace ui
