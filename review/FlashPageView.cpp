#include "review/FlashPageView.h"

#include "base/CallTrace.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "review/FlipView.h"

FlashPageView::FlashPageView(const QRectF &frame)
    : ui::View(frame)
{
    m_panRecognizer = std::make_shared<ui::PanGestureRecognizer>();
    m_panRecognizer->setMaximumNumberOfTouches(1);
    m_panRecognizer->setEnabled(false);
    addGestureRecognizer(m_panRecognizer);
}

FlashPageView::~FlashPageView() = default;

ui::View *FlashPageView::card() const
{
    return subviews().isEmpty() ? nullptr : subviews().first().get();
}

void FlashPageView::setFlipView(std::shared_ptr<ui::View> flipView)
{
    if (flipView == m_flipView)
        return;
    if (m_flipView)
        m_flipView->removeFromSuperview();
    m_flipView = std::move(flipView);
    m_flipping = false;
    if (m_flipView)
        addSubview(m_flipView); // above the card, which stays the first subview
    showCard(!m_flipView || m_flipView->isHidden());
}

void FlashPageView::showCard(bool show)
{
    // The card may carry a web view, which the window paints above every drawn view: the question
    // side hides the card rather than trusting the flip view to cover it.
    if (ui::View *c = card(); c && c != m_flipView.get())
        c->setHidden(!show);
}

void FlashPageView::startFlipAnimation()
{
    CallTrace::record(QStringLiteral("FlashPageView::startFlipAnimation"));
    if (!m_flipView || m_flipping || !m_flipView->isHidden())
        return;
    // From the answer side the flip view shows the card's render first: the card itself shows
    // through while the flip view fades in.
    if (auto *flip = dynamic_cast<FlipView *>(m_flipView.get()))
        flip->setCurrentFrame(m_backFrame);
    m_flipView->setAlpha(0);
    m_flipView->setHidden(false);
}

void FlashPageView::startAnimation(int sequenceType, int direction)
{
    CallTrace::record(QStringLiteral("FlashPageView::startAnimation:"),
        { { QStringLiteral("sequenceType"), sequenceType }, { QStringLiteral("direction"), direction } });
    if (!m_flipView || m_flipping || direction < 0 || direction > 2)
        return;
    if (direction != 0)
        m_lastDirection = direction;
    m_flipping = true;
    // Shown fully, the flip view fades to the card; faded (after startFlipAnimation from the
    // answer side), it fades in to the question.
    const bool toAnswer = m_flipView->alpha() > 0.5;
    if (toAnswer)
        showCard(true);
    const std::shared_ptr<ui::View> flip = m_flipView;
    const std::weak_ptr<ui::View> self = sharedFromThis();
    ui::View::animate(
        kFlipSeconds, [flip, toAnswer] { flip->setAlpha(toAnswer ? 0 : 1); },
        [this, self, flip, toAnswer](bool) {
            if (self.expired() || flip != m_flipView)
                return; // the page or its flip view went meanwhile
            comeToRest(toAnswer);
        });
}

void FlashPageView::comeToRest(bool answerSide)
{
    m_flipping = false;
    auto *flip = dynamic_cast<FlipView *>(m_flipView.get());
    showCard(answerSide);
    if (answerSide) {
        if (flip)
            flip->setCurrentFrame(m_backFrame);
        m_flipView->setHidden(true);
        m_flipView->setAlpha(1);
    } else if (flip) {
        flip->setCurrentFrame(int(flip->frames().size()) - 1);
    }
    if (m_restHandler) {
        const RestHandler handler = m_restHandler; // it may replace itself
        handler(*this, answerSide);
    }
}
