#include "platform/uikit/AnimationClock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <utility>

namespace ui {

namespace {
QElapsedTimer &monotonic()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
constexpr int kFrameMs = 16;
// A timer tick this long after the one before it means the event loop was held up.
constexpr double kLateSeconds = 0.1;
double seconds()
{
    return monotonic().nsecsElapsed() / 1e9;
}
} // namespace

AnimationClock &AnimationClock::shared()
{
    static AnimationClock *clock = new AnimationClock; // lives for the process, like the event loop
    return *clock;
}

AnimationClock::AnimationClock()
{
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        const double t = seconds();
        const bool late = t - m_lastTimerTick > kLateSeconds;
        m_lastTimerTick = t;
        advanceTo(t, late);
    });
}

double AnimationClock::now() const
{
    return m_manual ? m_manualNow : seconds();
}

void AnimationClock::setManual(bool manual)
{
    m_manual = manual;
    updateTimer();
}

void AnimationClock::advanceTo(double t, bool late)
{
    if (m_manual)
        m_manualNow = t;
    const bool outerLate = std::exchange(m_late, late);
    // Subscribers may subscribe or unsubscribe while running: walk a snapshot of the ids and skip
    // those gone meanwhile.
    std::vector<int> ids;
    ids.reserve(m_ticks.size());
    for (const auto &[id, tick] : m_ticks)
        ids.push_back(id);
    for (int id : ids) {
        auto it = m_ticks.find(id);
        if (it == m_ticks.end())
            continue;
        Tick tick = it->second; // copy: the subscriber may unsubscribe itself
        tick(t);
    }
    m_late = outerLate;
}

int AnimationClock::subscribe(Tick tick)
{
    const int id = m_nextId++;
    m_ticks.emplace(id, std::move(tick));
    updateTimer();
    return id;
}

void AnimationClock::unsubscribe(int id)
{
    m_ticks.erase(id);
    updateTimer();
}

void AnimationClock::updateTimer()
{
    const bool run = !m_manual && !m_ticks.empty();
    if (run && !m_timer->isActive()) {
        m_lastTimerTick = seconds();
        m_timer->start();
    } else if (!run && m_timer->isActive())
        m_timer->stop();
}

} // namespace ui
