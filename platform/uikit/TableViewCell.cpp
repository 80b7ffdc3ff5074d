#include "platform/uikit/TableViewCell.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"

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

void TableViewCell::prepareForReuse()
{
    setSelected(false);
    setHighlighted(false);
}

void TableViewCell::layoutSubviews()
{
    const QRectF b = bounds();
    const qreal accessory = m_accessoryType == AccessoryType::None ? 0 : kAccessoryWidth;
    m_contentView->setFrame(QRectF(0, 0, b.width() - accessory, b.height()));
    qreal x = kMargin;
    const bool hasImage = !m_imageView->image().isNull();
    m_imageView->setHidden(!hasImage);
    if (hasImage) {
        const QSizeF s = m_imageView->image().size();
        const qreal side = qMin(s.height(), b.height());
        const qreal w = s.height() > 0 ? s.width() * side / s.height() : 0;
        m_imageView->setFrame(QRectF(x, (b.height() - side) / 2, w, side));
        x += w + kMargin;
    }
    const qreal w = qMax<qreal>(0, m_contentView->bounds().width() - x - kMargin);
    const bool subtitle = m_style == Style::Subtitle && !m_detailTextLabel->text().isEmpty();
    m_detailTextLabel->setHidden(!subtitle);
    if (subtitle) {
        const qreal h1 = m_textLabel->sizeThatFits({ w, 0 }).height();
        const qreal h2 = m_detailTextLabel->sizeThatFits({ w, 0 }).height();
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
    if ((m_selected || m_highlighted) && m_selectionStyle != SelectionStyle::None)
        painter.fillRect(b, m_look.selectedBackground);
    if (m_accessoryType == AccessoryType::None)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c(b.right() - kAccessoryWidth / 2, b.center().y());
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
