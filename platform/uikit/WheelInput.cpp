/*
 * Translates Qt wheel events into point deltas and scroll phases, without keeping state.
 */
#include "platform/uikit/WheelInput.h"

#include <QWheelEvent>

namespace ui {

bool WheelInput::isPrecise(const QWheelEvent &event)
{
    // An event whose pixel delta is zero on both axes counts as notched.
    return !event.pixelDelta().isNull();
}

QPointF WheelInput::delta(const QWheelEvent &event)
{
    // Qt reports 120 per notch, so an angle delta of 60 gives 60 / 120 * 40 = 20 points.
    return isPrecise(event) ? QPointF(event.pixelDelta())
                            : QPointF(event.angleDelta()) / 120.0 * kPointsPerNotch;
}

Event::ScrollPhase WheelInput::phase(const QWheelEvent &event)
{
    switch (event.phase()) {
    case Qt::ScrollBegin:
        return Event::ScrollPhase::Began;
    case Qt::ScrollUpdate:
        return Event::ScrollPhase::Changed;
    case Qt::ScrollEnd:
        return Event::ScrollPhase::Ended;
    case Qt::ScrollMomentum:
        return Event::ScrollPhase::Momentum;
    case Qt::NoScrollPhase:
        break;
    }
    return Event::ScrollPhase::None;
}

} // namespace ui
