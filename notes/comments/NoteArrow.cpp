/*
 * Draws a triangle from a card's edge to a tip on the view's right edge. The base position is not
 * stored: each draw has baseCentreY() ask the superview for its card again, so a moved card shows
 * at the next redraw.
 */
#include "notes/comments/NoteArrow.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "notes/comments/NoteArrowCard.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kDefaultTravel = 280;
// The base may travel the card's height less this.
constexpr qreal kCardTravelMargin = 100;
} // namespace

NoteArrow::NoteArrow(const QRectF &frame)
    : ui::View(frame)
{
}

qreal NoteArrow::baseCentreY() const
{
    qreal travel = kDefaultTravel;
    qreal centre = 0;
    if (auto *editor = dynamic_cast<const NoteArrowCard *>(superview()); editor && editor->editFrameView()) {
        const QRectF card = editor->editFrameView()->frame();
        // With a card at y 100 and 500 high, travel is 400 and centre 350. In an arrow 800 high, a
        // tip at 750 puts the base centre at 350 + 400 * 400 / 800 = 550.
        travel = card.height() - kCardTravelMargin;
        centre = card.y() + card.height() / 2;
    }
    const qreal h = bounds().height();
    if (h <= 0)
        return centre;
    return centre + travel * (m_yOff - centre) / h;
}

void NoteArrow::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    const qreal y0 = baseCentreY();
    const qreal half = kBaseHeight / 2;
    painter.save();
    // Source mode makes the transparent fill erase old pixels; with SourceOver it would change
    // nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(b, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF top(b.x(), y0 - half), tip(b.x() + b.width(), m_yOff), bottom(b.x(), y0 + half);
    QPainterPath wedge;
    wedge.moveTo(tip);
    wedge.lineTo(top);
    wedge.lineTo(bottom);
    wedge.closeSubpath();
    // Width 0: the thinnest line the device draws.
    QPen side(toQColor(InterfaceTheme::defaultBackgroundColor()), 0);
    painter.setPen(side);
    // Left open along the base, so no line is drawn between wedge and card.
    QPainterPath sides;
    sides.moveTo(top);
    sides.lineTo(tip);
    sides.lineTo(bottom);
    painter.drawPath(sides);
    painter.fillPath(wedge, toQColor(InterfaceTheme::defaultBookPageColor()));
    painter.restore();
}
