/*
 * Keeps titles, images and enabled flags in three lists with one entry per segment, so inserting
 * and removing must touch all three and shift the selection. Drawing and hit testing share one
 * equal-width geometry. Touch tracking moves the pressed index, segmentState() folds it with the
 * selection and enabled flags into state bits, and drawRect() uses those bits to look up
 * backgrounds, dividers and title attributes. Only a touch that ends on an enabled segment sends
 * ValueChanged; changes made by code send nothing.
 */
#include "platform/uikit/SegmentedControl.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/Touch.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {
quint64 dividerKey(ControlState left, ControlState right)
{
    // The left state fills the high 32 bits, so order matters: states 1 and 0 give 4294967296,
    // while 0 and 1 give 1.
    return (quint64(left) << 32) | right;
}

// Room kept clear each side of a title within its segment, and how far titles too long for their
// segments may shrink before an end gives way to an ellipsis.
constexpr qreal kTitleInset = 4;
constexpr qreal kMinimumTitleScale = 0.7;

QFont scaled(QFont font, qreal scale)
{
    if (scale >= 1)
        return font;
    // A QFont holds either a point or a pixel size and reports -1 for the other. Pixel sizes are
    // whole numbers, so 13 at 0.7 becomes 9, and never less than 1.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(font.pixelSize() * scale)));
    return font;
}
} // namespace

SegmentedControl::SegmentedControl(const QStringList &items, const QRectF &frame)
    : Control(frame)
    , m_titles(items)
    , m_images(items.size())
    , m_enabled(items.size(), true)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
}

void SegmentedControl::insertSegmentWithTitle(const QString &title, int index)
{
    // Clamping turns an index past the end into an append: 9 on three segments becomes 3.
    index = qBound(0, index, numberOfSegments());
    m_titles.insert(index, title);
    m_images.insert(index, Image());
    m_enabled.insert(index, true);
    // Keeps the same segment selected: with 1 selected, inserting at 0 or 1 moves it to 2. No
    // selection is -1, below any clamped index, so it stays.
    if (m_selected >= index)
        ++m_selected;
    setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndex(int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_titles.removeAt(index);
    m_images.removeAt(index);
    m_enabled.removeAt(index);
    // Removing the selected segment leaves none selected instead of passing the selection to a
    // neighbour.
    if (m_selected == index)
        m_selected = kNoSegment;
    else if (m_selected > index)
        --m_selected;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments()
{
    m_titles.clear();
    m_images.clear();
    m_enabled.clear();
    m_selected = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setTitle(const QString &title, int segment)
{
    if (segment < 0 || segment >= numberOfSegments())
        return;
    m_titles[segment] = title;
    setNeedsDisplay();
}

QString SegmentedControl::titleForSegmentAtIndex(int segment) const
{
    return m_titles.value(segment);
}

void SegmentedControl::setImage(const Image &image, int segment)
{
    if (segment < 0 || segment >= numberOfSegments())
        return;
    m_images[segment] = image;
    setNeedsDisplay();
}

Image SegmentedControl::imageForSegmentAtIndex(int segment) const
{
    return m_images.value(segment);
}

void SegmentedControl::setEnabled(bool enabled, int segment)
{
    if (segment < 0 || segment >= numberOfSegments())
        return;
    m_enabled[segment] = enabled;
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int segment) const
{
    // An index out of range counts as disabled, which lets the tracking methods pass kNoSegment
    // without a check of their own.
    return m_enabled.value(segment, false);
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // An index out of range clears the selection. The enabled flag isn't consulted, so code can
    // select a disabled segment.
    if (index < kNoSegment || index >= numberOfSegments())
        index = kNoSegment;
    if (index == m_selected)
        return;
    m_selected = index;
    setNeedsDisplay();
}

void SegmentedControl::setBackgroundImage(const Image &image, ControlState state)
{
    m_backgrounds.insert(state, image);
    setNeedsDisplay();
}

Image SegmentedControl::backgroundImageForState(ControlState state) const
{
    return m_backgrounds.value(state);
}

void SegmentedControl::setDividerImage(const Image &image, ControlState left, ControlState right)
{
    m_dividers.insert(dividerKey(left, right), image);
    setNeedsDisplay();
}

Image SegmentedControl::dividerImageForLeftSegmentState(ControlState left, ControlState right) const
{
    return m_dividers.value(dividerKey(left, right));
}

void SegmentedControl::setTitleTextAttributes(const TextAttributes &attributes, ControlState state)
{
    m_titleAttributes.insert(state, attributes);
    setNeedsDisplay();
}

TextAttributes SegmentedControl::titleTextAttributesForState(ControlState state) const
{
    return m_titleAttributes.value(state);
}

QRectF SegmentedControl::rectForSegmentAtIndex(int segment) const
{
    const int n = numberOfSegments();
    if (segment < 0 || segment >= n)
        return {};
    const QRectF b = bounds();
    // The range check above also rules out n being 0. At a width of 300 with three segments,
    // segment 1 runs from 100 to 200.
    const qreal w = b.width() / n;
    return QRectF(b.left() + segment * w, b.top(), w, b.height());
}

int SegmentedControl::segmentIndexAtPoint(const QPointF &p) const
{
    const int n = numberOfSegments();
    if (n == 0 || !bounds().contains(p))
        return kNoSegment;
    // QRectF::contains() accepts the right edge, where 300 / 100 gives 3 for three segments; the
    // clamp brings it back to 2.
    return qBound(0, int((p.x() - bounds().left()) / (bounds().width() / n)), n - 1);
}

ControlState SegmentedControl::segmentState(int segment) const
{
    ControlState s = ControlStateNormal;
    if (segment == m_selected)
        s |= ControlStateSelected;
    if (segment == m_pressed)
        s |= ControlStateHighlighted;
    if (!isEnabled() || !isEnabledForSegmentAtIndex(segment))
        s |= ControlStateDisabled;
    return s;
}

QSizeF SegmentedControl::sizeThatFits(const QSizeF &) const
{
    // Measures titles in the normal state's font only; images and the offered size play no part.
    // With the default style, a widest title of 40 and three segments give (40 + 24) * 3 = 192 by
    // 29.
    const QFont font = titleTextAttributesForState(ControlStateNormal)
                           .font.value_or(Font::systemFont(m_style.titleFontSize));
    const QFontMetricsF fm(font);
    qreal widest = 0;
    for (const QString &t : m_titles)
        widest = qMax(widest, fm.horizontalAdvance(t));
    return { std::ceil((widest + 2 * m_style.segmentPadding) * numberOfSegments()), m_style.height };
}

void SegmentedControl::setStyle(const SegmentedControlStyle &style)
{
    m_style = style;
    setNeedsDisplay();
}

void SegmentedControl::drawRect(QPainter &painter, const QRectF &)
{
    const int n = numberOfSegments();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = tintColor();
    // One entry for any state is enough to turn off the default fill, outline and plain dividers.
    const bool images = !m_backgrounds.isEmpty();
    auto attributesFor = [this](ControlState s) {
        // Highlight and disabled are masked off, so attributes set for those states have no effect
        // on drawing. The normal set steps in only when both font and colour are missing; the two
        // sets are not merged.
        TextAttributes a = m_titleAttributes.value(s & ~ControlStateHighlighted & ~ControlStateDisabled);
        if (!a.font && !a.foregroundColor)
            a = m_titleAttributes.value(ControlStateNormal);
        return a;
    };
    // Titles too long for their segments shrink, all alike, as far as the longest needs.
    qreal titleScale = 1;
    for (int i = 0; i < n; ++i) {
        const qreal room = rectForSegmentAtIndex(i).width() - 2 * kTitleInset;
        const QFont font
            = attributesFor(segmentState(i)).font.value_or(Font::systemFont(m_style.titleFontSize));
        const qreal width = QFontMetricsF(font, painter.device()).horizontalAdvance(m_titles[i]);
        // A room of 80 for a title of 100 gives 0.8; a title of 200 would need 0.4 and stops at
        // 0.7. Segments showing an image don't count.
        if (m_images[i].isNull() && room > 0 && width > room)
            titleScale = std::min(titleScale, std::max(kMinimumTitleScale, room / width));
    }
    for (int i = 0; i < n; ++i) {
        const QRectF r = rectForSegmentAtIndex(i);
        const ControlState s = segmentState(i);
        // Background: exact state, then without highlight, then normal.
        Image bg = m_backgrounds.value(s);
        if (bg.isNull())
            bg = m_backgrounds.value(s & ~ControlStateHighlighted & ~ControlStateDisabled);
        if (bg.isNull())
            bg = m_backgrounds.value(ControlStateNormal);
        if (!bg.isNull())
            bg.drawInRect(painter, r);
        else if (!images && (s & ControlStateSelected))
            painter.fillRect(r, tint);
        const TextAttributes a = attributesFor(s);
        // The selected title's own colour is meant for the tint fill, so with background images a
        // selected title falls back to the tint like the others.
        QColor color = a.foregroundColor.value_or(
            (s & ControlStateSelected) && !images ? m_style.selectedTitle : tint);
        if (s & ControlStateDisabled)
            color.setAlphaF(color.alphaF() * m_style.disabledAlpha);
        if (const Image &image = m_images[i]; !image.isNull()) {
            QSizeF size = image.size();
            // Images only ever shrink: 40 by 20 in a segment 30 wide is drawn at 30 by 15.
            if (size.width() > r.width() || size.height() > r.height())
                size.scale(r.size(), Qt::KeepAspectRatio);
            QRectF at(QPointF(), size);
            at.moveCenter(r.center());
            // Every mode other than AlwaysOriginal is drawn as a template, so an image with no
            // explicit choice takes the title's colour too.
            const bool original = image.renderingMode() == Image::RenderingMode::AlwaysOriginal;
            (original ? image : image.imageWithRenderingMode(Image::RenderingMode::AlwaysTemplate))
                .drawInRect(painter, at, color);
            continue;
        }
        const QFont font = scaled(a.font.value_or(Font::systemFont(m_style.titleFontSize)), titleScale);
        // Measured again in the shrunk font; a title that now fits comes back unchanged.
        const QString title = QFontMetricsF(font, painter.device())
                                  .elidedText(m_titles[i], Qt::ElideRight, r.width() - 2 * kTitleInset);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(r, Qt::AlignCenter, title);
    }
    // Starts at 1 because each divider sits on its segment's left edge, so the control's outer
    // edges get none.
    for (int i = 1; i < n; ++i) {
        const QRectF r = rectForSegmentAtIndex(i);
        // Only the selected bits form the key, so a pressed or disabled neighbour doesn't change
        // the divider.
        Image div = m_dividers.value(
            dividerKey(segmentState(i - 1) & ControlStateSelected, segmentState(i) & ControlStateSelected));
        if (!div.isNull())
            div.drawInRect(painter, QRectF(r.left() - 0.5, r.top(), 1, r.height()));
        else if (!images)
            painter.fillRect(
                QRectF(r.left() - m_style.dividerWidth / 2, r.top(), m_style.dividerWidth, r.height()), tint);
    }
    if (!images && m_dividers.isEmpty()) {
        // The pen is centred on its path, so insetting by half its width keeps the whole stroke
        // inside the bounds.
        const qreal w = m_style.outlineWidth, inset = w / 2;
        painter.setPen(QPen(tint, w));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            bounds().adjusted(inset, inset, -inset, -inset), m_style.cornerRadius, m_style.cornerRadius);
    }
    painter.restore();
}

bool SegmentedControl::beginTrackingWithTouch(Touch *touch, Event *)
{
    const int i = segmentIndexAtPoint(touch->locationInView(this));
    // Pressing a disabled segment returns false, so the touch isn't tracked.
    m_pressed = isEnabledForSegmentAtIndex(i) ? i : kNoSegment;
    setNeedsDisplay();
    return m_pressed != kNoSegment;
}

bool SegmentedControl::continueTrackingWithTouch(Touch *touch, Event *)
{
    const int i = segmentIndexAtPoint(touch->locationInView(this));
    const int pressed = isEnabledForSegmentAtIndex(i) ? i : kNoSegment;
    if (pressed != m_pressed) {
        m_pressed = pressed;
        setNeedsDisplay();
    }
    // Tracking goes on even off the segments, so a finger that slides away and comes back
    // highlights again.
    return true;
}

void SegmentedControl::endTrackingWithTouch(Touch *touch, Event *event)
{
    // The segment under the finger at release decides, not the one first pressed.
    const int i = segmentIndexAtPoint(touch->locationInView(this));
    m_pressed = kNoSegment;
    setNeedsDisplay();
    if (i == kNoSegment || !isEnabledForSegmentAtIndex(i))
        return;
    if (m_momentary) {
        m_selected = kNoSegment;
        sendActionsForControlEvents(ControlEventValueChanged, event);
        return;
    }
    // Tapping the segment already selected sends nothing. The index is stored before sending, so
    // handlers read the new selection.
    if (i != m_selected) {
        m_selected = i;
        sendActionsForControlEvents(ControlEventValueChanged, event);
    }
}

void SegmentedControl::cancelTrackingWithEvent(Event *)
{
    // Drops the highlight only; the selection stays and no event is sent.
    m_pressed = kNoSegment;
    setNeedsDisplay();
}

} // namespace ui
