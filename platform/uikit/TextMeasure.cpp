/*
 * Measures attributed text by breaking it into lines with QTextLayout and adding up their heights.
 * The public size functions handle empty text, pick a base font and turn a non-positive width into
 * a very large one, then call measure(). That builds the layout and hands it to layOutLines(), or
 * runs its own loop when font leading counts. Each function then applies its own rounding and
 * inset to the resulting Lines.
 */
#include "platform/uikit/TextMeasure.h"

#include "platform/uikit/TextFormats.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr qreal kUnlimited = 1e7;
constexpr qreal kStringHeightLimit = 1000;

// One counter per thread, so measuring on several threads needs no lock and does not mix counts.
// It counts measure() calls, not direct calls to layOutLines().
thread_local int t_measures = 0;

// The order matters: the maximum is applied after the minimum and wins if they conflict, and
// spacing is added last, so it is not capped. A line of 20 with multiple 1.5, maximum 24 and
// spacing 4 goes 30, 24, 28. Zero multiples and limits count as unset.
qreal lineHeight(const QTextLine &line, const TextAttributes &a)
{
    qreal h = line.height();
    if (a.paragraphStyle) {
        const ParagraphStyle &p = *a.paragraphStyle;
        if (p.lineHeightMultiple > 0)
            h *= p.lineHeightMultiple;
        if (p.minimumLineHeight > 0)
            h = qMax(h, p.minimumLineHeight);
        if (p.maximumLineHeight > 0)
            h = qMin(h, p.maximumLineHeight);
        h += p.lineSpacing;
    }
    return h;
}

// The wrapped layout of a multi-line label without a colour of its own; with `leading` each line
// also takes its font's leading.
TextMeasure::Lines measure(
    const AttributedString &text, const QFont &base, qreal width, qreal maxHeight, bool leading = false)
{
    ++t_measures;
    QString s = text.string();
    // QTextLayout breaks a line at the separator character but not at a newline. Swapping one unit
    // for one unit keeps the run offsets valid.
    s.replace(u'\n', QChar::LineSeparator);
    // Of a run's attributes only its font and letter spacing change where lines break. Text in one
    // font without spacing is laid out in that font alone: shaping through format ranges costs
    // about twice as much for the same lines.
    const std::vector<AttributedString::Run> &runs = text.runs();
    const QFont uniform = runs.empty() ? base : runs.front().attributes.font.value_or(base);
    // With no runs this is true, and the base font is used.
    const bool plain = std::all_of(runs.begin(), runs.end(), [&](const AttributedString::Run &r) {
        return r.attributes.kern == 0 && r.attributes.font.value_or(base) == uniform;
    });
    QTextLayout layout(s, plain ? uniform : base);
    if (!plain) {
        QList<QTextLayout::FormatRange> formats;
        for (const AttributedString::Run &r : runs)
            formats.append({ r.start, r.length, TextFormats::charFormat(r.attributes, base, QColor()) });
        layout.setFormats(formats);
    }
    QTextOption option(TextFormats::qtAlignment(TextAlignment::Natural));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    if (!leading)
        return TextMeasure::layOutLines(layout, text, width, maxHeight, 0, false);
    layout.beginLayout();
    TextMeasure::Lines out;
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Must come before height() is read, which otherwise leaves the leading out. This loop
        // takes the line's own height and applies no paragraph style.
        line.setLeadingIncluded(true);
        const qreal h = line.height();
        if (!out.lineY.isEmpty() && y + h > maxHeight + 0.5) {
            out.truncated = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        out.lineY.append(y);
        y += h;
        out.width = qMax(out.width, line.naturalTextWidth());
    }
    layout.endLayout();
    out.height = y;
    return out;
}

} // namespace

TextMeasure::Lines TextMeasure::layOutLines(QTextLayout &layout, const AttributedString &text, qreal width,
    qreal maxHeight, int maxLines, bool oneLine)
{
    Lines out;
    layout.beginLayout();
    qreal y = 0;
    int count = 0;
    while (true) {
        // Stopping here leaves `truncated` false; that flag is for the height limit alone.
        if (maxLines > 0 && count >= maxLines)
            break; // the caller tells from the last line's end whether text was left out
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The huge width turns wrapping off, though a line separator in the text would still end
        // the line.
        line.setLineWidth(oneLine ? kUnlimited : width);
        // The line's start in the layout is used as an index into `text`, so both must match unit
        // for unit.
        const qreal h = lineHeight(line, text.attributesAt(line.textStart()));
        // The first line is kept however tall it is, and an overshoot of up to 0.5 still fits.
        // Three lines of 20 fit in 59.6, but in 59.4 the third is dropped.
        if (count > 0 && y + h > maxHeight + 0.5) {
            // This line does not fit: the text ends with the line before.
            out.truncated = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        out.lineY.append(y);
        y += h;
        out.width = qMax(out.width, line.naturalTextWidth());
        ++count;
    }
    // A line dropped for height has already been created in `layout`, so the size of lineY gives
    // the number of usable lines, not layout.lineCount().
    layout.endLayout();
    out.height = y;
    return out;
}

QSizeF TextMeasure::sizeOfString(const QString &text, const QFont &font, qreal width)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return { width, 0 };
    TextAttributes a;
    a.font = font;
    const Lines lines
        = measure(AttributedString(trimmed, a), font, width > 0 ? width : kUnlimited, kStringHeightLimit);
    // Rounding up must not exceed the given width: a widest line of 83.2 gives 84 within 100, but
    // 83.5 within 83.5. Without a width limit the natural width is returned unrounded.
    return { qMin(std::ceil(lines.width), width > 0 ? width : lines.width), std::ceil(lines.height) };
}

QSizeF TextMeasure::boundingSizeForWidth(qreal width, const AttributedString &text)
{
    if (text.length() == 0)
        return { width, 4 };
    QFont base;
    // The first character's font becomes the base for runs that name none; if it has none either,
    // the default QFont serves.
    if (const TextAttributes first = text.attributesAt(0); first.font)
        base = *first.font;
    const Lines lines = measure(text, base, width > 0 ? width : kUnlimited, kUnlimited);
    // Halving, rounding up and doubling gives the next even number: a height of 41 becomes 42, and
    // 46 with the inset.
    return { width, 2 * std::ceil(lines.height / 2) + 4 };
}

std::optional<QSizeF> TextMeasure::boundingSizeWithin(
    qreal width, const AttributedString &text, qreal maxHeight)
{
    if (text.length() == 0)
        return QSizeF(width, 4);
    QFont base;
    if (const TextAttributes first = text.attributesAt(0); first.font)
        base = *first.font;
    const Lines lines = measure(text, base, width > 0 ? width : kUnlimited, maxHeight);
    // Three lines of 20 give a height of 64 when maxHeight is 60; with 50 the pass stops at the
    // third line and the answer is empty.
    if (lines.truncated)
        return std::nullopt;
    return QSizeF(width, 2 * std::ceil(lines.height / 2) + 4);
}

qreal TextMeasure::boundingHeightWithLeading(const AttributedString &text, const QSizeF &size)
{
    if (text.length() == 0)
        return 0;
    QFont base;
    if (const TextAttributes first = text.attributesAt(0); first.font)
        base = *first.font;
    // A zero or negative side of `size` means no limit in that direction.
    const qreal width = size.width() > 0 ? size.width() : kUnlimited;
    const qreal height = size.height() > 0 ? size.height() : kUnlimited;
    return measure(text, base, width, height, true).height;
}

int TextMeasure::measuresMade()
{
    // Empty texts return before measure() and so are not counted.
    return t_measures;
}

} // namespace ui
