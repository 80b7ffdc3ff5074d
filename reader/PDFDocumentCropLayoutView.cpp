/*
 * Accepts every point, so touches beyond the view's bounds reach its subviews.
 */
#include "reader/PDFDocumentCropLayoutView.h"

bool PDFDocumentCropLayoutView::pointInside(const QPointF &, const ui::Event *) const
{
    return true;
}
