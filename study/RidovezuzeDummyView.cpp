/*
 * Passes the end of a touch on to the closing callback, if set.
 */
#include "study/RidovezuzeDummyView.h"

RidovezuzeDummyView::RidovezuzeDummyView(const QRectF &frame)
    : ui::View(frame)
{
}

void RidovezuzeDummyView::touchesEnded(const ui::TouchSet &, ui::Event &)
{
    if (m_closePanel)
        m_closePanel();
}
