#include "platform/uikit/AnimationClock.h"

#include <QElapsedTimer>
#include <QTimer>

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
    connect(m_timer, &QTimer::timeout, this, [this] { advanceTo(monotonic().nsecsElapsed() / 1e9); });
}

double AnimationClock::now() const
{
    return m_manual ? m_manualNow : monotonic().nsecsElapsed() / 1e9;
}

void AnimationClock::setManual(bool manual)
{
    m_manual = manual;
    updateTimer();
}

void AnimationClock::advanceTo(double t)
{
    if (m_manual)
        m_manualNow = t;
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
    if (run && !m_timer->isActive())
        m_timer->start();
    else if (!run && m_timer->isActive())
        m_timer->stop();
}

} // namespace ui
