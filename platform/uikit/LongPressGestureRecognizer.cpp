/*
 * Recognises a held press with a timer: touchesBegan starts it once enough fingers are down,
 * touchesMoved fails the press if they drift too far first, and timerFired begins it. From then on
 * moves report Changed until the last finger lifts.
 */
#include "platform/uikit/LongPressGestureRecognizer.h"

#include "platform/uikit/Geometry.h"

namespace ui {

void LongPressGestureRecognizer::touchesBegan(const TouchSet &, Event &)
{
    if (state() != State::Possible)
        return;
    if (numberOfTouches() > m_touchesRequired) {
        setState(State::Failed);
        return;
    }
    // Taken again for each added finger, since a landing finger shifts the centroid and would
    // otherwise count as movement.
    m_start = windowCentroid();
    if (numberOfTouches() == m_touchesRequired)
        startTimer(m_minimumPressDuration);
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet &, Event &)
{
    if (state() == State::Possible) {
        if (geom::distance(windowCentroid(), m_start) > m_allowableMovement)
            setState(State::Failed);
        return;
    }
    setState(State::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet &touches, Event &)
{
    if (state() == State::Possible && !isWaitingForFailure()) {
        setState(State::Failed); // lifted too early
        return;
    }
    // With two fingers down and one lifted, 2 <= 1 is false and the press goes on.
    if (numberOfTouches() <= touches.size())
        setState(State::Ended);
}

void LongPressGestureRecognizer::timerFired()
{
    if (state() == State::Possible && numberOfTouches() == m_touchesRequired)
        setState(State::Began);
}

} // namespace ui
