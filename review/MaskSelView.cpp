/*
 * Hands each repaint of the surface to its delegate, which removeFromSuperview forgets before the
 * view goes.
 */
#include "review/MaskSelView.h"

#include "review/MaskSelViewDelegate.h"

void MaskSelView::drawRect(QPainter &painter, const QRectF &)
{
    if (m_delegate)
        m_delegate->drawSelLayer(this, painter, bounds());
}

void MaskSelView::removeFromSuperview()
{
    m_delegate = nullptr;
    ui::View::removeFromSuperview();
}
