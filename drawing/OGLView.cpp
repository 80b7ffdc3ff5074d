/*
 * Latches a touch: touchesBegan sets the flag, and popTouch hands it out once.
 */
#include "drawing/OGLView.h"

OGLView::OGLView(const QRectF &frame)
    : ui::View(frame)
{
    setOpaque(false);
}

bool OGLView::popTouch()
{
    const bool touched = m_touched;
    m_touched = false;
    return touched;
}

void OGLView::touchesBegan(const ui::TouchSet &, ui::Event &)
{
    m_touched = true;
}
