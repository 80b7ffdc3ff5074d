#pragma once
// Groups wheel and touch pad events into bursts, the desktop's stand-in for a drag: a burst
// begins at its first event and ends 0.15 s after its last one (quiet), or at once when the
// system starts sending momentum-phase events (the fingers left the pad with speed). Momentum
// events after that are coasting: the owner runs its own deceleration instead. Time comes from the
// events and from the animation clock, so tests drive bursts without sleeping.
// Owners: the scroll view, the synthetic pinch of Command-wheel zooms, scroll proxies of native
// views.
// Thread contract: main thread only.
#include "platform/uikit/Event.h"

#include <QList>
#include <QPointF>
#include <functional>

namespace ui {

class WheelBurst
{
public:
    static constexpr double kQuietTime = 0.15;
    static constexpr double kVelocityWindow = 0.1;

    enum class Kind {
        Began, // first event of a new burst
        Moved, // a further event of the running burst
        Coasting, // a momentum event: the burst is over (ended with momentum); the owner coasts
    };
    // Runs when a burst ends: after the quiet time (momentum false) or at the first momentum
    // event (true). Not run by cancel().
    using EndHandler = std::function<void(bool momentum)>;

    explicit WheelBurst(EndHandler onEnd);
    ~WheelBurst();
    WheelBurst(const WheelBurst &) = delete;
    WheelBurst &operator=(const WheelBurst &) = delete;

    Kind feed(double time, const QPointF &delta, Event::ScrollPhase phase);
    bool isActive() const { return m_active; }
    // The wheel delta per second over the last kVelocityWindow of the burst.
    QPointF velocity() const;
    // Ends the burst without the end handler (the owner stopped it itself).
    void cancel();

private:
    struct Sample
    {
        double time;
        QPointF delta;
    };
    void end(bool momentum);
    void stopTimer();

    EndHandler m_onEnd;
    bool m_active = false;
    double m_lastTime = 0;
    int m_timer = 0;
    QList<Sample> m_samples;
};

} // namespace ui
