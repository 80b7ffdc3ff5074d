/*
 * Holds pen samples in one vector and lets its emptiness decide the clock subscription, so each
 * method that changes the vector calls updateSubscription() afterwards.
 */
#include "platform/uikit/PenInput.h"

#include "platform/uikit/AnimationClock.h"

namespace ui {

PenInput::PenInput(Deliver deliver)
    : m_deliver(std::move(deliver))
{
}

PenInput::~PenInput()
{
    m_pending.clear();
    updateSubscription();
}

void PenInput::addMove(const Touch::Sample &sample)
{
    m_pending.push_back(sample);
    updateSubscription();
}

void PenInput::flush()
{
    if (m_pending.empty())
        return;
    std::vector<Touch::Sample> samples;
    samples.swap(m_pending);
    // Ends the subscription before delivery, so a handler that adds a move finds an empty list and
    // subscribes afresh.
    updateSubscription();
    m_deliver(std::move(samples));
}

void PenInput::clear()
{
    m_pending.clear();
    updateSubscription();
}

void PenInput::updateSubscription()
{
    AnimationClock &clock = AnimationClock::shared();
    if (!m_pending.empty() && m_subscription == 0)
        m_subscription = clock.subscribe([this](double) { flush(); });
    else if (m_pending.empty() && m_subscription != 0) {
        clock.unsubscribe(m_subscription);
        m_subscription = 0;
    }
}

} // namespace ui
