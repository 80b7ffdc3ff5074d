/*
 * Shows a row of segments as one bar and turns touches on it into a choice. Segment widths are
 * measured from the title or image on every call, and both drawing and hit testing go through
 * segmentRect, so what is seen and what is touched agree. Touches that go down or move set the
 * highlight; lifting clears it and hands the index under the finger to the choose handler.
 */
#include "platform/uikit/EditMenuView.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/Touch.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace ui {

EditMenuView::EditMenuView(const EditMenuStyle &style)
    : m_style(style)
{
    setOpaque(false);
    setBackgroundColor(style.background);
    layer()->setCornerRadius(style.cornerRadius);
    layer()->setShadowColor(Qt::black);
    layer()->setShadowOpacity(style.shadowOpacity);
    layer()->setShadowRadius(style.shadowRadius);
}

void EditMenuView::setSegments(const QList<Segment> &segments)
{
    m_segments = segments;
    // The old index may point past the end of the new list. The frame is not changed here;
    // barSize() gives the size that fits the new segments.
    m_highlighted = -1;
    setNeedsDisplay();
}

qreal EditMenuView::segmentWidth(int index) const
{
    const Segment &s = m_segments[index];
    // Image pixels are turned into points: 40 pixels at ratio 2 count as 20, and with the default
    // padding of 12 on each side the segment is 44 wide.
    const qreal content = s.image.isNull()
        ? QFontMetricsF(Font::systemFont(m_style.fontSize)).horizontalAdvance(s.title)
        : s.image.width() / s.image.devicePixelRatio();
    return std::ceil(content + 2 * m_style.itemPadding);
}

QSizeF EditMenuView::barSize() const
{
    qreal w = 0;
    for (int i = 0; i < m_segments.size(); ++i)
        w += segmentWidth(i);
    return { w, m_style.height };
}

ToolTip EditMenuView::toolTipAtPoint(const QPointF &point) const
{
    const int index = segmentAtPoint(point);
    // The index is tested first because at() needs a valid one. A segment drawn as its title gets
    // no tip.
    if (index < 0 || m_segments.at(index).image.isNull())
        return {};
    return { m_segments.at(index).title, segmentRect(index) };
}

QRectF EditMenuView::segmentRect(int index) const
{
    qreal x = 0;
    for (int i = 0; i < index; ++i)
        x += segmentWidth(i);
    return QRectF(x, 0, segmentWidth(index), bounds().height());
}

int EditMenuView::segmentAtPoint(const QPointF &p) const
{
    // The bottom edge counts as outside. QRectF::contains includes the side edges, so a point on a
    // shared edge goes to the left segment, the first match.
    if (p.y() < 0 || p.y() >= bounds().height())
        return -1;
    for (int i = 0; i < m_segments.size(); ++i)
        if (segmentRect(i).contains(p))
            return i;
    return -1;
}

void EditMenuView::setHighlighted(int index)
{
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    setNeedsDisplay();
}

void EditMenuView::drawRect(QPainter &painter, const QRectF &)
{
    painter.save();
    painter.setFont(Font::systemFont(m_style.fontSize));
    for (int i = 0; i < m_segments.size(); ++i) {
        const QRectF r = segmentRect(i);
        if (i == m_highlighted)
            painter.fillRect(r, m_style.highlight);
        // Left of every segment but the first; at the default height of 36 the line is 20 long.
        if (i > 0)
            painter.fillRect(QRectF(r.left(), r.top() + 8, 1, r.height() - 16), m_style.separator);
        const Segment &s = m_segments[i];
        if (s.image.isNull()) {
            painter.setPen(m_style.text);
            painter.drawText(r, Qt::AlignCenter, s.title);
        } else {
            const QSizeF size = QSizeF(s.image.size()) / s.image.devicePixelRatio();
            painter.drawImage(QRectF(r.center() - QPointF(size.width(), size.height()) / 2, size), s.image);
        }
    }
    painter.restore();
}

void EditMenuView::touchesBegan(const TouchSet &touches, Event &)
{
    setHighlighted(segmentAtPoint(touches.first()->locationInView(this)));
}

void EditMenuView::touchesMoved(const TouchSet &touches, Event &)
{
    setHighlighted(segmentAtPoint(touches.first()->locationInView(this)));
}

void EditMenuView::touchesEnded(const TouchSet &touches, Event &)
{
    const int index = segmentAtPoint(touches.first()->locationInView(this));
    // Cleared before the handler runs, since no member may be touched after it. A lift outside the
    // segments gives -1 and chooses nothing.
    setHighlighted(-1);
    if (index >= 0 && m_onChoose)
        m_onChoose(index); // may take this bar down
}

void EditMenuView::touchesCancelled(const TouchSet &, Event &)
{
    setHighlighted(-1);
}

} // namespace ui
