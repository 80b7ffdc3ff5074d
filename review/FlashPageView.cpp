#include "review/FlashPageView.h"

#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/ScrollView.h"
#include "review/FlipView.h"

#include <algorithm>
#include <cmath>

namespace {
// The progress of a full turn, and its middle: past it a released card turns over.
constexpr qreal kTurned = 10;
constexpr qreal kMiddle = 5;
} // namespace

FlashPageView::FlashPageView(const QRectF &frame)
    : ui::View(frame)
{
    m_panRecognizer
        = std::make_shared<ui::PanGestureRecognizer>([this](ui::GestureRecognizer &r) { panned(r); });
    m_panRecognizer->setMinimumNumberOfTouches(1);
    m_panRecognizer->setMaximumNumberOfTouches(1);
    m_panRecognizer->setEnabled(false);
    m_panRecognizer->setDelegate(this);
    addGestureRecognizer(m_panRecognizer);
}

FlashPageView::~FlashPageView()
{
    m_panRecognizer->setDelegate(nullptr);
}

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
    m_dragging = false;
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

// ---- Dragging ----------------------------------------------------------------------------------

ui::ScrollView *FlashPageView::contentScrollView(ui::View *card)
{
    if (!card)
        return nullptr;
    for (const auto &child : card->subviews()) {
        if (auto *scroll = dynamic_cast<ui::ScrollView *>(child.get()))
            return scroll;
        if (ui::ScrollView *inner = contentScrollView(child.get()))
            return inner;
    }
    return nullptr;
}

void FlashPageView::enableFlipDrag()
{
    m_panRecognizer->setEnabled(true);
    ui::ScrollView *scroll = contentScrollView(card());
    const std::shared_ptr<ui::PanGestureRecognizer> contentPan
        = scroll ? scroll->sharedPanGestureRecognizer() : nullptr;
    if (!contentPan || m_waitingContentPan.lock() == contentPan)
        return;
    contentPan->requireGestureRecognizerToFail(m_panRecognizer);
    m_waitingContentPan = contentPan;
}

bool FlashPageView::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    if (recognizer != m_panRecognizer.get())
        return true;
    const QPointF v = m_panRecognizer->velocityInView(this);
    if (std::abs(v.x()) >= std::abs(v.y()))
        return false; // horizontal: the pages scroll
    if (!m_flipView)
        return false; // no sides to turn
    if (!m_flipView->isHidden())
        return true;
    // On the answer side the card turns back only at the ends of its content.
    const ui::ScrollView *scroll = contentScrollView(card());
    if (!scroll)
        return true; // nothing scrolls: the content is at both ends
    const qreal y = scroll->contentOffset().y();
    if (v.y() > 0)
        return y <= 0;
    return y >= scroll->contentSize().height() - scroll->bounds().height();
}

void FlashPageView::panned(ui::GestureRecognizer &recognizer)
{
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began:
        if (m_flipping || !m_flipView)
            return; // ignored until the card is at rest
        m_dragToAnswer = !m_flipView->isHidden();
        startFlipAnimation(); // from the answer side the flip view fades in from nothing
        if (m_dragToAnswer)
            showCard(true);
        m_flipping = true;
        m_dragging = true;
        m_dragProgress = 0;
        break;
    case ui::GestureRecognizer::State::Changed: {
        if (!m_dragging)
            return;
        const qreal dy = m_panRecognizer->translationInView(this).y();
        m_dragProgress = std::min(kTurned, std::abs(dy) * kTurned / kFullTurnPoints);
        const qreal turned = m_dragProgress / kTurned;
        m_flipView->setAlpha(m_dragToAnswer ? 1 - turned : turned);
        break;
    }
    case ui::GestureRecognizer::State::Ended:
    case ui::GestureRecognizer::State::Cancelled: {
        if (!m_dragging)
            return;
        m_dragging = false;
        const qreal speed = recognizer.state() == ui::GestureRecognizer::State::Ended
            ? std::sqrt(std::abs(m_panRecognizer->velocityInView(this).x())) / 10
            : 0;
        const bool turnsOver = m_dragProgress + speed > kMiddle;
        const qreal left = turnsOver ? kTurned - m_dragProgress : m_dragProgress;
        const bool answerSide = turnsOver == m_dragToAnswer;
        fadeToRest(answerSide ? 0 : 1, kFlipSeconds * left / kTurned, answerSide);
        break;
    }
    default:
        break;
    }
}

// ---- Flipping ----------------------------------------------------------------------------------

void FlashPageView::startFlipAnimation()
{
    if (!m_flipView || m_flipping || !m_flipView->isHidden())
        return;
    // From the answer side the flip view shows the card's render first: the card itself shows
    // through while the flip view fades in.
    if (auto *flip = dynamic_cast<FlipView *>(m_flipView.get()))
        flip->setCurrentFrame(m_backFrame);
    m_flipView->setAlpha(0);
    m_flipView->setHidden(false);
}

void FlashPageView::startAnimation(int, int direction)
{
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
    fadeToRest(toAnswer ? 0 : 1, kFlipSeconds, toAnswer);
}

void FlashPageView::fadeToRest(qreal alpha, double seconds, bool answerSide)
{
    const std::shared_ptr<ui::View> flip = m_flipView;
    const std::weak_ptr<ui::View> self = sharedFromThis();
    ui::View::animate(
        seconds, [flip, alpha] { flip->setAlpha(alpha); },
        [this, self, flip, answerSide](bool) {
            if (self.expired() || flip != m_flipView)
                return; // the page or its flip view went meanwhile
            comeToRest(answerSide);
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
