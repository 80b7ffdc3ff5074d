/*
 * Turns the distance between two tracked touches into a scale and a rate of change. The second
 * finger down records a baseline of spread, scale and time, and each accepted move multiplies the
 * baseline scale by the ratio of the current to the starting spread. Deriving it from the
 * baseline, not from the previous scale, keeps rounding errors from adding up.
 */
#include "platform/uikit/PinchGestureRecognizer.h"

#include "platform/uikit/Event.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/Touch.h"

namespace ui {

qreal PinchGestureRecognizer::spread() const
{
    const auto &t = trackedTouches();
    if (t.size() < 2)
        return 0;
    return geom::distance(t[0]->windowLocation(), t[1]->windowLocation());
}

void PinchGestureRecognizer::setScale(qreal scale)
{
    m_scale = scale;
    // Rebasing here lets a running pinch go on from the given value: set to 1 at 150 points apart,
    // it reads 2 at 300.
    m_scaleBase = scale;
    m_startSpread = spread();
    m_velocity = 0;
}

void PinchGestureRecognizer::touchesBegan(const TouchSet &, Event &event)
{
    if (numberOfTouches() > 2 && state() == State::Possible) {
        setState(State::Failed);
        return;
    }
    if (numberOfTouches() == 2) {
        m_startSpread = spread();
        m_scaleBase = m_scale;
        m_lastTime = event.timestamp();
    }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet &touches, Event &event)
{
    if (numberOfTouches() < 2 && state() == State::Possible) {
        setState(State::Failed);
        return;
    }
    // A zero starting spread would divide by zero below.
    if (numberOfTouches() != 2 || m_startSpread <= 0)
        return;
    const qreal d = spread();
    // From 100 points, 108 is still ignored and 109 begins at scale 1.09.
    if (state() == State::Possible && std::abs(d - m_startSpread) <= kHysteresis)
        return;
    const qreal newScale = m_scaleBase * d / m_startSpread;
    double t = event.timestamp();
    for (Touch *touch : touches)
        t = qMax(t, touch->timestamp());
    const double dt = t - m_lastTime;
    m_velocity = dt > 0 ? (newScale - m_scale) / dt : 0;
    m_lastTime = t;
    m_scale = newScale;
    setState(state() == State::Possible ? State::Began : State::Changed);
}

void PinchGestureRecognizer::touchesEnded(const TouchSet &, Event &)
{
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void PinchGestureRecognizer::reset()
{
    m_scale = 1;
    m_scaleBase = 1;
    m_startSpread = 0;
    m_velocity = 0;
}

} // namespace ui
