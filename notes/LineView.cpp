#include "notes/LineView.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"

#include <QPainter>
#include <QPainterPath>

LineView::LineView(const QRectF &frame)
    : ui::View(frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
}

void LineView::setFlip(bool flip)
{
    m_flip = flip;
    setNeedsDisplay();
}

void LineView::drawRect(QPainter &painter, const QRectF &)
{
    // The anchor line lies at the bottom half point when flipped (content above), else at the top
    // half point; the card's band at the other end.
    const QRectF b = bounds();
    const qreal anchorY = m_flip ? b.bottom() - 0.5 : b.top() + 0.5;
    const qreal cardY = m_flip ? b.top() + 0.5 : b.bottom() - 0.5;
    const qreal mid = b.left() + b.width() / 2;
    QPainterPath path;
    path.moveTo(b.left(), anchorY);
    path.lineTo(mid, anchorY);
    path.lineTo(mid, cardY);
    path.lineTo(b.right(), cardY);
    QColor colour = toQColor(InterfaceTheme::defaultTextColor());
    colour.setAlphaF(0.45f);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}
