/*
 * Lays out, measures and draws a label's text. Setters change the settings and drop the cached
 * layouts when those depend on them; measuring, hit testing and drawing then ask for a layout by
 * width, height limit and font scale. For one-line labels that shrink, fontScaleForWidth picks the
 * scale first, and that scale becomes part of the request. Drawing, hit testing and
 * textRectForBounds each compute the vertical centring themselves, so a change to the placement
 * must be made in all of them.
 */
#include "platform/uikit/Label.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextMeasure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

// Stands for "no limit" as a width or height, for example when sizeThatFits gets a width of 0 or
// less.
constexpr qreal kUnlimited = 1e7;

} // namespace

// The result of one layout. The text is kept beside the QTextLayout because drawing an ellipsis
// needs the original string and its attributes; positions are the same in both. lineY holds
// offsets from the top of the text block, not from the label's top.
struct Label::Laid
{
    std::shared_ptr<QTextLayout> layout;
    AttributedString text;
    QList<qreal> lineY;
    qreal height = 0;
    qreal width = 0;
    bool truncated = false;
};

Label::Label(const QRectF &frame)
    : View(frame)
    , m_font(Font::systemFont(17))
{
    // The text's place depends on the bounds, so a new size calls for a new drawing instead of a
    // stretched old one.
    setOpaque(false);
    setUserInteractionEnabled(false);
    setContentMode(ContentMode::Redraw);
}

Label::~Label() = default;

// For changes that can alter the size the text needs. Setters that touch only colour or alignment
// drop the layouts and redraw, without asking for layout.
void Label::changed()
{
    dropLayouts();
    setNeedsDisplay();
    setNeedsLayout();
}

void Label::setText(const QString &text)
{
    // Equal plain text still goes on when attributed text was set, because its attributes must be
    // removed.
    if (text == m_text && !m_hasAttributed)
        return;
    m_text = text;
    m_hasAttributed = false;
    m_attributed = {};
    changed();
}

void Label::setAttributedText(const AttributedString &text)
{
    m_attributed = text;
    m_hasAttributed = true;
    // The plain copy lets text() and the emptiness checks work the same for both kinds of text.
    m_text = text.string();
    changed();
}

AttributedString Label::attributedText() const
{
    if (m_hasAttributed)
        return m_attributed;
    TextAttributes a;
    a.font = m_font;
    a.foregroundColor = m_look.text;
    ParagraphStyle p;
    p.alignment = m_alignment;
    p.lineBreakMode = m_lineBreakMode;
    a.paragraphStyle = p;
    return AttributedString(m_text, a);
}

void Label::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    changed();
}

void Label::setTextColor(const QColor &color)
{
    if (color == m_look.text)
        return;
    m_look.text = color;
    // The text colour is baked into the formats of cached layouts, so they go even though no size
    // changes.
    dropLayouts();
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(const QColor &color)
{
    m_look.highlightedText = color;
    // Highlight and disabled colours never enter the cache, so a redraw is enough, and only while
    // the colour is in use.
    if (m_highlighted)
        setNeedsDisplay();
}

void Label::setStyle(const LabelStyle &style)
{
    setTextColor(style.text);
    setHighlightedTextColor(style.highlightedText);
    if (style.disabledText == m_look.disabledText)
        return;
    m_look.disabledText = style.disabledText;
    if (!m_enabled)
        setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    dropLayouts();
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    if (lines == m_numberOfLines)
        return;
    m_numberOfLines = qMax(0, lines);
    changed();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    if (mode == m_lineBreakMode)
        return;
    m_lineBreakMode = mode;
    changed();
}

void Label::setAdjustsFontSizeToFitWidth(bool on)
{
    if (on == m_adjustsFontSize)
        return;
    m_adjustsFontSize = on;
    changed();
}

void Label::setMinimumScaleFactor(qreal factor)
{
    // 0 sets no minimum of its own; fontScaleForWidth then stops at 0.05.
    m_minimumScaleFactor = qBound<qreal>(0, factor, 1);
    changed();
}

void Label::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    setNeedsDisplay();
}

// Plain text is returned without attributes, so layOut's base font and colour apply to it. In
// attributed text only runs with their own font are scaled here; the others take the base font,
// which layOut scales itself. At scale 0.5 a 17 point run becomes 8.5.
AttributedString Label::shownText(qreal fontScale) const
{
    AttributedString text = m_hasAttributed ? m_attributed : AttributedString(m_text);
    if (fontScale == 1)
        return text;
    text.modifyAttributes(0, text.length(), [fontScale](TextAttributes &a) {
        if (a.font)
            a.font = Font::withSize(*a.font, a.font->pointSizeF() * fontScale);
    });
    return text;
}

namespace {
// Widths a label is commonly measured and drawn at: its bounds, a table's row, unlimited.
constexpr size_t kCachedLayouts = 4;
} // namespace

void Label::dropLayouts()
{
    m_layouts.clear();
}

// Looks for an exact match of all three limits, and otherwise makes a layout, evicting the least
// recently used when four are held. The returned reference lasts only while its entry stays
// cached, so callers work out the font scale, which may add an entry, before they take it.
const Label::Laid &Label::laidOut(qreal width, qreal maxHeight, qreal fontScale) const
{
    for (auto it = m_layouts.begin(); it != m_layouts.end(); ++it) {
        if (it->width == width && it->maxHeight == maxHeight && it->fontScale == fontScale) {
            // Moves the hit to the back: with A, B, C held and A found, the order becomes B, C, A.
            std::rotate(it, it + 1, m_layouts.end());
            return *m_layouts.back().laid;
        }
    }
    if (m_layouts.size() >= kCachedLayouts)
        m_layouts.erase(m_layouts.begin());
    m_layouts.push_back(
        { width, maxHeight, fontScale, std::make_shared<const Laid>(layOut(width, maxHeight, fontScale)) });
    return *m_layouts.back().laid;
}

// Builds a layout without touching the cache: one format per attribute run over the label's font
// and colour, then a wrap mode, then the lines from TextMeasure. Text counts as truncated when
// TextMeasure says so, when the lines end before the string does, or when a single line is wider
// than the limit.
Label::Laid Label::layOut(qreal width, qreal maxHeight, qreal fontScale, const QColor &colour) const
{
    ++m_layoutsMade;
    Laid out;
    out.text = shownText(fontScale);
    QString s = out.text.string();
    // QTextLayout breaks lines only at U+2028; the swap keeps every position.
    s.replace(u'\n', QChar::LineSeparator);
    const QFont base = fontScale == 1 ? m_font : Font::withSize(m_font, m_font.pointSizeF() * fontScale);
    out.layout = std::make_shared<QTextLayout>(s, base);
    QList<QTextLayout::FormatRange> formats;
    for (const AttributedString::Run &r : out.text.runs()) {
        QTextCharFormat f = TextFormats::charFormat(r.attributes, base, m_look.text);
        // Set after the run's own format, so the override wins over a colour in the attributes.
        if (colour.isValid())
            f.setForeground(colour);
        formats.append({ r.start, r.length, f });
    }
    out.layout->setFormats(formats);
    QTextOption option(TextFormats::qtAlignment(m_alignment));
    const bool oneLine = m_numberOfLines == 1;
    if (oneLine)
        option.setWrapMode(QTextOption::NoWrap);
    else if (m_lineBreakMode == LineBreakMode::CharWrap)
        option.setWrapMode(QTextOption::WrapAnywhere);
    else
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);

    const TextMeasure::Lines lines
        = TextMeasure::layOutLines(*out.layout, out.text, width, maxHeight, m_numberOfLines, oneLine);
    out.lineY = lines.lineY;
    out.height = lines.height;
    out.width = lines.width;
    out.truncated = lines.truncated;
    const int count = int(lines.lineY.size());
    if (count > 0) {
        // If the last line starts at 20 and holds 12 of 40 characters, 32 < 40 shows that text was
        // cut.
        const QTextLine last = out.layout->lineAt(count - 1);
        if (last.textStart() + last.textLength() < s.size())
            out.truncated = true;
    }
    // An unwrapped line can hold the whole string and still be too wide, which the position check
    // above cannot notice.
    if (oneLine && out.width > width)
        out.truncated = true;
    return out;
}

qreal Label::fontScaleForWidth(qreal width) const
{
    if (!m_adjustsFontSize || m_numberOfLines != 1 || m_text.isEmpty() || width <= 0)
        return 1;
    const Laid &natural = laidOut(kUnlimited, kUnlimited, 1);
    if (natural.width <= width)
        return 1;
    // Natural width 200 in a width of 120 starts at 0.6; with a minimum of 0.7 it stays at 0.7 and
    // the text is truncated.
    const qreal floor = m_minimumScaleFactor > 0 ? m_minimumScaleFactor : 0.05;
    // Glyph widths do not scale exactly with the point size (hinting): step down until it fits.
    qreal scale = qMax(floor, width / natural.width);
    // At most eight steps of 3%, such as 0.6 to 0.582. The trials call layOut directly so that
    // they don't push useful entries out of the cache.
    for (int i = 0; i < 8 && scale > floor && layOut(kUnlimited, kUnlimited, scale).width > width; ++i)
        scale = qMax(floor, scale * 0.97);
    return scale;
}

QSizeF Label::sizeThatFits(const QSizeF &size) const
{
    if (m_text.isEmpty())
        return { 0, 0 };
    // Measured at full font size: shrinking to fit is not counted in.
    const qreal width = size.width() > 0 ? size.width() : kUnlimited;
    const Laid &laid = laidOut(width, kUnlimited, 1);
    // Rounded up so that a width of 50.2 gets 51 and the text still fits the size it asked for.
    return { std::ceil(qMin(laid.width, width)), std::ceil(laid.height) };
}

bool Label::isTruncated(const QSizeF &size) const
{
    const Laid &laid = laidOut(size.width(), size.height(), fontScaleForWidth(size.width()));
    return laid.truncated;
}

QRectF Label::textRectForBounds(const QRectF &bounds, int) const
{
    const qreal scale = fontScaleForWidth(bounds.width());
    const Laid &laid = laidOut(bounds.width(), bounds.height(), scale);
    // A block taller than the bounds starts at their top instead of above it; one 20 high in 44
    // starts 12 down.
    const qreal h = qMin(laid.height, bounds.height());
    return QRectF(bounds.left(), bounds.top() + (bounds.height() - h) / 2, bounds.width(), h);
}

int Label::characterIndexAtPoint(const QPointF &point) const
{
    const QRectF rect = bounds();
    if (m_text.isEmpty() || !rect.contains(point))
        return -1;
    const qreal scale = fontScaleForWidth(rect.width());
    const Laid &laid = laidOut(rect.width(), rect.height(), scale);
    // As drawTextInRect places the block: centred vertically, lines at their own offsets.
    const qreal top = rect.top() + (rect.height() - qMin(laid.height, rect.height())) / 2;
    for (int i = 0; i < int(laid.lineY.size()); ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        const qreal lineTop = top + laid.lineY[i];
        // The lower edge is excluded, so a point on the border of two touching lines belongs to
        // the lower one.
        if (point.y() < lineTop || point.y() >= lineTop + line.height())
            continue;
        qreal dx = 0;
        // The same shift as in drawTextInRect; if the two differ, hits land on the wrong
        // character.
        if (m_numberOfLines == 1 && line.naturalTextWidth() <= rect.width()) {
            if (m_alignment == TextAlignment::Center)
                dx = (rect.width() - line.naturalTextWidth()) / 2;
            else if (m_alignment == TextAlignment::Right)
                dx = rect.width() - line.naturalTextWidth();
        }
        const qreal x = point.x() - rect.left() - dx;
        if (x < line.x() || x > line.x() + line.naturalTextWidth())
            return -1;
        // CursorOnCharacter picks the character under x, not the nearest gap between two. At the
        // right end the result can be the position after the line, which is no character of it.
        const int index = line.xToCursor(x, QTextLine::CursorOnCharacter);
        return index < line.textStart() + line.textLength() ? index : -1;
    }
    return -1;
}

void Label::drawTextInRect(QPainter &painter, const QRectF &rect)
{
    const qreal scale = fontScaleForWidth(rect.width());
    // Highlighting goes before disabling: a highlighted label with a valid highlight colour uses
    // it even when disabled.
    QColor override;
    if (m_highlighted && m_look.highlightedText.isValid())
        override = m_look.highlightedText;
    else if (!m_enabled)
        override = m_look.disabledText;
    // A colour override is laid out afresh with it, never cached: formats set on a layout that is
    // already laid out drop its lines.
    const Laid fresh = override.isValid() ? layOut(rect.width(), rect.height(), scale, override) : Laid();
    // Both choices are const lvalues, so the reference binds without a copy; fresh is a named
    // local so that it outlives the drawing.
    const Laid &laid = override.isValid() ? fresh : laidOut(rect.width(), rect.height(), scale);
    const int lines = int(laid.lineY.size());
    if (lines == 0)
        return;
    const qreal top = rect.top() + (rect.height() - qMin(laid.height, rect.height())) / 2;
    painter.save();
    const QPointF origin(rect.left(), top);
    // Clip and the two wrap modes get no ellipsis; their text is simply cut.
    const bool elide = laid.truncated && m_lineBreakMode != LineBreakMode::Clip
        && m_lineBreakMode != LineBreakMode::WordWrap && m_lineBreakMode != LineBreakMode::CharWrap;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = laid.layout->lineAt(i);
        if (!(elide && i == lines - 1)) {
            if (m_numberOfLines == 1 && line.naturalTextWidth() <= rect.width()) {
                // One unwrapped line is laid out on an unlimited width: align it here.
                qreal dx = 0;
                if (m_alignment == TextAlignment::Center)
                    dx = (rect.width() - line.naturalTextWidth()) / 2;
                else if (m_alignment == TextAlignment::Right)
                    dx = rect.width() - line.naturalTextWidth();
                line.draw(&painter, origin + QPointF(dx, 0));
            } else {
                // The line may be wider than the rectangle, so it is clipped; intersecting keeps
                // the clip the caller had set.
                painter.save();
                painter.setClipRect(rect, Qt::IntersectClip);
                line.draw(&painter, origin);
                painter.restore();
            }
            continue;
        }
        // The last line shows an ellipsis where the text is cut.
        const int start = line.textStart();
        // The elided line is drawn as one string, so it takes the attributes of its first
        // character throughout. A font found here is already scaled by shownText.
        const TextAttributes a = laid.text.attributesAt(start);
        const QFont font
            = a.font.value_or(scale == 1 ? m_font : Font::withSize(m_font, m_font.pointSizeF() * scale));
        // Takes everything from the line's start to the text's end, not just what fitted, so that
        // head and middle elision can show the real ending. Newlines become spaces to keep it on
        // one line.
        const QString rest = laid.text.string().mid(start).replace(u'\n', u' ');
        Qt::TextElideMode mode = Qt::ElideRight;
        if (m_lineBreakMode == LineBreakMode::TruncateHead)
            mode = Qt::ElideLeft;
        else if (m_lineBreakMode == LineBreakMode::TruncateMiddle)
            mode = Qt::ElideMiddle;
        const QFontMetricsF fm(font);
        const QString shown = fm.elidedText(rest, mode, rect.width());
        painter.setFont(font);
        painter.setPen(override.isValid() ? override : a.foregroundColor.value_or(m_look.text));
        const qreal w = fm.horizontalAdvance(shown);
        qreal x = rect.left();
        if (m_alignment == TextAlignment::Center)
            x += (rect.width() - w) / 2;
        else if (m_alignment == TextAlignment::Right)
            x += rect.width() - w;
        // drawText with a point expects the baseline, hence the ascent below the line's top.
        painter.drawText(QPointF(x, top + laid.lineY[i] + line.ascent()), shown);
    }
    painter.restore();
}

bool Label::drawLayerInContext(QPainter &painter)
{
    // Without text there is nothing to show: no picture of nothing goes into the page.
    if (m_hasAttributed ? m_attributed.isEmpty() : m_text.isEmpty())
        return false;
    // A painter without a device counts as scale 1.
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // A label too big for a picture draws its text straight into the page.
    if (!drawsContent() || paintsDirectly(scale))
        return View::drawLayerInContext(painter);
    drawBackingImage(painter, scale, bounds());
    return false;
}

// The dirty rectangle is ignored, since wrapping, scale and centring all depend on the full
// bounds.
void Label::drawRect(QPainter &painter, const QRectF &)
{
    drawTextInRect(painter, bounds());
}

} // namespace ui
