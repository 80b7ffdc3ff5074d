#pragma once
// The one translation between the attributes of rich text and Qt's text formats, shared by the
// label's layouts and the text views' documents, so a run looks the same in both. Positions count
// UTF-16 units; a document's paragraph separators read as "\n" and "\n" writes a new paragraph.
// Thread contract: reentrant; documents are used on the thread that owns them.
#include "platform/uikit/AttributedString.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>

class QTextCursor;
class QTextDocument;

namespace ui {

class TextFormats
{
public:
    static Qt::Alignment qtAlignment(TextAlignment alignment);
    // Keys absent from the attributes take the base font and colour.
    static QTextCharFormat charFormat(
        const TextAttributes &a, const QFont &baseFont, const QColor &baseColor);
    static QTextBlockFormat blockFormat(const ParagraphStyle &style);
    // Every key a format carries, the font resolved against the base font; the paragraph's
    // alignment when the block sets one.
    static TextAttributes attributes(
        const QTextCharFormat &format, const QTextBlockFormat &block, const QFont &baseFont);

    // Inserts the text at the cursor with its runs' formats; "\n" starts a new paragraph whose
    // block format follows the paragraph style of the run that opens it.
    static void insert(
        QTextCursor &cursor, const AttributedString &text, const QFont &baseFont, const QColor &baseColor);
    // Replaces the document's content; the undo history is cleared.
    static void fill(QTextDocument &document, const AttributedString &text, const QFont &baseFont,
        const QColor &baseColor);
    // The document's text and runs (see attributes()).
    static AttributedString read(const QTextDocument &document, const QFont &baseFont);
    // The document's characters with paragraph separators as "\n" (line separators stay U+2028).
    static QString plainText(const QTextDocument &document);

    // Every font size and paragraph length multiplied by factor (> 0), rounded to a thousandth of a
    // point, so scaling by f and then by 1 / f gives the sizes back.
    static QFont scaledFont(const QFont &font, qreal factor);
    static TextAttributes withFontScale(const TextAttributes &attributes, qreal factor);
    static AttributedString withFontScale(const AttributedString &text, qreal factor);
};

} // namespace ui
