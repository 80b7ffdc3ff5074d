/*
 * Draws the tab and its chevron from scratch on each repaint, using the current bounds, theme
 * colours, open flag and highlight state. Nothing drawn is kept, so changing the flag or the
 * control state only has to ask for a repaint.
 */
#include "base/views/CvPaneSwichButton.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"

#include <QPainter>
#include <QPainterPath>

CvPaneSwichButton::CvPaneSwichButton(const QRectF &frame)
    : ui::Button(ButtonType::Custom, frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
}

void CvPaneSwichButton::setSwitchOpen(bool open)
{
    if (open == m_switchOpen)
        return;
    m_switchOpen = open;
    setNeedsDisplay();
}

// The pressed tint is chosen while drawing, so a state change shows only after a repaint.
void CvPaneSwichButton::stateDidChange()
{
    ui::Button::stateDidChange();
    setNeedsDisplay();
}

void CvPaneSwichButton::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    const qreal x = b.x(), y = b.y(), w = b.width(), h = b.height();
    // The left edge is inset by a hundredth of the width (0.2 for a width of 20), and the right
    // edge lies one point outside the bounds.
    const qreal left = x + w / 100, right = x + w + 1, midY = y + h / 2;
    const qreal r = kCornerRadius;
    QPainterPath body;
    body.moveTo(right, y);
    body.lineTo(left + r, y);
    // Angles run counter-clockwise from the right: 90 to 180 turns the top left corner, then 180
    // to 270 the bottom left.
    body.arcTo(QRectF(left, y, 2 * r, 2 * r), 90, 90);
    body.lineTo(left, y + h - r);
    body.arcTo(QRectF(left, y + h - 2 * r, 2 * r, 2 * r), 180, 90);
    body.lineTo(right, y + h);
    body.closeSubpath();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(body, toQColor(InterfaceTheme::defaultMarginColor()));
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    const QColor chevron = toQColor(isHighlighted() ? FlatUIKit::pressedTint(tint) : tint);
    painter.setPen(QPen(chevron, kChevronWidth));
    painter.setBrush(Qt::NoBrush);
    // The chevron is 6 points wide and 10 high, placed from the right edge: at width 20 it spans x
    // 8 to 14.
    const qreal tip = x + w - 6, tail = x + w - 12;
    QPainterPath mark;
    if (m_switchOpen) {
        mark.moveTo(tail, midY - 5);
        mark.lineTo(tip, midY);
        mark.lineTo(tail, midY + 5);
    } else {
        mark.moveTo(tip, midY - 5);
        mark.lineTo(tail, midY);
        mark.lineTo(tip, midY + 5);
    }
    painter.drawPath(mark);
    painter.restore();
}
