/*
 * Builds a view on a SelContainLayer and passes the handle calls on to it, keeping no handle state
 * itself. The unchecked cast in markLayer() relies on the constructor having supplied that layer.
 */
#include "mindmap/SelContainView.h"

SelContainView::SelContainView(const QRectF &frame)
    : ui::View(frame, std::make_shared<SelContainLayer>())
{
    setBackgroundColor(Qt::transparent);
    setClipsToBounds(false);
}

SelContainLayer &SelContainView::markLayer() const
{
    return static_cast<SelContainLayer &>(*layer());
}

const std::shared_ptr<const ResizeHandleLook> &SelContainView::resizeHandle() const
{
    return markLayer().handle();
}

void SelContainView::setResizeHandle(std::shared_ptr<const ResizeHandleLook> look)
{
    markLayer().setHandle(std::move(look));
}

QRectF SelContainView::resizeHandleRect() const
{
    return markLayer().handleRect();
}
