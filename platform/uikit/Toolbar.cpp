/*
 * Lays out a row of bar items and paints the bar behind them. setItems and setStyle only ask for a
 * layout; layoutSubviews then measures the items, places their views and refills m_frames, which
 * frameForItemAtIndex reads. Those frames therefore lag behind the items until the next layout.
 */
#include "platform/uikit/Toolbar.h"

#include <QPainter>
#include <algorithm>

namespace ui {

Toolbar::Toolbar(const QRectF &frame)
    : View(frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
}

void Toolbar::setItems(const QList<BarButtonItemPtr> &items, bool)
{
    for (const BarButtonItemPtr &item : m_items) {
        View *v = item->view();
        // A view that has since moved to another superview is left there, and one whose item stays
        // keeps its place.
        if (v && v->superview() == this && !items.contains(item))
            v->removeFromSuperview();
    }
    m_items = items;
    for (const BarButtonItemPtr &item : m_items) {
        if (ViewPtr v = item->sharedView(); v && v->superview() != this)
            addSubview(v);
    }
    setNeedsLayout();
}

void Toolbar::setStyle(const ToolbarStyle &style)
{
    m_style = style;
    setNeedsLayout();
    setNeedsDisplay();
}

QRectF Toolbar::frameForItemAtIndex(int index) const
{
    return index >= 0 && index < m_frames.size() ? m_frames[index] : QRectF();
}

QSizeF Toolbar::sizeThatFits(const QSizeF &size) const
{
    return { size.width() > 0 ? size.width() : bounds().width(), m_style.height };
}

void Toolbar::layoutSubviews()
{
    const QRectF b = bounds();
    QList<qreal> widths;
    qreal used = 0;
    int flexible = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const BarButtonItemPtr &item = m_items[i];
        widths.append(item->layoutWidth(m_style.itemFontSize));
        used += widths.last();
        flexible += item->isFlexibleSpace() ? 1 : 0;
        if (i > 0 && !item->isSpace() && !m_items[i - 1]->isSpace())
            used += m_style.itemSpacing;
    }
    // Clamped at zero, so items too wide for the bar run past its right edge instead of giving
    // flexible spaces a negative width. With width 320, margins of 12 and 100 used, two flexible
    // spaces get 196 / 2 = 98 each.
    const qreal spare = std::max<qreal>(0, b.width() - 2 * m_style.sideMargin - used);
    const qreal flex = flexible ? spare / flexible : 0;
    m_frames.clear();
    qreal x = b.left() + m_style.sideMargin;
    for (int i = 0; i < m_items.size(); ++i) {
        const BarButtonItemPtr &item = m_items[i];
        // Must match the gap test of the measuring pass, or the flexible share would not fill the
        // bar exactly.
        if (i > 0 && !item->isSpace() && !m_items[i - 1]->isSpace())
            x += m_style.itemSpacing;
        const qreal w = item->isFlexibleSpace() ? flex : widths[i];
        View *v = item->view();
        const qreal h = v ? v->frame().height() : b.height();
        const QRectF r(x, b.top() + (b.height() - h) / 2, w, h);
        m_frames.append(r);
        if (v)
            v->setFrame(r);
        x += w;
    }
}

void Toolbar::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    painter.fillRect(b, m_style.background);
    painter.fillRect(QRectF(b.left(), b.top(), b.width(), 0.5), m_style.separator);
}

} // namespace ui
