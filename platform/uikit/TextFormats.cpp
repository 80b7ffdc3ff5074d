/*
 * Converts attributed strings to Qt text documents and back, and scales their fonts and lengths.
 * Going in, fill prepares the document and its first paragraph, then insert writes the runs and
 * starts a new block at each line break; going out, read walks the blocks and fragments and puts
 * the breaks back as "\n". Qt keeps character and block formats apart while TextAttributes holds
 * both, so charFormat and blockFormat split what attributes() joins.
 */
#include "platform/uikit/TextFormats.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace ui {

Qt::Alignment TextFormats::qtAlignment(TextAlignment a)
{
    switch (a) {
    case TextAlignment::Center:
        return Qt::AlignHCenter;
    case TextAlignment::Right:
        return Qt::AlignRight;
    case TextAlignment::Justified:
        return Qt::AlignJustify;
    case TextAlignment::Left:
    case TextAlignment::Natural:
        break;
    }
    return Qt::AlignLeft;
}

QTextCharFormat TextFormats::charFormat(
    const TextAttributes &a, const QFont &baseFont, const QColor &baseColor)
{
    QTextCharFormat f;
    // The font has to come first: setFont also writes underline, strikeout and letter spacing from
    // the font, and would undo the settings below.
    f.setFont(a.font.value_or(baseFont));
    f.setForeground(a.foregroundColor.value_or(baseColor));
    if (a.backgroundColor)
        f.setBackground(*a.backgroundColor);
    if (a.underline)
        f.setFontUnderline(true);
    if (a.strikethrough)
        f.setFontStrikeOut(true);
    if (a.kern != 0) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(a.kern);
    }
    return f;
}

QTextBlockFormat TextFormats::blockFormat(const ParagraphStyle &p)
{
    QTextBlockFormat b;
    b.setAlignment(qtAlignment(p.alignment));
    // The multiple wins when both are set, because a block has only one line height. It is given
    // in percent, so 1.5 becomes 150.
    if (p.lineHeightMultiple > 0)
        b.setLineHeight(p.lineHeightMultiple * 100, QTextBlockFormat::ProportionalHeight);
    else if (p.lineSpacing > 0)
        b.setLineHeight(p.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    if (p.paragraphSpacing > 0)
        b.setBottomMargin(p.paragraphSpacing);
    if (p.paragraphSpacingBefore > 0)
        b.setTopMargin(p.paragraphSpacingBefore);
    if (p.headIndent > 0)
        b.setLeftMargin(p.headIndent);
    // Qt counts the text indent from the left margin, not from the edge. A first line at 20 with
    // the others at 30 gives a margin of 30 and an indent of -10, a hanging first line.
    if (p.firstLineHeadIndent != p.headIndent)
        b.setTextIndent(p.firstLineHeadIndent - p.headIndent);
    return b;
}

TextAttributes TextFormats::attributes(
    const QTextCharFormat &f, const QTextBlockFormat &block, const QFont &baseFont)
{
    TextAttributes a;
    // Properties the format leaves unset are filled in from the base font, so the result always
    // carries a font.
    a.font = f.font().resolve(baseFont);
    if (f.foreground().style() != Qt::NoBrush)
        a.foregroundColor = f.foreground().color();
    if (f.background().style() != Qt::NoBrush)
        a.backgroundColor = f.background().color();
    a.underline = f.fontUnderline();
    a.strikethrough = f.fontStrikeOut();
    // Only absolute spacing is a length. Percentage spacing uses the same property, and a value of
    // 100 there would read as a kern of 100.
    if (f.hasProperty(QTextFormat::FontLetterSpacingType)
        && f.fontLetterSpacingType() == QFont::AbsoluteSpacing)
        a.kern = f.fontLetterSpacing();
    if (block.hasProperty(QTextFormat::BlockAlignment)) {
        ParagraphStyle p;
        const Qt::Alignment h = block.alignment() & Qt::AlignHorizontal_Mask;
        // Left and Natural are both written as AlignLeft, so a left-aligned block reads back as
        // Natural.
        p.alignment = h & Qt::AlignHCenter ? TextAlignment::Center
            : h & Qt::AlignRight           ? TextAlignment::Right
            : h & Qt::AlignJustify         ? TextAlignment::Justified
                                           : TextAlignment::Natural;
        a.paragraphStyle = p;
    }
    return a;
}

void TextFormats::insert(
    QTextCursor &cursor, const AttributedString &text, const QFont &baseFont, const QColor &baseColor)
{
    const QString &s = text.string();
    for (const AttributedString::Run &r : text.runs()) {
        const QTextCharFormat f = charFormat(r.attributes, baseFont, baseColor);
        int from = r.start;
        const int end = r.start + r.length;
        // A run may span several paragraphs. For "ab\ncd" as one run, the first pass finds the
        // break at 2, inserts "ab" and opens a block; the second starts at 3, finds no break,
        // inserts "cd" and leaves.
        while (from < end) {
            const int nl = s.indexOf(u'\n', from);
            const int stop = nl < 0 || nl >= end ? end : nl;
            // Nothing lies between two breaks in a row, or before a break that opens the run; just
            // the new block is added then.
            if (stop > from)
                cursor.insertText(s.mid(from, stop - from), f);
            if (stop == end)
                break;
            // The paragraph that starts after the break takes the style of its own first run.
            const TextAttributes next = text.attributesAt(stop + 1);
            // The empty format is passed on purpose: without it the new block would inherit the
            // alignment and margins of the previous one.
            cursor.insertBlock(
                next.paragraphStyle ? blockFormat(*next.paragraphStyle) : QTextBlockFormat(), f);
            from = stop + 1;
        }
    }
}

void TextFormats::fill(
    QTextDocument &document, const AttributedString &text, const QFont &baseFont, const QColor &baseColor)
{
    const bool undo = document.isUndoRedoEnabled();
    // Turning undo off also drops the existing history, so the user cannot undo back to the text
    // from before the fill. The earlier setting returns at the end.
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    const TextAttributes first = text.attributesAt(0);
    // A cleared document still has one block, and insert formats only blocks that follow a break,
    // so the first paragraph is styled here.
    cursor.setBlockFormat(first.paragraphStyle ? blockFormat(*first.paragraphStyle) : QTextBlockFormat());
    cursor.setBlockCharFormat(charFormat(first, baseFont, baseColor));
    insert(cursor, text, baseFont, baseColor);
    document.setUndoRedoEnabled(undo);
}

QString TextFormats::plainText(const QTextDocument &document)
{
    // The raw text keeps non-breaking spaces, which toPlainText would turn into ordinary ones.
    // Each paragraph break is one character, so offsets match cursor positions.
    QString s = document.toRawText();
    s.replace(QChar::ParagraphSeparator, u'\n');
    return s;
}

AttributedString TextFormats::read(const QTextDocument &document, const QFont &baseFont)
{
    AttributedString out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // A break is added before every block but the first, so three blocks give two breaks. An
        // empty block has no fragments and adds only its break.
        if (b != document.begin()) {
            // The break belongs to the paragraph it ends, as in the touch interface's strings.
            const QTextBlock prev = b.previous();
            QTextCursor end(prev);
            end.movePosition(QTextCursor::EndOfBlock);
            out.append(AttributedString(
                QStringLiteral("\n"), attributes(end.charFormat(), prev.blockFormat(), baseFont)));
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid())
                out.append(
                    AttributedString(frag.text(), attributes(frag.charFormat(), b.blockFormat(), baseFont)));
        }
    }
    return out;
}

namespace {
qreal scaledLength(qreal length, qreal factor)
{
    // Rounds to thousandths: 10 * 1.23456 gives 12.346.
    return std::round(length * factor * 1000) / 1000;
}
} // namespace

QFont TextFormats::scaledFont(const QFont &font, qreal factor)
{
    if (factor == 1)
        return font;
    QFont scaled = font;
    // A QFont has its size in points or in pixels, and the unit not in use reads as -1, so the one
    // in use is scaled. The lower bounds keep the size above zero, which Qt requires: 3 pixels at
    // 0.1 round to 0 and become 1.
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(std::max(0.001, scaledLength(font.pointSizeF(), factor)));
    else if (font.pixelSize() > 0)
        scaled.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    return scaled;
}

TextAttributes TextFormats::withFontScale(const TextAttributes &attributes, qreal factor)
{
    TextAttributes a = attributes;
    if (a.font)
        a.font = scaledFont(*a.font, factor);
    if (a.paragraphStyle) {
        ParagraphStyle &p = *a.paragraphStyle;
        // Lengths only. The line height multiple is a ratio and follows the scaled font by itself.
        for (qreal *length : { &p.lineSpacing, &p.minimumLineHeight, &p.maximumLineHeight,
                 &p.defaultTabInterval, &p.paragraphSpacing, &p.paragraphSpacingBefore,
                 &p.firstLineHeadIndent, &p.headIndent, &p.tailIndent })
            *length = scaledLength(*length, factor);
    }
    return a;
}

AttributedString TextFormats::withFontScale(const AttributedString &text, qreal factor)
{
    if (factor == 1)
        return text;
    // The work is done on a copy, so the caller's string keeps its sizes and can be scaled afresh
    // with another factor.
    AttributedString out = text;
    out.modifyAttributes(
        0, out.length(), [factor](TextAttributes &a) { a = withFontScale(TextAttributes(a), factor); });
    return out;
}

} // namespace ui
