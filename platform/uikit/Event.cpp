/*
 * Answers questions about one input event: which touches belong to a view, which samples a move
 * stands for, and where the pointer is in a view.
 */
#include "platform/uikit/Event.h"

#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

namespace ui {

QList<Touch *> Event::touchesForView(const View *view) const
{
    QList<Touch *> out;
    for (Touch *t : m_touches) {
        if (t->view() == view)
            out.append(t);
    }
    return out;
}

QList<Touch> Event::coalescedTouchesForTouch(const Touch *touch) const
{
    if (!touch)
        return {};
    if (touch->coalescedSamples().empty())
        return { *touch };
    QList<Touch> out;
    QPointF previous = touch->previousLocationInView(nullptr);
    for (const Touch::Sample &s : touch->coalescedSamples()) {
        Touch t = *touch;
        // The copy stands for one sample only. Each starts where the one before ended: from p with
        // samples a and b, the copies go p to a, then a to b.
        t.setCoalescedSamples({});
        t.setWindowLocation(previous);
        t.moveTo(s.windowLocation);
        t.setForce(s.force);
        t.setTimestamp(s.timestamp);
        out.append(t);
        previous = s.windowLocation;
    }
    return out;
}

QList<Touch> Event::predictedTouchesForTouch(const Touch *) const
{
    return {};
}

QPointF Event::locationInView(const View *view) const
{
    return view ? view->convertPointFrom(m_location, nullptr) : m_location;
}

} // namespace ui
