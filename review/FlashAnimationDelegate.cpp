#include "review/FlashAnimationDelegate.h"

#include "review/FlashPageHost.h"
#include "review/FlashPageView.h"

FlashAnimationDelegate::FlashAnimationDelegate(int sequenceType, int directionType)
    : AnimationDelegate(sequenceType, directionType)
{
}

void FlashAnimationDelegate::animationCallback()
{
    AnimationDelegate::animationCallback();
    cameToRest();
}

void FlashAnimationDelegate::endStateWithSpeed(double speed)
{
    const double before = value();
    AnimationDelegate::endStateWithSpeed(speed);
    if (before == 10)
        cameToRest();
}

void FlashAnimationDelegate::cameToRest()
{
    // A drag step's animation that ends while the finger rests leaves the flip held, not at rest:
    // on the answer side hiding the flip view then would lose the card turning under the finger.
    if (!m_pageView || animationState() != 0)
        return;
    const bool answerSide = m_pageView->isAnswerSide();
    if (answerSide)
        m_pageView->showAnswer();
    if (const std::shared_ptr<FlashPageHost> editor = m_controller.lock())
        editor->flipCameToRest(*m_pageView, answerSide);
}
