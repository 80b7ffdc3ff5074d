/*
 * Records the window position of the first touch as touches begin and converts it for a view on
 * request.
 */
#include "base/views/SelectionPanGesture.h"

#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

QPointF SelectionPanGesture::panStartInView(const ui::View *view) const
{
    // Without a view the window position comes back unchanged.
    return view ? view->convertPointFrom(m_panStartWindow, nullptr) : m_panStartWindow;
}

void SelectionPanGesture::touchesBegan(const ui::TouchSet &touches, ui::Event &event)
{
    ui::PanGestureRecognizer::touchesBegan(touches, event);
    if (!touches.isEmpty())
        m_panStartWindow = touches.first()->locationInView(nullptr);
}
