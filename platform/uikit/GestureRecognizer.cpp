/*
 * Runs a gesture's state machine and settles which of the recognizers sharing a touch sequence may
 * recognize. The intercept methods keep only the touches this recognizer accepted, refresh their
 * centroid and pass them to the touch hooks. State changes enter through setState, which fails,
 * postpones or commits them; commit stores the state, fails rivals, answers the recognizers
 * waiting on this one and runs the actions. A finished state stays until the sequence ends, or is
 * reset at once when no sequence is running.
 */
#include "platform/uikit/GestureRecognizer.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

#include <unordered_set>

namespace ui {

namespace {
// Recognizers alive now. Participants and waiters are plain pointers handed over by the window
// or by other recognizers; a recognizer removed from its view mid-sequence may be gone when they
// are used, so every use checks here first.
std::unordered_set<const GestureRecognizer *> &liveSet()
{
    static std::unordered_set<const GestureRecognizer *> set;
    return set;
}
bool isLive(const GestureRecognizer *r)
{
    // Looks the address up without dereferencing it, so a pointer to a destroyed recognizer may be
    // passed.
    return r && liveSet().count(r);
}
bool isRunning(GestureRecognizer::State s)
{
    return s == GestureRecognizer::State::Began || s == GestureRecognizer::State::Changed;
}
} // namespace

GestureRecognizer::GestureRecognizer()
{
    liveSet().insert(this);
}

GestureRecognizer::GestureRecognizer(Action action)
    : GestureRecognizer()
{
    addTarget(std::move(action));
}

GestureRecognizer::~GestureRecognizer()
{
    // The clock's callback captures this, so it has to be unsubscribed before the object goes.
    stopTimer();
    liveSet().erase(this);
}

int GestureRecognizer::addTarget(Action action)
{
    m_targets.append({ m_nextTargetId, std::move(action) });
    return m_nextTargetId++;
}

void GestureRecognizer::removeTarget(int id)
{
    m_targets.removeIf([id](const Target &t) { return t.id == id; });
}

void GestureRecognizer::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        return;
    // A running gesture is cancelled, which its targets hear about. One that only holds touches, a
    // pending outcome or a timer fails without any action, and an idle one is left as it is.
    if (isRunning(m_state))
        setState(State::Cancelled);
    else if (m_state == State::Possible && (!m_touches.isEmpty() || m_pending || m_timerId))
        setState(State::Failed);
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer> &other)
{
    // Requiring itself to fail would leave it waiting for itself. The entries are weak, so a
    // requirement does not keep the other recognizer alive.
    if (other && other.get() != this)
        m_failureRequirements.append(other);
}

QPointF GestureRecognizer::locationInView(const View *view) const
{
    if (!view)
        return m_lastCentroid;
    return view->convertPointFrom(m_lastCentroid, nullptr);
}

QPointF GestureRecognizer::locationOfTouch(int index, const View *v) const
{
    // An index out of range falls back to the centroid instead of failing.
    if (index < 0 || index >= m_touches.size())
        return locationInView(v);
    return m_touches[index]->locationInView(v);
}

double GestureRecognizer::now()
{
    return AnimationClock::shared().now();
}

// ---- Window side ------------------------------------------------------------------------------

bool GestureRecognizer::acceptsTouches() const
{
    // A recognizer waiting on others takes no new touches, as its outcome is already stored in
    // m_pending.
    return m_enabled && view() && !m_pending && m_state != State::Failed && m_state != State::Cancelled;
}

void GestureRecognizer::sequenceBegan(const QList<TouchInterceptor *> &participants)
{
    // The window runs one sequence per touch; a second finger joins the running gesture.
    if (m_sequenceDepth++ == 0) {
        // Only the first of overlapping sequences clears these. A second finger raises the depth
        // from 1 to 2, and its participants are merged below without duplicates.
        m_participants.clear();
        m_recognizedInSequence = false;
    }
    for (TouchInterceptor *p : participants)
        if (!m_participants.contains(p))
            m_participants.append(p);
    m_inSequence = true;
}

TouchSet GestureRecognizer::tracked(const TouchSet &touches) const
{
    TouchSet out;
    for (Touch *t : touches)
        if (m_touches.contains(t))
            out.append(t);
    return out;
}

void GestureRecognizer::updateCentroid()
{
    // The last centroid is kept once no touch is left, so a gesture committed after the finger
    // lifted still has a location.
    if (m_touches.isEmpty())
        return;
    QPointF sum;
    for (Touch *t : m_touches)
        sum += t->windowLocation();
    m_lastCentroid = sum / qreal(m_touches.size());
}

void GestureRecognizer::interceptTouchesBegan(const TouchSet &touches, Event &event)
{
    if (!acceptsTouches() || m_state == State::Ended)
        return;
    TouchSet accepted;
    for (Touch *t : touches) {
        if (m_delegate && !m_delegate->gestureRecognizerShouldReceiveTouch(this, t))
            continue;
        // A touch the delegate refuses never enters m_touches, so its later moves and its end are
        // ignored here too.
        accepted.append(t);
        m_touches.append(t);
    }
    if (accepted.isEmpty())
        return;
    updateCentroid();
    touchesBegan(accepted, event);
}

void GestureRecognizer::interceptTouchesMoved(const TouchSet &touches, Event &event)
{
    const TouchSet mine = tracked(touches);
    if (mine.isEmpty() || m_state == State::Failed || m_state == State::Cancelled || m_state == State::Ended)
        return;
    updateCentroid();
    touchesMoved(mine, event);
}

void GestureRecognizer::interceptTouchesEnded(const TouchSet &touches, Event &event)
{
    const TouchSet mine = tracked(touches);
    if (mine.isEmpty())
        return;
    updateCentroid();
    // A finished recognizer gets no hook call but still drops the touches below, so m_touches does
    // not hold on to lifted ones. They are dropped after the hook, which can therefore still ask
    // for their locations.
    const bool live = m_state != State::Failed && m_state != State::Cancelled && m_state != State::Ended;
    if (live)
        touchesEnded(mine, event);
    for (Touch *t : mine)
        m_touches.removeAll(t);
    // The centroid jumps to the remaining fingers: with touches at x 0 and 100 it goes from 50 to
    // 0 when the second lifts.
    updateCentroid();
}

void GestureRecognizer::interceptTouchesCancelled(const TouchSet &touches, Event &event)
{
    const TouchSet mine = tracked(touches);
    if (mine.isEmpty())
        return;
    const bool live = m_state != State::Failed && m_state != State::Cancelled && m_state != State::Ended;
    if (live)
        touchesCancelled(mine, event);
    for (Touch *t : mine)
        m_touches.removeAll(t);
}

void GestureRecognizer::touchesCancelled(const TouchSet &, Event &)
{
    // A gesture that never began has told its targets nothing, so it fails silently instead of
    // being cancelled.
    setState(isRunning(m_state) ? State::Cancelled : State::Failed);
}

bool GestureRecognizer::blocksTouchesInView() const
{
    return m_cancelsTouchesInView
        && (isRunning(m_state) || (m_state == State::Ended && m_recognizedInSequence));
}

void GestureRecognizer::sequenceEnded()
{
    // With two fingers down, the first sequence to end only lowers the depth from 2 to 1.
    if (m_sequenceDepth > 0 && --m_sequenceDepth > 0)
        return;
    m_inSequence = false;
    m_participants.clear();
    m_touches.clear();
    // A recognizer still in Possible is not reset, so a pending outcome or a running timer
    // outlives the touches.
    if (m_state == State::Ended || m_state == State::Cancelled || m_state == State::Failed)
        doReset();
}

// ---- Arbitration --------------------------------------------------------------------------------

QList<GestureRecognizer *> GestureRecognizer::liveParticipants() const
{
    QList<GestureRecognizer *> out;
    for (TouchInterceptor *p : m_participants) {
        auto *r = dynamic_cast<GestureRecognizer *>(p);
        if (r && r != this && isLive(r))
            out.append(r);
    }
    return out;
}

bool GestureRecognizer::simultaneous(GestureRecognizer *other)
{
    // Consent from either side's delegate is enough.
    return (m_delegate && m_delegate->gestureRecognizerShouldRecognizeSimultaneously(this, other))
        || (other->m_delegate
            && other->m_delegate->gestureRecognizerShouldRecognizeSimultaneously(other, this));
}

bool GestureRecognizer::requiresFailureOf(GestureRecognizer *other)
{
    for (const auto &w : m_failureRequirements)
        if (w.lock().get() == other)
            return true;
    return shouldRequireFailureOfGestureRecognizer(other)
        || other->shouldBeRequiredToFailByGestureRecognizer(this)
        || (m_delegate && m_delegate->gestureRecognizerShouldRequireFailureOf(this, other))
        || (other->m_delegate && other->m_delegate->gestureRecognizerShouldBeRequiredToFailBy(other, this));
}

void GestureRecognizer::setState(State state)
{
    // Going back to Possible is left to doReset, which also clears the timer and the pending
    // outcome.
    if (state == State::Possible)
        return;
    if (m_pending) {
        // Waiting for others to fail: only the outcome of the touches matters now.
        if (state == State::Failed || state == State::Cancelled) {
            m_pending.reset();
            commit(State::Failed);
        } else if (state == State::Ended) {
            // Began and Changed are swallowed while waiting, but Ended replaces the stored state
            // so that failureResolved knows the touches are over.
            m_pending = State::Ended;
        }
        return;
    }
    // Arbitration is run only on leaving Possible for Began, Changed or Ended. A later Changed or
    // Ended of a running gesture is committed directly.
    const bool recognizing
        = m_state == State::Possible && state != State::Failed && state != State::Cancelled;
    if (!recognizing) {
        if (m_state == State::Possible && state == State::Cancelled)
            state = State::Failed;
        commit(state);
        return;
    }
    // 1. The delegate's veto.
    if (m_delegate && !m_delegate->gestureRecognizerShouldBegin(this)) {
        commit(State::Failed);
        return;
    }
    const QList<GestureRecognizer *> others = liveParticipants();
    // 2. A running recognizer holds this one back.
    for (GestureRecognizer *o : others) {
        if (isRunning(o->m_state) && !simultaneous(o) && o->canPreventGestureRecognizer(this)
            && canBePreventedByGestureRecognizer(o)) {
            commit(State::Failed);
            return;
        }
    }
    // 3. Failure requirements.
    QList<GestureRecognizer *> required;
    // Requirements set on this recognizer count even if the other is not in the sequence; those
    // stated by hooks or delegates are looked for among the participants only.
    for (const auto &w : m_failureRequirements)
        if (auto r = w.lock())
            required.append(r.get());
    for (GestureRecognizer *o : others)
        if (!required.contains(o) && requiresFailureOf(o))
            required.append(o);
    bool wait = false;
    for (GestureRecognizer *r : required) {
        if (r->m_state == State::Failed)
            continue;
        // A required recognizer that left Possible without failing has already recognized, so this
        // one can no longer win.
        if (r->m_state != State::Possible || r->m_recognizedInSequence) {
            commit(State::Failed);
            return;
        }
        wait = true;
    }
    if (wait) {
        // The state is parked and this recognizer joins the m_waiters of each one still undecided.
        // Their commit later calls failureResolved or dependencyRecognized here.
        m_pending = state;
        for (GestureRecognizer *r : required)
            if (r->m_state == State::Possible && !r->m_waiters.contains(this))
                r->m_waiters.append(this);
        return;
    }
    commit(state);
}

void GestureRecognizer::commit(State state)
{
    // Worked out before m_state is overwritten, since it depends on the state being left.
    const bool recognized = m_state == State::Possible && state != State::Failed && state != State::Cancelled;
    m_state = state;
    if (recognized) {
        m_recognizedInSequence = m_inSequence;
        stopTimer();
        // 4. Prevent the other candidates and release those that waited for this one to fail.
        for (GestureRecognizer *o : liveParticipants()) {
            // Rivals are failed before this gesture's actions run. Both sides must agree to the
            // prevention, and a rival that is already running is not stopped here.
            if (o->m_state == State::Possible && !simultaneous(o) && canPreventGestureRecognizer(o)
                && o->canBePreventedByGestureRecognizer(this))
                o->failNow();
        }
        // The list is copied and emptied first because the calls below can run other recognizers'
        // code and change it.
        const QList<GestureRecognizer *> waiters = m_waiters;
        m_waiters.clear();
        for (GestureRecognizer *w : waiters)
            if (isLive(w))
                w->dependencyRecognized();
    }
    // Failure is silent; Began, each Changed, Ended and Cancelled all reach the targets.
    if (state != State::Failed)
        sendActions();
    if (state == State::Failed) {
        stopTimer();
        const QList<GestureRecognizer *> waiters = m_waiters;
        m_waiters.clear();
        // Each waiter checks for itself whether another requirement is still undecided.
        for (GestureRecognizer *w : waiters)
            if (isLive(w))
                w->failureResolved(this);
    }
    resetIfIdle();
}

void GestureRecognizer::failNow()
{
    m_pending.reset();
    // A recognizer that already left Possible keeps its state; only its pending outcome is
    // dropped.
    if (m_state == State::Possible)
        commit(State::Failed);
}

void GestureRecognizer::dependencyRecognized()
{
    failNow();
}

void GestureRecognizer::failureResolved(GestureRecognizer *)
{
    if (!m_pending || m_state != State::Possible)
        return;
    // Still waiting for another requirement?
    for (const auto &w : m_failureRequirements)
        if (auto r = w.lock(); r && r->m_state == State::Possible && r->m_waiters.contains(this))
            return;
    // Covers requirements that came from hooks or delegates and so are not in
    // m_failureRequirements. The recognizer that just failed is not counted, as commit changed its
    // state and emptied its waiters before calling here.
    for (GestureRecognizer *o : liveParticipants())
        if (o->m_waiters.contains(this) && o->m_state == State::Possible)
            return;
    const State target = *m_pending;
    m_pending.reset();
    // A continuous gesture that ended while waiting still reports Began and then Ended, so its
    // targets see a full run. The check between them is needed because an action on Began may
    // disable the recognizer and so cancel it.
    if (target == State::Ended && !isDiscrete()) {
        commit(State::Began);
        if (m_state == State::Began)
            commit(State::Ended);
        return;
    }
    // Goes straight to commit: the delegate's veto and the running rivals were checked in setState
    // before the wait began.
    commit(target);
}

void GestureRecognizer::sendActions()
{
    const QList<Target> targets = m_targets; // an action may add or remove targets
    // Since the copy is walked, a target removed by an earlier action still runs this once, and
    // one added now waits for the next state.
    for (const Target &t : targets)
        if (t.action)
            t.action(*this);
}

void GestureRecognizer::resetIfIdle()
{
    if (m_inSequence)
        return;
    // Outside a sequence, as after a late timer, no sequenceEnded will follow, so the finished
    // state is cleared here.
    if (m_state == State::Ended || m_state == State::Cancelled || m_state == State::Failed)
        doReset();
}

void GestureRecognizer::doReset()
{
    stopTimer();
    m_state = State::Possible;
    m_pending.reset();
    m_recognizedInSequence = false;
    // Runs last, when the state is Possible again and the timer is stopped.
    reset();
}

// ---- Timer --------------------------------------------------------------------------------------

void GestureRecognizer::startTimer(double seconds)
{
    // One timer at a time: starting again replaces the earlier deadline. Started at 10.0 for 0.5
    // seconds, it ignores ticks before 10.5.
    stopTimer();
    m_deadline = now() + seconds;
    m_timerId = AnimationClock::shared().subscribe([this](double t) {
        if (!m_timerId || t < m_deadline)
            return;
        // A late tick may stand before input that came while the application was busy (the
        // pointer moved on, the button came up): that input is handled first, the next tick decides.
        if (AnimationClock::shared().isLate())
            return;
        // Stopped before firing, so it fires once and timerFired may start a new one.
        stopTimer();
        timerFired();
    });
}

void GestureRecognizer::stopTimer()
{
    if (!m_timerId)
        return;
    const int id = m_timerId;
    // Zero means no timer. It is set before unsubscribing, so a tick still under way finds it and
    // returns.
    m_timerId = 0;
    AnimationClock::shared().unsubscribe(id);
}

} // namespace ui
