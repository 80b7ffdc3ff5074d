#include "mindmap/ResizeHandleView.h"

#include <QPainter>

ResizeHandleView::ResizeHandleView(const QRectF &frame)
    : ui::View(frame)
{
    setOpaque(false);
    setUserInteractionEnabled(false);
    // Drawn from the picture's own pixels under the window's transform, so a zoomed map keeps
    // the handle as sharp as its source.
    setDrawsWithoutBackingImage(true);
}

void ResizeHandleView::setPicture(std::shared_ptr<const ui::Image> picture)
{
    if (m_picture == picture)
        return;
    m_picture = std::move(picture);
    setNeedsDisplay();
}

void ResizeHandleView::drawRect(QPainter &painter, const QRectF &)
{
    if (!m_picture || m_picture->isNull())
        return;
    painter.save(); // the picture sets its own render hints
    m_picture->drawInRect(painter, bounds());
    painter.restore();
}

bool ResizeHandleView::drawLayerInContext(QPainter &painter)
{
    drawRect(painter, bounds());
    return true;
}
