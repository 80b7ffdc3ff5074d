#pragma once
// Base of the controls: enabled, selected and highlighted state, touch tracking and the control
// events sent to handlers (target/action as functions). Tracking follows the touch interface: a
// touch that goes down in the control highlights it; dragging keeps it "inside" within
// kTouchSlop points around the bounds; lifting inside sends TouchUpInside.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QList>
#include <functional>

namespace ui {

enum ControlEvent : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventPrimaryActionTriggered = 1u << 13,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    ControlEventAllTouchEvents = 0x00000FFFu,
    ControlEventAllEditingEvents = 0x000F0000u,
    ControlEventAllEvents = 0xFFFFFFFFu,
};
using ControlEvents = unsigned;

enum ControlStateFlag : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};
using ControlState = unsigned;

class Control : public View
{
public:
    static constexpr qreal kTouchSlop = 70;
    using Handler = std::function<void(Control &sender, Event *event)>;

    explicit Control(const QRectF &frame = {});

    // Handlers run in the order added for each event they listen to; the id removes one.
    int addTarget(Handler handler, ControlEvents events);
    void removeTarget(int id);
    void removeAllTargets() { m_targets.clear(); }
    ControlEvents allControlEvents() const;
    void sendActionsForControlEvents(ControlEvents events, Event *event = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    ControlState state() const;

    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    // Tracking hooks; returning false from begin/continue stops tracking the touch.
    virtual bool beginTrackingWithTouch(Touch *touch, Event *event) { return true; }
    virtual bool continueTrackingWithTouch(Touch *touch, Event *event) { return true; }
    virtual void endTrackingWithTouch(Touch *touch, Event *event) { }
    virtual void cancelTrackingWithEvent(Event *event) { }

    void touchesBegan(const TouchSet &touches, Event &event) override;
    void touchesMoved(const TouchSet &touches, Event &event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void touchesCancelled(const TouchSet &touches, Event &event) override;
    View *hitTest(const QPointF &point, const Event *event) override;

protected:
    // Called after enabled, selected or highlighted changed (redraw, relayout).
    virtual void stateDidChange()
    {
        setNeedsLayout();
        setNeedsDisplay();
    }
    bool isInsideTrackingArea(const QPointF &point) const;

private:
    struct Target
    {
        int id;
        Handler handler;
        ControlEvents events;
    };
    QList<Target> m_targets;
    int m_nextTargetId = 1;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
    Touch *m_trackingTouch = nullptr;
};

} // namespace ui
