/*
 * Turns touches into control events and passes them to the registered handlers. touchesBegan picks
 * one touch as m_trackingTouch; moves, ends and cancels that do not include it are ignored. For
 * that touch each step updates the highlight, calls the tracking hook while m_tracking is true,
 * and then sends the events. The state setters call stateDidChange only on a real change.
 */
#include "platform/uikit/Control.h"

#include "platform/uikit/Event.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/Touch.h"

namespace ui {

Control::Control(const QRectF &frame)
    : View(frame)
{
}

int Control::addTarget(Handler handler, ControlEvents events)
{
    m_targets.append({ m_nextTargetId, std::move(handler), events });
    // Ids count up and are not reused, so a stale id cannot remove a later handler.
    return m_nextTargetId++;
}

void Control::removeTarget(int id)
{
    m_targets.removeIf([id](const Target &t) { return t.id == id; });
}

ControlEvents Control::allControlEvents() const
{
    ControlEvents all = 0;
    for (const Target &t : m_targets)
        all |= t.events;
    return all;
}

void Control::sendActionsForControlEvents(ControlEvents events, Event *event)
{
    // Keep this control alive while handlers run: a handler may remove it from its superview.
    std::shared_ptr<View> keep = weak_from_this().lock();
    // Handlers may add or remove targets, so the loop runs over a copy; a target removed meanwhile
    // is still called in this round.
    const QList<Target> targets = m_targets;
    // One shared bit is enough, and a handler registered for several of the events sent together
    // is called once.
    for (const Target &t : targets)
        if ((t.events & events) && t.handler)
            t.handler(*this, event);
}

void Control::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Disabling in mid-touch forgets the touch, so its later moves and its end do nothing. The
    // highlight is cleared directly rather than through setHighlighted, so that stateDidChange
    // runs once for both changes.
    if (!enabled && m_tracking) {
        m_tracking = false;
        m_trackingTouch = nullptr;
        m_highlighted = false;
    }
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

ControlState Control::state() const
{
    ControlState s = ControlStateNormal;
    if (m_highlighted)
        s |= ControlStateHighlighted;
    if (!m_enabled)
        s |= ControlStateDisabled;
    if (m_selected)
        s |= ControlStateSelected;
    return s;
}

View *Control::hitTest(const QPointF &point, const Event *event)
{
    View *hit = View::hitTest(point, event);
    // A disabled control takes no touches itself; its subviews do not either.
    if (!m_enabled && hit && (hit == this || hit->isDescendantOfView(this)))
        return nullptr;
    return hit;
}

bool Control::isInsideTrackingArea(const QPointF &point) const
{
    // Negative insets widen the bounds by kTouchSlop on each side, so a finger that strays a
    // little still counts as inside.
    return geom::insetBy(bounds(), -kTouchSlop, -kTouchSlop).contains(point);
}

void Control::touchesBegan(const TouchSet &touches, Event &event)
{
    // While one touch is tracked, further ones go to the base class.
    if (!m_enabled || m_tracking || touches.isEmpty()) {
        View::touchesBegan(touches, event);
        return;
    }
    Touch *touch = touches.first();
    m_trackingTouch = touch;
    m_touchInside = true;
    // If the hook returns false, the later tracking hooks are skipped, but the touch is kept and
    // its events are still sent.
    m_tracking = beginTrackingWithTouch(touch, &event);
    setHighlighted(true);
    ControlEvents events = ControlEventTouchDown;
    if (touch->tapCount() > 1)
        events |= ControlEventTouchDownRepeat;
    sendActionsForControlEvents(events, &event);
}

void Control::touchesMoved(const TouchSet &touches, Event &event)
{
    if (!m_trackingTouch || !touches.contains(m_trackingTouch))
        return;
    const bool inside = isInsideTrackingArea(m_trackingTouch->locationInView(this));
    const bool wasInside = m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    if (m_tracking)
        m_tracking = continueTrackingWithTouch(m_trackingTouch, &event);
    ControlEvents events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    // Enter and exit mark crossings only: the move that leaves sends drag outside with drag exit,
    // the next one outside sends drag outside alone.
    if (inside != wasInside)
        events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    sendActionsForControlEvents(events, &event);
}

void Control::touchesEnded(const TouchSet &touches, Event &event)
{
    if (!m_trackingTouch || !touches.contains(m_trackingTouch))
        return;
    Touch *touch = m_trackingTouch;
    const bool inside = isInsideTrackingArea(touch->locationInView(this));
    // Tracking and highlight are reset before the actions go out, so handlers see the control at
    // rest.
    m_trackingTouch = nullptr;
    if (m_tracking)
        endTrackingWithTouch(touch, &event);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(
        inside ? ControlEventTouchUpInside | ControlEventPrimaryActionTriggered : ControlEventTouchUpOutside,
        &event);
}

void Control::touchesCancelled(const TouchSet &touches, Event &event)
{
    if (!m_trackingTouch || !touches.contains(m_trackingTouch))
        return;
    // A cancelled touch sends no touch-up, so the primary action does not fire.
    m_trackingTouch = nullptr;
    if (m_tracking)
        cancelTrackingWithEvent(&event);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel, &event);
}

} // namespace ui
