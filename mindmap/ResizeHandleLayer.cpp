/*
 * Keeps a shared picture and paints it over the layer's presentation bounds, clipped to them;
 * setPicture() compares pointers only, so setting the same picture again causes no redraw.
 */
#include "mindmap/ResizeHandleLayer.h"

#include <QPainter>

void ResizeHandleLayer::setPicture(std::shared_ptr<const ui::Image> picture)
{
    if (m_picture == picture)
        return;
    m_picture = std::move(picture);
    setNeedsDisplay();
}

void ResizeHandleLayer::drawInContext(QPainter &painter)
{
    if (!m_picture || m_picture->isNull())
        return;
    const QRectF b = presentationBounds();
    painter.save(); // the picture sets its own render hints
    painter.setClipRect(b, Qt::IntersectClip);
    m_picture->drawInRect(painter, b);
    painter.restore();
}
