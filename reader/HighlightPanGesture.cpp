/*
 * Records the first touch's position in the recogniser's view whenever touches begin; an empty set
 * keeps the previous point.
 */
#include "reader/HighlightPanGesture.h"

#include "platform/uikit/Touch.h"

void HighlightPanGesture::touchesBegan(const ui::TouchSet &touches, ui::Event &event)
{
    ui::PanGestureRecognizer::touchesBegan(touches, event);
    if (!touches.isEmpty())
        m_startPos = touches.first()->locationInView(view());
}
