// The editable text parts of a node as labels (title, excerpt, comments, the free slot below
// them), and which label and character a canvas point falls on. Labels are built on demand from
// the content; nothing is cached. Labels and taps run on the main thread; the glyph rectangle of a
// range also serves drawing threads and reads no node state.
#include "base/views/CvThemeColors.h"
#include "mindmap/MindMapNote.h"

#include "base/HighlightText.h"
#include "base/InterfaceTheme.h"
#include "base/views/TextHelpers.h"
#include "model/CvBookNote.h"
#include "platform/rtf/RtfReader.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextLayoutGeometry.h"

#include <QTextDocument>

namespace {

// Slack added around a label's rectangle when matching a tap, in canvas units.
constexpr qreal kGrow = 17.5;
constexpr qreal kFreeSlotHeight = 52.5;

// A document laid out as a text container of `width` without line-fragment padding.
void layOut(QTextDocument &document, const ui::AttributedString &text, qreal width)
{
    ui::TextFormats::fill(document, text, QFont(), QColor());
    // Qt's default document margin would shift every glyph, so hit tests and glyph rectangles
    // would no longer start at the container's corner.
    document.setDocumentMargin(0);
    document.setTextWidth(width);
}

} // namespace

ui::AttributedString MindMapNote::attributedTextOfText(const QString &text, const QFont &font)
{
    ui::TextAttributes a;
    a.font = font;
    const RgbaColor ink = InterfaceTheme::defaultTextColor();
    a.foregroundColor = toQColor(ink);
    a.paragraphStyle = ui::ParagraphStyle {};
    return ui::AttributedString(text.isNull() ? QString() : text, a);
}

// Slots up to 1 are the title, 2 the excerpt, 3 to count + 2 the items, and anything higher the
// free slot: with two items, 3 and 4 are items and 5 is free. An item without showable text gives
// a label whose valid flag is not set, so callers must check it.
MindMapLabel MindMapNote::labelOfSubIndex(qint64 index) const
{
    const MindMapContent &c = *m_content;
    const qreal s = fontScale();
    MindMapLabel label;
    // Stored attributed text wins; the font passed in matters only when the text is built from
    // highlightString.
    auto styled = [&](const QFont &font) {
        return c.highlightAttributed ? *c.highlightAttributed : attributedTextOfText(c.highlightString, font);
    };
    // Question mode has a single slot, placed over the excerpt's rectangle rather than the
    // title's.
    if (m_questionMode) {
        if (index > 1)
            return {};
        label.valid = true;
        label.rect = highlightTextFrame();
        label.text = c.notetitle;
        label.font = createWithFontName(c.titleFontName, c.highlightFontSize0 * s);
        label.attrtext = styled(label.font);
        return label;
    }
    if (index <= 1) {
        label.valid = true;
        label.rect = titleFrame();
        label.text = c.notetitle;
        label.font = createWithFontName(c.titleFontName, m_noteFontSize * s);
        // The styled text comes from noteString while label.text holds notetitle. Character
        // indices from a tap count in attrtext, so don't apply them to label.text without checking
        // that the two match.
        label.attrtext = attributedTextOfText(c.noteString, label.font);
        return label;
    }
    if (index == 2) {
        label.valid = true;
        label.rect = highlightTextFrame();
        label.text = c.highlightText;
        label.font = createWithFontName(c.excerptFontName, c.highlightFontSize0 * s);
        label.attrtext = styled(label.font);
        return label;
    }
    const qint64 count = c.items.size();
    if (index >= count + 3) {
        const QRectF f = m_frame;
        label.valid = true;
        // The slot straddles the node's lower edge: for a 200 by 100 frame at the origin it runs
        // from y 65 to 117.5, 17.5 below the node. Its attrtext stays empty.
        label.rect = QRectF(f.x() + 35, f.bottom() - 35, f.width() - 70, kFreeSlotHeight);
        label.text = QStringLiteral("");
        label.font = createWithFontName(c.titleFontName, m_subnoteFontSize * s);
        return label;
    }
    const qsizetype k = qsizetype(index - 3);
    const QVariantMap &item = c.items[k];
    const QString type = item.value(QStringLiteral("type")).toString();
    QString text;
    if (type == CvBookNote::kTextNote
        || (type == CvBookNote::kHtmlNote && item.contains(QStringLiteral("rtf")))) {
        text = CvBookNote::itemText(item);
    } else if (type == CvBookNote::kLinkNote) {
        // Only a link to a note merged into another shows that note's text as its own.
        if (!c.mergedLinkTargets.contains(item.value(QStringLiteral("noteid")).toString()))
            return {};
        text = item.value(QStringLiteral("q_htext")).toString();
    } else {
        return {};
    }
    // Records are keyed by the text itself, so items with equal text share one font and size. An
    // item without a record or a rectangle yields no label.
    const auto record = c.heightMap.constFind(text);
    if (record == c.heightMap.cend() || k >= c.subRectArr.size())
        return {};
    label.valid = true;
    // subRectArr is relative to the node; the shift brings it to the same coordinates as m_frame.
    label.rect = c.subRectArr[k].translated(m_frame.topLeft());
    label.text = text;
    label.font = createWithFontName(record->font, record->fontSize);
    if (type == CvBookNote::kHtmlNote) {
        QTextDocument document;
        if (rtf::RtfReader::read(item.value(QStringLiteral("rtf")).toByteArray(), &document))
            label.attrtext
                = attributedStringWithFontScale(ui::TextFormats::read(document, label.font), 2 * s);
    } else if (type == CvBookNote::kLinkNote && record->attrStr) {
        label.attrtext = *record->attrStr;
    } else {
        label.attrtext = attributedTextOfText(text, label.font);
    }
    return label;
}

// Measures only when height is given. Empty text is measured as a single "T", so an empty label
// still has a line's height to centre.
ui::AttributedString MindMapNote::attributedTextOfLabel(const MindMapLabel &label, qreal *height) const
{
    const qreal width = label.rect.width();
    if (height) {
        *height = label.attrtext.isEmpty() ? heightFromString(QStringLiteral("T"), label.font, width).height()
                                           : boundingHeightForWidth(width, label.attrtext).height() - 4;
    }
    return label.attrtext;
}

// Takes a point relative to the label's top left corner and lays the text out again at the label's
// width to find the character there.
qint64 MindMapNote::checkTapCharIndex(const QPointF &point, const MindMapLabel &label) const
{
    qreal textHeight = 0;
    const ui::AttributedString text = attributedTextOfLabel(label, &textHeight);
    // The text is drawn vertically centred in its rectangle.
    const qreal top = std::max(0.0, (label.rect.height() - textHeight) / 2 - 2);
    QTextDocument document;
    layOut(document, text, label.rect.width());
    const ui::TextLayoutGeometry geometry(document, QPointF(), text.length());
    qreal fraction = 0;
    const int index = geometry.indexAtPoint(QPointF(point.x(), point.y() - top), &fraction);
    // Past the middle of a character the position after it is returned, so the result is a place
    // between characters, not the character hit.
    return index + (fraction > 0.5 ? 1 : 0);
}

// Records the hit label, its slot and the character position in members. They are cleared first,
// so after a miss the slot is 0, which no real slot uses.
bool MindMapNote::checkTapCharIndex(const QPointF &point)
{
    m_lastLabelClickIndex = 0;
    m_lastLabelClick.reset();
    m_lastNoteSubIndex = 0;
    const bool titled = !m_content->notetitle.isEmpty();
    auto hits = [&](qint64 index, const MindMapLabel &label) {
        QRectF area = label.rect.adjusted(-kGrow, 0, kGrow, 0);
        // A zero-height label gets no vertical slack and so can't be hit, since QRectF::contains
        // rejects an empty rectangle. An untitled node's first slot also goes without it, but
        // still matches within its own height.
        if (label.rect.height() != 0 && (index > 1 || titled))
            area.adjust(0, -kGrow, 0, kGrow);
        if (!label.valid || !area.contains(point))
            return false;
        m_lastNoteSubIndex = index;
        m_lastLabelClick = label;
        m_lastLabelClickIndex = checkTapCharIndex(point - label.rect.topLeft(), label);
        return true;
    };
    if (m_questionMode)
        return hits(1, labelOfSubIndex(1));
    const qint64 last = m_content->items.size() + 3;
    // The first match wins. Neighbouring labels less than 35 apart have overlapping areas, and
    // there the lower slot number takes the tap; the free slot comes last, so it gets only what
    // the others leave.
    for (qint64 i = 1; i <= last; ++i) {
        if (hits(i, labelOfSubIndex(i)))
            return true;
    }
    return false;
}

// Only size.width() matters, for wrapping. The result is relative to the top of the laid-out text
// and leaves out the vertical centring that checkTapCharIndex allows for.
QRectF MindMapNote::boundingRectForCharacter(
    const ui::AttributedString &text, int start, int length, const QSizeF &size)
{
    QTextDocument document;
    layOut(document, text, size.width());
    const ui::TextLayoutGeometry geometry(document, QPointF(), text.length());
    return geometry.boundingRect(ui::TextRange { start, length });
}
