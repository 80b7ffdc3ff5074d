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

void SelContainView::boundsSizeChanged(const QSizeF &)
{
    // The parts followed the size by their autoresizing, not as a placement would put them.
    m_fitted = false;
}
