#pragma once
// What a Qt wheel event means to the view tree: its delta in points (positive y moves the content
// down, as a finger drag downwards would) and its phase. Shared by the host widget and the native
// widgets that pass their wheel through the tree (web views).
// Thread contract: main thread only.
#include "platform/uikit/Event.h"

#include <QPointF>

class QWheelEvent;

namespace ui {

class WheelInput
{
public:
    // A notch of a wheel without pixel deltas (a mouse) scrolls this many points.
    static constexpr qreal kPointsPerNotch = 40;

    // Touch pads give pixel deltas (precise); mice give notches.
    static bool isPrecise(const QWheelEvent &event);
    static QPointF delta(const QWheelEvent &event);
    static Event::ScrollPhase phase(const QWheelEvent &event);
};

} // namespace ui
