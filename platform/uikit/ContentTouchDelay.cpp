/*
 * Delays content touches by raising m_delaying, which delaysTouchesInView reports.
 * interceptTouchesBegan starts a clock subscription; the deadline, the touch's end or the
 * sequence's end stops it. Overlapping sequences are counted in m_depth, so the state is reset
 * only when the last one ends.
 */
#include "platform/uikit/ContentTouchDelay.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace ui {

ContentTouchDelay::ContentTouchDelay(
    double delay, std::function<bool()> enabled, std::function<void()> touchedDown)
    : m_delay(delay)
    , m_enabled(std::move(enabled))
    , m_touchedDown(std::move(touchedDown))
{
}

ContentTouchDelay::~ContentTouchDelay()
{
    // The clock's callback captures this and must not run after destruction.
    stopTimer();
}

void ContentTouchDelay::sequenceBegan(const QList<TouchInterceptor *> &)
{
    ++m_depth;
}

void ContentTouchDelay::interceptTouchesBegan(const TouchSet &touches, Event &event)
{
    if (m_touchedDown)
        m_touchedDown();
    for (Touch *t : touches)
        if (t->view() && t->view() != view())
            m_contentTouched = true;
    // One delay runs at a time, and none starts for touches on the scroll view itself.
    if (m_timer || m_delaying || !m_contentTouched || !(m_enabled && m_enabled()))
        return;
    m_delaying = true;
    // The event's timestamps and the clock's now must share one time base.
    m_deadline = event.timestamp() + m_delay;
    m_timer = AnimationClock::shared().subscribe([this](double now) {
        if (now < m_deadline)
            return;
        stopTimer();
        // Cleared before the release, so that delaysTouchesInView no longer reports a delay while
        // the window hands the touches over.
        m_delaying = false;
        if (View *v = view(); v && v->window())
            v->window()->releaseHeldTouches(now);
    });
}

void ContentTouchDelay::interceptTouchesEnded(const TouchSet &, Event &)
{
    // A touch that ends within the delay is handed over whole: began, then ended.
    stopTimer();
    m_delaying = false;
}

bool ContentTouchDelay::contentHasTouches() const
{
    return m_depth > 0 && m_contentTouched && !m_delaying;
}

void ContentTouchDelay::sequenceEnded()
{
    if (m_depth > 0 && --m_depth > 0)
        return;
    stopTimer();
    m_delaying = false;
    m_contentTouched = false;
}

void ContentTouchDelay::stopTimer()
{
    if (!m_timer)
        return;
    const int id = m_timer;
    m_timer = 0;
    AnimationClock::shared().unsubscribe(id);
}

} // namespace ui
