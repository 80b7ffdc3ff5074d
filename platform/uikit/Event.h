#pragma once
// One input event delivered into the view tree: a touch batch, a wheel turn or a right click.
// Lives on the stack of Window::sendEvent for one delivery.
#include "platform/uikit/KeyCommand.h"

#include <QList>
#include <QPointF>

namespace ui {

class Touch;
class View;

class Event
{
public:
    enum class Type { Touches, Scroll, RightClick, SmartMagnify };
    // Where a wheel event stands in a touch pad gesture: None for a notched wheel (or a device
    // that reports no phases), Began/Changed/Ended while fingers are on the pad, Momentum for the
    // system's coasting after they left it.
    enum class ScrollPhase { None, Began, Changed, Ended, Momentum };

    explicit Event(Type type, double timestamp = 0)
        : m_type(type)
        , m_timestamp(timestamp)
    {
    }

    Type type() const { return m_type; }
    double timestamp() const { return m_timestamp; }
    KeyModifierFlags modifierFlags() const { return m_flags; }
    void setModifierFlags(KeyModifierFlags f) { m_flags = f; }

    // Touches of this event (all touches of the sequence, any phase).
    const QList<Touch *> &allTouches() const { return m_touches; }
    QList<Touch *> touchesForView(const View *view) const;
    // The samples a touch's latest move stands for, oldest first, each as a touch of its own
    // (location, force, time; the touch's type, view and phase): several for a pen whose tablet
    // sent more than one sample in a frame, else the touch itself. Predicted touches: none.
    QList<Touch> coalescedTouchesForTouch(const Touch *touch) const;
    QList<Touch> predictedTouchesForTouch(const Touch *touch) const;
    void setAllTouches(QList<Touch *> touches) { m_touches = std::move(touches); }

    // Scroll and right click: the pointer in window coordinates and, for Scroll, the wheel delta
    // in points (positive y scrolls the content down, as a finger drag downwards would).
    QPointF locationInWindow() const { return m_location; }
    QPointF locationInView(const View *view) const;
    void setLocationInWindow(const QPointF &p) { m_location = p; }
    QPointF scrollDelta() const { return m_delta; }
    void setScrollDelta(const QPointF &d) { m_delta = d; }
    // True for a continuous device (touch pad) rather than a notched wheel.
    bool hasPreciseDelta() const { return m_precise; }
    void setHasPreciseDelta(bool p) { m_precise = p; }
    ScrollPhase scrollPhase() const { return m_phase; }
    void setScrollPhase(ScrollPhase phase) { m_phase = phase; }

private:
    Type m_type;
    double m_timestamp;
    KeyModifierFlags m_flags = 0;
    QList<Touch *> m_touches;
    QPointF m_location;
    QPointF m_delta;
    bool m_precise = false;
    ScrollPhase m_phase = ScrollPhase::None;
};

} // namespace ui
