#pragma once
// Paces a pen's moves to the display: a tablet sends samples far more often than a frame is
// drawn, so the samples that arrive between two frames wait and are handed on together at the
// next tick of the animation clock, as one move carrying all of them in order (its coalesced
// samples). A press or release flushes what waits first, so no sample is lost or reordered.
// Invariant: subscribed to the clock exactly while samples wait.
// Thread contract: main thread only.
#include "platform/uikit/Touch.h"

#include <functional>
#include <vector>

namespace ui {

class PenInput
{
public:
    // Receives the waiting samples, oldest first; never an empty list.
    using Deliver = std::function<void(std::vector<Touch::Sample> samples)>;

    explicit PenInput(Deliver deliver);
    ~PenInput();
    PenInput(const PenInput &) = delete;
    PenInput &operator=(const PenInput &) = delete;

    // A pen's force for a tablet's pressure (0 to 1); the eraser end reports the same way.
    static qreal forceForPressure(qreal pressure) { return pressure * Touch::kPenMaximumForce; }

    void addMove(const Touch::Sample &sample);
    // Hands on what waits now (before a release); nothing when nothing waits.
    void flush();
    // Drops what waits (the touch went away).
    void clear();

private:
    void updateSubscription();

    Deliver m_deliver;
    std::vector<Touch::Sample> m_pending;
    int m_subscription = 0;
};

} // namespace ui
