/*
 * Asks the installed callback for the pointer's shape, with the arrow as fallback.
 */
#include "study/RidovezuzeView.h"

RidovezuzeView::RidovezuzeView(const QRectF &frame)
    : ui::View(frame)
{
}

ui::Cursor RidovezuzeView::cursorAtPoint(const QPointF &point) const
{
    return m_cursorAnswer ? m_cursorAnswer(point) : ui::Cursor::Arrow;
}
