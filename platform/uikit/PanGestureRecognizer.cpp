/*
 * Turns finger movement into translation and velocity, working on the centroid of the touches in
 * window coordinates and converting to a view when asked. Touch events feed timed samples for the
 * velocity, while m_origin is the point translation is measured from. The state goes from Possible
 * to Began once the centroid has moved far enough, then to Changed on later moves and to Ended
 * when the last finger lifts.
 */
#include "platform/uikit/PanGestureRecognizer.h"

#include "platform/uikit/Event.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

namespace ui {

namespace {
double latestTimestamp(const TouchSet &touches, const Event &event)
{
    double t = event.timestamp();
    for (Touch *touch : touches)
        t = qMax(t, touch->timestamp());
    return t;
}
} // namespace

QPointF PanGestureRecognizer::vectorInView(const QPointF &windowVector, const View *view)
{
    if (!view)
        return windowVector;
    // Subtracting the mapped origin removes the view's offset and leaves its scale and rotation,
    // which is what a distance needs.
    return view->convertPointFrom(windowVector, nullptr) - view->convertPointFrom(QPointF(0, 0), nullptr);
}

QPointF PanGestureRecognizer::translationInView(const View *view) const
{
    return vectorInView(windowCentroid() - m_origin, view);
}

void PanGestureRecognizer::setTranslation(const QPointF &translation, const View *view)
{
    // The inverse of vectorInView: a view vector back into window coordinates.
    QPointF windowVector = translation;
    if (view)
        windowVector
            = view->convertPointTo(translation, nullptr) - view->convertPointTo(QPointF(0, 0), nullptr);
    // With the centroid at x 120, a translation of 20 puts the origin at 100. Velocity then reads
    // zero until two new samples exist.
    m_origin = windowCentroid() - windowVector;
    m_samples.clear();
}

QPointF PanGestureRecognizer::startPointInView(const View *view) const
{
    return view ? view->convertPointFrom(m_start, nullptr) : m_start;
}

QPointF PanGestureRecognizer::velocityInView(const View *view) const
{
    if (m_samples.size() < 2)
        return {};
    const Sample &a = m_samples.front();
    const Sample &b = m_samples.back();
    const double dt = b.time - a.time;
    if (dt <= 0)
        return {};
    return vectorInView((b.point - a.point) / dt, view);
}

void PanGestureRecognizer::addSample(double time)
{
    m_samples.append({ time, windowCentroid() });
    // The last two samples stay however old they are, since velocityInView() needs a pair.
    while (m_samples.size() > 2 && time - m_samples.front().time > kVelocityWindow)
        m_samples.removeFirst();
}

void PanGestureRecognizer::touchesBegan(const TouchSet &touches, Event &event)
{
    if (numberOfTouches() == touches.size() && state() == State::Possible) {
        m_origin = windowCentroid();
        m_start = m_origin;
    } else {
        // A finger joining moves the centroid; shifting the origin by the same jump keeps
        // translation steady. One finger at x 100 joined by one at 200 moves both by 50.
        m_origin += windowCentroid() - m_last;
    }
    m_last = windowCentroid();
    if (numberOfTouches() > m_maxTouches && state() == State::Possible)
        setState(State::Failed);
    // The jump must not count as speed, so sampling restarts here.
    m_samples.clear();
    addSample(latestTimestamp(touches, event));
}

void PanGestureRecognizer::touchesMoved(const TouchSet &touches, Event &event)
{
    m_last = windowCentroid();
    addSample(latestTimestamp(touches, event));
    if (state() == State::Possible) {
        if (numberOfTouches() < m_minTouches || numberOfTouches() > m_maxTouches)
            return;
        if (geom::distance(windowCentroid(), m_origin) > kHysteresis)
            setState(State::Began);
        return;
    }
    setState(State::Changed);
}

void PanGestureRecognizer::touchesEnded(const TouchSet &touches, Event &event)
{
    addSample(latestTimestamp(touches, event));
    if (numberOfTouches() > touches.size()) {
        // Fingers remain: the centroid jumps when this one lifts; keep translation continuous.
        return;
    }
    // Lifting before the threshold was passed means no pan took place.
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void PanGestureRecognizer::reset()
{
    m_samples.clear();
}

} // namespace ui
