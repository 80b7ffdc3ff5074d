/*
 * Lays out and paints one table row. Image and labels are subviews of a transparent content view,
 * while the selection fill, separator, check circle and accessory are painted by the cell itself
 * underneath it. Setters store state and request a repaint, a layout or both, and layoutSubviews
 * and drawRect then derive everything from that state. Both take the horizontal shift from
 * contentLeft() or the swipe offset, so the painted parts and the subviews move together.
 */
#include "platform/uikit/TableViewCell.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

TableViewCell::TableViewCell(Style style, const QString &reuseIdentifier)
    : View(QRectF(0, 0, 320, 44))
    , m_style(style)
    , m_reuseIdentifier(reuseIdentifier)
{
    setBackgroundColor(m_look.background);
    // A selection fill and an accessory glyph cost less to draw than a row-wide image holds.
    setDrawsWithoutBackingImage(true);
    m_contentView = std::make_shared<View>(bounds());
    // Non-opaque and clear, because the cell paints its selection fill behind this view and an
    // opaque one would cover it.
    m_contentView->setOpaque(false);
    m_contentView->setBackgroundColor(Qt::transparent);
    m_imageView = std::make_shared<ImageView>();
    m_textLabel = std::make_shared<Label>();
    m_detailTextLabel = std::make_shared<Label>();
    m_detailTextLabel->setFont(Font::systemFont(m_look.detailFontSize));
    m_detailTextLabel->setTextColor(m_look.detailText);
    addSubview(m_contentView);
    m_contentView->addSubview(m_imageView);
    m_contentView->addSubview(m_textLabel);
    m_contentView->addSubview(m_detailTextLabel);
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::setSelectedBackgroundColor(const QColor &c)
{
    if (c == m_look.selectedBackground)
        return;
    m_look.selectedBackground = c;
    setNeedsDisplay();
}

void TableViewCell::setCellStyle(const TableViewCellStyle &style)
{
    m_look = style;
    setBackgroundColor(style.background);
    // The detail label holds its own copy of font and colour, so a new style has to be pushed into
    // it; the colours and sizes used for painting are read from m_look at draw time.
    m_detailTextLabel->setFont(Font::systemFont(style.detailFontSize));
    m_detailTextLabel->setTextColor(style.detailText);
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setAccessoryType(AccessoryType type)
{
    if (type == m_accessoryType)
        return;
    m_accessoryType = type;
    setNeedsLayout();
    setNeedsDisplay();
}

// The animation flag is ignored here: the new state simply shows at the next repaint.
void TableViewCell::setSelected(bool selected, bool)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    m_textLabel->setHighlighted(highlighted);
    setNeedsDisplay();
}

void TableViewCell::setEditing(bool editing, bool animated)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    setNeedsDisplay();
    if (!animated) {
        setNeedsLayout();
        return;
    }
    // The layout is forced inside the block so that the frame changes happen there and are
    // animated; left pending, they would be made after the block had ended.
    View::animate(0.3, [this] {
        setNeedsLayout();
        layoutIfNeeded();
    });
}

void TableViewCell::setSwipeOffset(qreal offset)
{
    // Only leftward movement is kept: a drag to +12 becomes 0, so the content never moves right of
    // its resting place.
    offset = qMin<qreal>(0, offset);
    if (offset == m_swipeOffset)
        return;
    m_swipeOffset = offset;
    // The separator, accessory and check circle are painted at positions that include the offset,
    // so moving the content view alone would leave them behind.
    setNeedsDisplay();
    // Moved at once (inside an animation block, animated): the table slides rows while dragging.
    const QRectF f = m_contentView->frame();
    m_contentView->setFrame(QRectF(contentLeft(), f.top(), f.width(), f.height()));
}

void TableViewCell::setSeparator(SeparatorStyle style, const QColor &color, qreal leftInset)
{
    if (style == m_separatorStyle && color == m_separatorColor && leftInset == m_separatorInset)
        return;
    m_separatorStyle = style;
    m_separatorColor = color;
    m_separatorInset = leftInset;
    setNeedsDisplay();
}

qreal TableViewCell::contentLeft() const
{
    // With an editing control 40 wide and a swipe of -30, the content starts at 10.
    return (m_editing ? m_look.editingControlWidth : 0) + m_swipeOffset;
}

void TableViewCell::prepareForReuse()
{
    // Only selection and highlight are reset. Text, image, accessory, editing state and swipe
    // offset carry over to the next row unless they are set again.
    setSelected(false);
    setHighlighted(false);
}

void TableViewCell::layoutSubviews()
{
    const QRectF b = bounds();
    const qreal accessory = m_accessoryType == AccessoryType::None ? 0 : kAccessoryWidth;
    const qreal editing = m_editing ? m_look.editingControlWidth : 0;
    // The width leaves out the swipe offset, so a swipe slides the content without reflowing it. A
    // 320 wide cell with an accessory gives 290, and a swipe of -80 changes only the left edge.
    m_contentView->setFrame(QRectF(contentLeft(), 0, b.width() - accessory - editing, b.height()));
    qreal x = kMargin;
    const bool hasImage = !m_imageView->image().isNull();
    m_imageView->setHidden(!hasImage);
    if (hasImage) {
        const QSizeF s = m_imageView->image().size();
        // A tall image is scaled down to the row height and a small one is never enlarged. A 60 by
        // 88 image in a 44 high row becomes 30 by 44, and the text then starts at 15 + 30 + 15 =
        // 60.
        const qreal side = qMin(s.height(), b.height());
        const qreal w = s.height() > 0 ? s.width() * side / s.height() : 0;
        m_imageView->setFrame(QRectF(x, (b.height() - side) / 2, w, side));
        x += w + kMargin;
    }
    // Clamped at zero because a wide image or a narrow cell could otherwise give the labels a
    // negative width.
    const qreal w = qMax<qreal>(0, m_contentView->bounds().width() - x - kMargin);
    // A subtitle cell with no detail text falls back to the single label filling the row height.
    const bool subtitle = m_style == Style::Subtitle && !m_detailTextLabel->text().isEmpty();
    m_detailTextLabel->setHidden(!subtitle);
    if (subtitle) {
        const qreal h1 = m_textLabel->sizeThatFits({ w, 0 }).height();
        const qreal h2 = m_detailTextLabel->sizeThatFits({ w, 0 }).height();
        // The two labels are centred as one block: heights 20 and 16 in a 44 high row start at 4.
        // If they are taller than the row, top goes negative and they overflow equally above and
        // below.
        const qreal top = (b.height() - h1 - h2) / 2;
        m_textLabel->setFrame(QRectF(x, top, w, h1));
        m_detailTextLabel->setFrame(QRectF(x, top + h1, w, h2));
    } else {
        m_textLabel->setFrame(QRectF(x, 0, w, b.height()));
    }
}

void TableViewCell::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    // In editing the check circle shows the selection; the row keeps its plain ground.
    if ((m_selected || m_highlighted) && m_selectionStyle != SelectionStyle::None && !m_editing)
        painter.fillRect(b, m_look.selectedBackground);
    if (m_separatorStyle == SeparatorStyle::SingleLine) {
        // One device pixel, for example 0.5 at a screen scale of 2; a cell outside a window uses a
        // scale of 1.
        const qreal hairline = 1 / (window() ? window()->screenScale() : 1);
        // The left end follows the content while the right end stays at the cell edge, since the
        // width gives back whatever the start was shifted by. With inset 15 and content at 40 in a
        // 320 wide cell, the line runs from 55 for 265.
        painter.fillRect(QRectF(m_separatorInset + contentLeft(), b.bottom() - hairline,
                             b.width() - m_separatorInset - contentLeft(), hairline),
            m_separatorColor);
    }
    if (m_editing)
        drawEditingControl(painter);
    if (m_accessoryType == AccessoryType::None)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the strip that layoutSubviews keeps free at the right: 305 in a 320 wide cell, or
    // 225 when swiped by -80.
    const QPointF c(b.right() - kAccessoryWidth / 2 + m_swipeOffset, b.center().y());
    QPainterPath path;
    if (m_accessoryType == AccessoryType::Checkmark) {
        path.moveTo(c + QPointF(-6, 0));
        path.lineTo(c + QPointF(-2, 4));
        path.lineTo(c + QPointF(6, -5));
        painter.setPen(
            QPen(tintColor(), m_look.accessoryLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        path.moveTo(c + QPointF(-3, -6));
        path.lineTo(c + QPointF(3, 0));
        path.lineTo(c + QPointF(-3, 6));
        painter.setPen(
            QPen(m_look.disclosure, m_look.accessoryLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace ui

namespace ui {

void TableViewCell::drawEditingControl(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal d = m_look.editingCircleDiameter;
    const QPointF c(m_look.editingControlWidth / 2 + m_swipeOffset + 4, bounds().center().y());
    const QRectF circle(c.x() - d / 2, c.y() - d / 2, d, d);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tintColor());
        painter.drawEllipse(circle);
        QPainterPath check;
        check.moveTo(c + QPointF(-5, 0));
        check.lineTo(c + QPointF(-1.5, 3.5));
        check.lineTo(c + QPointF(5, -4));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(
            QPen(m_look.editingCheck, m_look.accessoryLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
    } else {
        painter.setPen(QPen(m_look.editingRing, 1));
        painter.setBrush(Qt::NoBrush);
        // The ring is inset by half its one unit pen, so its outer edge matches the filled circle
        // and the size does not jump when the row is toggled.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

} // namespace ui
