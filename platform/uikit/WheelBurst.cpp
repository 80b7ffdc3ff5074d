/*
 * Sorts timed deltas into bursts and measures their speed. Each non-momentum feed() restarts the
 * quiet period that a clock subscription checks. That check, or a momentum event, leads to end(),
 * which runs the handler.
 */
#include "platform/uikit/WheelBurst.h"

#include "platform/uikit/AnimationClock.h"

namespace ui {

WheelBurst::WheelBurst(EndHandler onEnd)
    : m_onEnd(std::move(onEnd))
{
}

WheelBurst::~WheelBurst()
{
    // The clock callback captures this, so it must not outlive the object.
    stopTimer();
}

WheelBurst::Kind WheelBurst::feed(double time, const QPointF &delta, Event::ScrollPhase phase)
{
    if (phase == Event::ScrollPhase::Momentum) {
        if (m_active)
            end(true);
        return Kind::Coasting;
    }
    const bool began = !m_active;
    if (began) {
        m_active = true;
        m_samples.clear();
    }
    m_lastTime = time;
    m_samples.append({ time, delta });
    // Two samples stay however old they are, because velocity() needs a span.
    while (m_samples.size() > 2 && time - m_samples.front().time > kVelocityWindow)
        m_samples.removeFirst();
    if (!m_timer) {
        m_timer = AnimationClock::shared().subscribe([this](double now) {
            if (now - m_lastTime >= kQuietTime)
                end(false);
        });
    }
    return began ? Kind::Began : Kind::Moved;
}

QPointF WheelBurst::velocity() const
{
    if (m_samples.size() < 2)
        return {};
    const double span = m_samples.back().time - m_samples.front().time;
    if (span <= 0)
        return {};
    // The first sample's delta happened before the span began.
    QPointF sum;
    // Deltas of 10 at 0, 0.05 and 0.1 s give 20 / 0.1 = 200 per second.
    for (int i = 1; i < m_samples.size(); ++i)
        sum += m_samples[i].delta;
    return sum / span;
}

void WheelBurst::end(bool momentum)
{
    // State settles before the handler runs, so it can feed a new burst; the samples stay for
    // velocity().
    stopTimer();
    m_active = false;
    if (m_onEnd)
        m_onEnd(momentum); // may start a new burst or destroy nothing: this object stays valid
}

void WheelBurst::cancel()
{
    stopTimer();
    m_active = false;
    m_samples.clear();
}

void WheelBurst::stopTimer()
{
    if (!m_timer)
        return;
    const int id = m_timer;
    m_timer = 0;
    AnimationClock::shared().unsubscribe(id);
}

} // namespace ui
