#include "mindmap/SelContainView.h"

SelContainView::SelContainView(const QRectF &frame)
    : ui::View(frame)
{
    setBackgroundColor(Qt::transparent);
    setClipsToBounds(false);
}
