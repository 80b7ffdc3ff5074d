#include "epub/EUIHighlightingView.h"

EUIHighlightingView::EUIHighlightingView(const QRectF &frame)
    : ui::View(frame)
{
    setHidden(true);
    setOpaque(false);
    setUserInteractionEnabled(false);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
}
