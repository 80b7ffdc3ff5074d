#pragma once
// Base of the gesture recognizers: the touch interface's state machine and the arbitration between
// recognizers that see the same touches.
//
// States and what holds in each:
//   Possible   no decision yet; touches are tracked. A recognizer whose transition waits for
//              others to fail (failure requirements) stays here with a pending state and takes
//              no new touches until it is released or fails.
//   Began      a continuous gesture was recognized; actions ran; Changed may follow.
//   Changed    a continuous gesture moved on; actions ran.
//   Ended      the gesture finished (for discrete gestures: was recognized); actions ran.
//   Cancelled  a running continuous gesture was called off; actions ran.
//   Failed     the touches are not this gesture; no action runs.
// Ended, Cancelled and Failed go back to Possible (reset()) when the touch sequence is over, or at
// once when the transition happens with no sequence running (a timer, a released waiter).
//
// Arbitration when a recognizer leaves Possible (Began, or Ended for a discrete one):
//   1. the delegate's gestureRecognizerShouldBegin may veto: the recognizer fails;
//   2. a running recognizer of the same sequence that may prevent it makes it fail, unless either
//      delegate lets them recognize simultaneously;
//   3. failure requirements (requireGestureRecognizerToFail, the should-require overrides and the
//      delegate's) defer it until all required recognizers failed; one recognizing fails it;
//   4. once recognized, it fails every other still-Possible recognizer of the sequence that it may
//      prevent (canPrevent / canBePrevented, simultaneity as above) and every recognizer waiting
//      for its failure.
// Timers (double-tap windows, long-press delays) run on the AnimationClock, the same time line as
// touch timestamps, so tests script gestures without sleeping. A timer falling due on a late tick
// (the application was busy) fires on the next one, after the input that waited meanwhile.
// Thread contract: main thread only.
#include "platform/uikit/TouchInterceptor.h"

#include <QList>
#include <QPointF>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

class GestureRecognizerDelegate;

class GestureRecognizer : public TouchInterceptor
{
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    static constexpr State Recognized = State::Ended;
    using Action = std::function<void(GestureRecognizer &)>;

    GestureRecognizer();
    explicit GestureRecognizer(Action action);
    ~GestureRecognizer() override;
    GestureRecognizer(const GestureRecognizer &) = delete;
    GestureRecognizer &operator=(const GestureRecognizer &) = delete;

    // Actions run in the order added, on every transition except to Failed (and Possible).
    int addTarget(Action action);
    void removeTarget(int id);

    State state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    // Disabling a running gesture cancels it (fails it while Possible).
    void setEnabled(bool enabled);
    // When recognized, the view stops getting the sequence's touches (touchesCancelled). Default on.
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool on) { m_cancelsTouchesInView = on; }
    GestureRecognizerDelegate *delegate() const { return m_delegate; }
    void setDelegate(GestureRecognizerDelegate *delegate) { m_delegate = delegate; }

    // This recognizer recognizes only once `other` failed; `other` recognizing fails this one.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer> &other);

    // The centroid of the tracked touches (of the last ones, after they ended).
    QPointF locationInView(const View *view) const;
    int numberOfTouches() const { return int(m_touches.size()); }
    QPointF locationOfTouch(int index, const View *view) const;

    virtual bool canPreventGestureRecognizer(const GestureRecognizer *other) const { return true; }
    virtual bool canBePreventedByGestureRecognizer(const GestureRecognizer *other) const { return true; }
    virtual bool shouldRequireFailureOfGestureRecognizer(const GestureRecognizer *other) const
    {
        return false;
    }
    virtual bool shouldBeRequiredToFailByGestureRecognizer(const GestureRecognizer *other) const
    {
        return false;
    }

    // TouchInterceptor: called by the window.
    bool acceptsTouches() const override;
    void sequenceBegan(const QList<TouchInterceptor *> &participants) override;
    void interceptTouchesBegan(const TouchSet &touches, Event &event) override;
    void interceptTouchesMoved(const TouchSet &touches, Event &event) override;
    void interceptTouchesEnded(const TouchSet &touches, Event &event) override;
    void interceptTouchesCancelled(const TouchSet &touches, Event &event) override;
    bool blocksTouchesInView() const override;
    void sequenceEnded() override;

protected:
    // Subclass hooks; `touches` are those of the call that this recognizer tracks.
    virtual void touchesBegan(const TouchSet &touches, Event &event) { }
    virtual void touchesMoved(const TouchSet &touches, Event &event) { }
    virtual void touchesEnded(const TouchSet &touches, Event &event) { }
    virtual void touchesCancelled(const TouchSet &touches, Event &event);
    // Clears the subclass's gesture state; called when the state returns to Possible.
    virtual void reset() { }
    // Continuous recognizers go Began -> Changed -> Ended; discrete ones Possible -> Ended.
    virtual bool isDiscrete() const { return true; }

    // Requests a transition; arbitration (above) may defer or refuse it.
    void setState(State state);
    bool isWaitingForFailure() const { return m_pending.has_value(); }

    // One timer per recognizer on the animation clock; a new start replaces the old one.
    void startTimer(double seconds);
    void stopTimer();
    virtual void timerFired() { }
    static double now();

    // The tracked touches still down.
    const QList<Touch *> &trackedTouches() const { return m_touches; }
    // Window-coordinate centroid of the tracked touches (of the last ones, after they ended).
    QPointF windowCentroid() const { return m_lastCentroid; }

private:
    struct Target
    {
        int id;
        Action action;
    };

    bool simultaneous(GestureRecognizer *other);
    bool requiresFailureOf(GestureRecognizer *other);
    QList<GestureRecognizer *> liveParticipants() const;
    void commit(State state);
    void sendActions();
    void failNow();
    void failureResolved(GestureRecognizer *failed);
    void dependencyRecognized();
    void resetIfIdle();
    void doReset();
    void updateCentroid();
    TouchSet tracked(const TouchSet &touches) const;

    State m_state = State::Possible;
    std::optional<State> m_pending;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    bool m_inSequence = false;
    int m_sequenceDepth = 0;
    bool m_recognizedInSequence = false;
    GestureRecognizerDelegate *m_delegate = nullptr;
    QList<Target> m_targets;
    int m_nextTargetId = 1;
    QList<std::weak_ptr<GestureRecognizer>> m_failureRequirements;
    QList<TouchInterceptor *> m_participants;
    QList<GestureRecognizer *> m_waiters; // recognizers whose pending transition waits on this one
    QList<Touch *> m_touches;
    QPointF m_lastCentroid;
    int m_timerId = 0;
    double m_deadline = 0;
};

} // namespace ui
