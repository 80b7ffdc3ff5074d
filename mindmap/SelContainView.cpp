#include "mindmap/SelContainView.h"

SelContainView::SelContainView(const QRectF &frame)
    : ui::View(frame)
{
    setBackgroundColor(Qt::transparent);
    setClipsToBounds(false);
}

bool SelContainView::isFittedFor(const QSizeF &size, qreal zoom, qreal scale, bool handle) const
{
    return m_fitted && m_fitSize == size && bounds().size() == size && m_fitZoom == zoom
        && m_fitScale == scale && m_fitHandle == handle;
}

void SelContainView::setFit(const QSizeF &size, qreal zoom, qreal scale, bool handle)
{
    m_fitSize = size;
    m_fitZoom = zoom;
    m_fitScale = scale;
    m_fitHandle = handle;
    m_fitted = true;
}

ResizeHandleLayer *SelContainView::resizeHandle() const
{
    for (const ui::LayerPtr &sub : layer()->sublayers())
        if (auto *handle = dynamic_cast<ResizeHandleLayer *>(sub.get()))
            return handle;
    return nullptr;
}

QRectF SelContainView::resizeHandleRect() const
{
    const ResizeHandleLayer *handle = resizeHandle();
    return handle ? handle->frame() : QRectF();
}

void SelContainView::boundsSizeChanged(const QSizeF &oldSize)
{
    // The handle keeps its margins to the right and bottom edges, as the comment button follows
    // the bottom edge by its autoresizing; neither lies as a placement would put it.
    if (ResizeHandleLayer *handle = resizeHandle()) {
        const QSizeF grown = bounds().size() - oldSize;
        handle->setPosition(handle->position() + QPointF(grown.width(), grown.height()));
    }
    m_fitted = false;
}
