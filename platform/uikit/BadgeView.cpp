#include "platform/uikit/BadgeView.h"

#include "platform/uikit/Font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace ui {

BadgeView::BadgeView(const QRectF &frame)
    : View(frame)
    , m_font(Font::boldSystemFont(12))
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
    refresh();
}

void BadgeView::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    refresh();
}

void BadgeView::setHidesWhenZero(bool on)
{
    m_hidesWhenZero = on;
    refresh();
}

void BadgeView::setBadgeColor(const QColor &color)
{
    m_badgeColor = color;
    setNeedsDisplay();
}

void BadgeView::setTextColor(const QColor &color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void BadgeView::setFont(const QFont &font)
{
    m_font = font;
    refresh();
}

QSizeF BadgeView::sizeThatFits(const QSizeF &) const
{
    const QFontMetricsF fm(m_font);
    const qreal h = std::ceil(fm.height() + 2 * kVerticalPadding);
    const qreal w = std::ceil(fm.horizontalAdvance(m_text) + 2 * kHorizontalPadding);
    return { qMax(w, h), h };
}

void BadgeView::refresh()
{
    setHidden(m_text.isEmpty() || (m_hidesWhenZero && m_text == QLatin1String("0")));
    const QPointF c = center();
    const QSizeF s = sizeThatFits({});
    setBounds(QRectF(bounds().topLeft(), s));
    setCenter(c);
    setNeedsDisplay();
}

void BadgeView::placeAtCorner(Corner corner, const QPointF &offset)
{
    View *sv = superview();
    if (!sv)
        return;
    const QRectF b = sv->bounds();
    QPointF p;
    switch (corner) {
    case Corner::TopLeft:
        p = b.topLeft();
        break;
    case Corner::TopRight:
        p = QPointF(b.right(), b.top());
        break;
    case Corner::BottomLeft:
        p = QPointF(b.left(), b.bottom());
        break;
    case Corner::BottomRight:
        p = QPointF(b.right(), b.bottom());
        break;
    }
    setCenter(p + offset);
}

void BadgeView::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_badgeColor);
    painter.drawRoundedRect(b, b.height() / 2, b.height() / 2);
    painter.setPen(m_textColor);
    painter.setFont(m_font);
    painter.drawText(b, Qt::AlignCenter, m_text);
    painter.restore();
}

} // namespace ui
