/*
 * Draws a spinner as twelve static spokes and turns it by animating the layer's rotation.
 * m_animating records what the caller asked for, while the rotation exists only when the view is
 * also in a window. Starting, stopping, restyling and window changes therefore each bring the
 * layer back in line with those two conditions.
 */
#include "platform/uikit/ActivityIndicatorView.h"

#include "platform/uikit/Layer.h"
#include "platform/uikit/LayerAnimation.h"

#include <QPainter>
#include <cmath>
#include <limits>

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(Kind kind)
    : View()
    , m_kind(kind)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(false);
    // sizeThatFits ignores its argument and answers a square for the kind, so m_kind must be set
    // before this.
    setBounds(QRectF(QPointF(), sizeThatFits({})));
    setHidden(true);
}

qreal ActivityIndicatorView::side() const
{
    return m_kind == Kind::WhiteLarge ? m_style.largeSide : m_style.side;
}

void ActivityIndicatorView::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    setBounds(QRectF(bounds().topLeft(), sizeThatFits({})));
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(const QColor &color)
{
    m_color = color;
    setNeedsDisplay();
}

void ActivityIndicatorView::setStyle(const ActivityIndicatorStyle &style)
{
    m_style = style;
    setBounds(QRectF(bounds().topLeft(), sizeThatFits({})));
    setNeedsDisplay();
    if (m_animating && window())
        addSpin(); // the period may have changed
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // Works in both directions: turning the option off shows a stopped spinner again.
    setHidden(hides && !m_animating);
}

QSizeF ActivityIndicatorView::sizeThatFits(const QSizeF &) const
{
    return { side(), side() };
}

void ActivityIndicatorView::startAnimating()
{
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    // Outside a window only the flag is set; didMoveToWindow adds the rotation later.
    if (window())
        addSpin();
}

void ActivityIndicatorView::stopAnimating()
{
    if (!m_animating)
        return;
    m_animating = false;
    layer()->removeAnimationForKey(kSpinKey);
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::addSpin()
{
    LayerAnimation spin;
    spin.keyPath = LayerAnimation::KeyPath::RotationZ;
    spin.from = 0.0;
    // A full turn ends at the angle where it began, so the endless repeat shows no jump.
    spin.to = 2 * M_PI;
    spin.duration = m_style.period;
    spin.repeatCount = std::numeric_limits<double>::infinity();
    layer()->addAnimation(spin, kSpinKey);
}

// The key check keeps a rotation that is already running from being started over.
void ActivityIndicatorView::didMoveToWindow()
{
    if (!window())
        layer()->removeAnimationForKey(kSpinKey);
    else if (m_animating && !layer()->hasAnimationForKey(kSpinKey))
        addSpin();
}

void ActivityIndicatorView::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    const qreal s = std::min(b.width(), b.height());
    const QColor base = m_color.isValid() ? m_color : (m_kind == Kind::Gray ? m_style.gray : m_style.white);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = b.center();
    // Spoke 11 leads (straight up at rest); the others fade behind it.
    for (int i = 0; i < 12; ++i) {
        // Spokes stand 30 degrees apart. Spoke 11 gives 330 - 90 - 330 = -90, which is straight up
        // as y grows downwards; spoke 0 gives -420, the same as -60, one step clockwise from it.
        const qreal a = (i * 30 - 90 - 330) * M_PI / 180;
        QColor col = base;
        // Opacity runs from 0.15 at spoke 0 to 1.0 at spoke 11, multiplied by the colour's own
        // alpha.
        col.setAlphaF(col.alphaF() * float(0.15 + 0.85 * (i / 11.0)));
        painter.setPen(QPen(col, s * m_style.spokeWidthRatio, Qt::SolidLine, Qt::RoundCap));
        const QPointF dir(std::cos(a), std::sin(a));
        // With a side of 20 and the default ratios a spoke runs from 5 to 9.6 points off the
        // centre.
        painter.drawLine(c + dir * s * m_style.spokeInnerRatio, c + dir * s * m_style.spokeOuterRatio);
    }
    painter.restore();
}

} // namespace ui
