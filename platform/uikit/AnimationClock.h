#pragma once
// The one clock every animation of the interface runs on. Time is an argument: advanceTo(t) moves
// all running animations to time t. In the application a 60 Hz timer calls advanceTo with the
// monotonic time while something is subscribed; tests switch the timer off (setManual(true)),
// set the time with setTime and step with advanceTo, so no test sleeps.
// Thread contract: main thread only.
#include <QObject>
#include <functional>
#include <map>

class QTimer;

namespace ui {

class AnimationClock : public QObject
{
    Q_OBJECT
public:
    using Tick = std::function<void(double now)>;

    static AnimationClock &shared();

    // Seconds on the clock's time line (monotonic in the application; whatever tests set).
    double now() const;
    // Manual mode: no timer; time moves only through setTime/advanceTo.
    void setManual(bool manual);
    bool isManual() const { return m_manual; }
    void setTime(double t) { m_manualNow = t; }
    // Sets the time and runs every subscriber once with it, in subscription order. `late` marks a
    // tick that came well after the one before it because the application was busy: input that
    // arrived meanwhile may still wait behind it.
    void advanceTo(double t, bool late = false);
    // True while the subscribers of a late tick run.
    bool isLate() const { return m_late; }

    // Subscribers run on every tick until unsubscribed; the id is never 0.
    int subscribe(Tick tick);
    void unsubscribe(int id);
    bool hasSubscribers() const { return !m_ticks.empty(); }

private:
    AnimationClock();
    void updateTimer();

    bool m_manual = false;
    bool m_late = false;
    double m_manualNow = 0;
    double m_lastTimerTick = 0;
    int m_nextId = 1;
    std::map<int, Tick> m_ticks;
    QTimer *m_timer = nullptr;
};

} // namespace ui
