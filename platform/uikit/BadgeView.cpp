/*
 * Draws a short text in a rounded pill that takes its size from the text. Changes to text, style
 * or font end in refresh, which decides on hiding, resizes around the same centre and asks for a
 * repaint. Measuring and drawing use the same scaled font, so the text fits the pill.
 */
#include "platform/uikit/BadgeView.h"

#include "platform/uikit/Font.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace ui {

BadgeView::BadgeView(const QRectF &frame)
    : View(frame)
    , m_font(Font::boldSystemFont(BadgeViewStyle().fontSize))
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
    // The text's size replaces that of the given frame; only the centre is kept.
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

void BadgeView::setStyle(const BadgeViewStyle &style)
{
    m_style = style;
    refresh();
}

QFont BadgeView::scaledFont() const
{
    return Font::withSize(m_font, m_style.fontSize * m_style.scale);
}

void BadgeView::setFont(const QFont &font)
{
    m_font = font;
    refresh();
}

QSizeF BadgeView::sizeThatFits(const QSizeF &) const
{
    const QFontMetricsF fm(scaledFont());
    const qreal k = m_style.scale;
    const qreal frame = m_style.framed ? 2 * m_style.frameWidth * k : 0;
    const qreal h = std::ceil(fm.height() + 2 * kVerticalPadding * k + frame);
    const qreal w = std::ceil(fm.horizontalAdvance(m_text) + 2 * kHorizontalPadding * k + frame);
    // The offered size is ignored. With a font height of 15, an advance of 5, scale 1 and a frame
    // of 2, height is 15 + 4 + 4 = 23 and width 5 + 12 + 4 = 21, raised to 23, which gives a
    // circle.
    return { qMax(w, h), h };
}

void BadgeView::refresh()
{
    // The text is compared, not a number, so "00" stays visible.
    setHidden(m_text.isEmpty() || (m_hidesWhenZero && m_text == QLatin1String("0")));
    // Read before the resize and set again after it, so the badge grows evenly to both sides and
    // stays on its corner.
    const QPointF c = center();
    const QSizeF s = sizeThatFits({});
    setBounds(QRectF(bounds().topLeft(), s));
    setCenter(c);
    setNeedsDisplay();
}

void BadgeView::placeAtCorner(Corner corner, const QPointF &offset)
{
    // The corner comes from the superview's bounds at the time of the call, so the badge must be
    // added first, and placed again after those bounds change.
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
    // The frame is the outer pill; the inset fill lies inside it by the frame's width.
    QRectF fill = b;
    if (m_style.framed) {
        painter.setBrush(m_style.frame);
        // A radius of half the height makes the ends half circles.
        painter.drawRoundedRect(b, b.height() / 2, b.height() / 2);
        const qreal w = m_style.frameWidth * m_style.scale;
        fill = b.adjusted(w, w, -w, -w);
    }
    painter.setBrush(m_style.inset);
    painter.drawRoundedRect(fill, fill.height() / 2, fill.height() / 2);
    if (m_style.shining) {
        // The gradient ends at the middle of the fill; below that its last colour, fully clear,
        // continues, so the lower half is unchanged.
        QLinearGradient shine(fill.topLeft(), QPointF(fill.left(), fill.center().y()));
        shine.setColorAt(0, m_style.shine);
        // The same colour with zero alpha, so only the opacity fades and not the hue.
        QColor clear = m_style.shine;
        clear.setAlpha(0);
        shine.setColorAt(1, clear);
        painter.setBrush(shine);
        painter.drawRoundedRect(fill, fill.height() / 2, fill.height() / 2);
    }
    painter.setPen(m_style.text);
    painter.setFont(scaledFont());
    // Centred in the full bounds, which share their centre with the inset fill.
    painter.drawText(b, Qt::AlignCenter, m_text);
    painter.restore();
}

} // namespace ui
