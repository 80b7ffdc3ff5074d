/*
 * Counts taps by finger count, distance and time. A press checks its distance from the first tap
 * and starts the press timer; lifting the last finger counts a tap and either ends the gesture or
 * restarts the timer to wait for the next press. Either wait fails the gesture through timerFired
 * when it runs out, and reset clears both counters for the next attempt.
 */
#include "platform/uikit/TapGestureRecognizer.h"

#include "platform/uikit/Geometry.h"
#include "platform/uikit/Touch.h"

namespace ui {

void TapGestureRecognizer::touchesBegan(const TouchSet &, Event &)
{
    const QPointF p = windowCentroid();
    if (m_tapsDone == 0 && m_maxTouches == 0)
        m_firstTapPoint = p;
    else if (geom::distance(p, m_firstTapPoint) > kMaximumTapSpread) {
        setState(State::Failed);
        return;
    }
    m_pressPoint = p;
    m_maxTouches = qMax(m_maxTouches, numberOfTouches());
    if (m_maxTouches > m_touchesRequired) {
        setState(State::Failed);
        return;
    }
    // A press that lasts too long is no tap.
    startTimer(kMaximumPressDuration);
}

void TapGestureRecognizer::touchesMoved(const TouchSet &, Event &)
{
    if (geom::distance(windowCentroid(), m_pressPoint) > kAllowableMovement)
        setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet &touches, Event &)
{
    if (numberOfTouches() > touches.size())
        return; // other fingers of this tap are still down
    if (m_maxTouches != m_touchesRequired) {
        setState(State::Failed);
        return;
    }
    // Zero lets the next tap count its own fingers, while the raised m_tapsDone keeps
    // m_firstTapPoint from being replaced.
    m_maxTouches = 0;
    ++m_tapsDone;
    if (m_tapsDone >= m_tapsRequired) {
        stopTimer();
        setState(State::Ended);
    } else {
        startTimer(kMaximumTapInterval);
    }
}

void TapGestureRecognizer::reset()
{
    m_tapsDone = 0;
    m_maxTouches = 0;
}

} // namespace ui
