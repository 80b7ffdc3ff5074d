/*
 * Converts the stored window points on request; a null source view stands for window coordinates.
 */
#include "platform/uikit/Touch.h"

#include "platform/uikit/View.h"

namespace ui {

QPointF Touch::locationInView(const View *view) const
{
    return view ? view->convertPointFrom(m_location, nullptr) : m_location;
}

QPointF Touch::previousLocationInView(const View *view) const
{
    return view ? view->convertPointFrom(m_previous, nullptr) : m_previous;
}

void Touch::moveTo(const QPointF &windowPoint)
{
    // Saved first, or both points would end up equal.
    m_previous = m_location;
    m_location = windowPoint;
}

} // namespace ui
