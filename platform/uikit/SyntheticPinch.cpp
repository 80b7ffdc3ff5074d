/*
 * Plays a scale gesture as two touches, handed straight to the pinch recognizers found under the
 * pointer. begin collects the recognizers and makes the touches, change moves them, and end
 * delivers the last phase and closes the sequences. wheel drives the same calls, with m_burst
 * telling when the burst is over. A filled m_touches is what counts as active, so it is filled
 * only once a recognizer has been found.
 */
#include "platform/uikit/SyntheticPinch.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/WheelBurst.h"
#include "platform/uikit/Window.h"

#include <cmath>

namespace ui {

namespace {
enum DeliveryPhase { Began, Moved, Ended };
}

SyntheticPinch::SyntheticPinch(Window *window)
    : m_window(window)
    , m_burst(std::make_unique<WheelBurst>([this](bool) { end(AnimationClock::shared().now()); }))
{
}

SyntheticPinch::~SyntheticPinch()
{
    m_burst->cancel();
    // Recognizers must not be left mid-sequence.
    if (isActive())
        end(AnimationClock::shared().now());
}

void SyntheticPinch::placeTouches(qreal scale)
{
    // At scale 1.5 the touches lie 750 to the left and right of the centre, 1500 apart; at scale 1
    // this gives the places begin starts from.
    const QPointF half(kSpread * scale / 2, 0);
    m_touches[0]->moveTo(m_center - half);
    m_touches[1]->moveTo(m_center + half);
}

bool SyntheticPinch::begin(const QPointF &windowPoint, double time)
{
    m_burst->cancel();
    // A pinch still running is ended first, so its recognizers get their end before the lists are
    // filled again.
    if (isActive())
        end(time);
    View *hit = m_window->hitTest(windowPoint, nullptr);
    if (!hit)
        return false;
    for (View *v = hit; v; v = v->superview())
        for (const auto &r : v->gestureRecognizers())
            if (auto pinch = std::dynamic_pointer_cast<PinchGestureRecognizer>(r);
                pinch && pinch->acceptsTouches())
                m_recognizers.append(pinch);
    if (m_recognizers.isEmpty())
        return false;
    m_center = windowPoint;
    for (int i = 0; i < 2; ++i) {
        auto t = std::make_shared<Touch>();
        t->setWindow(m_window);
        t->setView(hit);
        t->setTimestamp(time);
        m_touches.append(t);
    }
    const QPointF half(kSpread / 2, 0);
    m_touches[0]->setWindowLocation(m_center - half);
    m_touches[1]->setWindowLocation(m_center + half);
    QList<TouchInterceptor *> participants;
    for (const auto &r : m_recognizers)
        participants.append(r.get());
    // One sequence per touch, as the window runs them.
    for (const auto &r : m_recognizers) {
        r->sequenceBegan(participants);
        r->sequenceBegan(participants);
    }
    deliver(Began, time);
    return true;
}

void SyntheticPinch::change(qreal scale, double time)
{
    // A scale of 0 would put both touches on one point and a negative one would swap them.
    if (!isActive() || scale <= 0)
        return;
    placeTouches(scale);
    deliver(Moved, time);
}

void SyntheticPinch::end(double time)
{
    if (!isActive())
        return;
    deliver(Ended, time);
    // The lists are emptied before the sequences are closed, so isActive() is already false in
    // anything sequenceEnded sets off. The copy keeps the recognizers for the loop.
    const auto recognizers = m_recognizers;
    m_recognizers.clear();
    m_touches.clear();
    for (const auto &r : recognizers) {
        // Two ends match the two sequenceBegan calls in begin.
        r->sequenceEnded();
        r->sequenceEnded();
    }
}

void SyntheticPinch::deliver(int phase, double time)
{
    QList<Touch *> all;
    for (const auto &t : m_touches) {
        t->setTimestamp(time);
        t->setPhase(phase == Began ? Touch::Phase::Began
                                   : (phase == Moved ? Touch::Phase::Moved : Touch::Phase::Ended));
        all.append(t.get());
    }
    Event event(Event::Type::Touches, time);
    event.setAllTouches(all);
    const auto recognizers = m_recognizers; // an action may end the pinch re-entrantly
    for (const auto &r : recognizers) {
        switch (phase) {
        case Began:
            // Touches begin one by one but move and end together, so a recognizer sees both new
            // places in one call.
            for (Touch *t : all)
                r->interceptTouchesBegan({ t }, event);
            break;
        case Moved:
            r->interceptTouchesMoved(all, event);
            break;
        default:
            r->interceptTouchesEnded(all, event);
            break;
        }
    }
}

bool SyntheticPinch::wheel(
    const QPointF &windowPoint, const QPointF &delta, double time, Event::ScrollPhase phase)
{
    // Momentum does not change the scale; it counts as used while a pinch lasts.
    if (phase == Event::ScrollPhase::Momentum)
        return isActive();
    if (!m_burst->isActive()) {
        // A purely horizontal event cannot start a burst.
        if (delta.y() == 0)
            return false;
        if (!begin(windowPoint, time))
            return false;
        m_wheelScale = 1;
    }
    // Must follow begin, which cancels the burst.
    m_burst->feed(time, delta, phase);
    // A delta of 20 gives exp(0.1), about 1.105; a following -20 brings the scale back to 1.
    m_wheelScale *= std::exp(delta.y() / kWheelZoomDivisor);
    change(m_wheelScale, time);
    return true;
}

} // namespace ui
