/*
 * Turns a card between question and answer by showing either the card itself or a flip view laid
 * over it. An automatic flip enters through startAnimation and a finger through panned; both step
 * the same driver, which calls back into showAnswer when it rests on the answer side. The picture
 * of the card on the back frame comes from startFlipAnimation, which a drag runs itself and
 * startAnimation does not. The card has to be the first subview before a flip view is set, since
 * card() goes by position alone.
 */
#include "review/FlashPageView.h"

#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ViewRenderer.h"
#include "review/AnimationFrame.h"
#include "review/FlashAnimationDelegate.h"
#include "review/FlipView.h"

#include <cmath>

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
    // The recogniser and the driver are shared objects that may outlive the page, and both hold a
    // plain pointer to it, so the pointers are cleared here.
    m_panRecognizer->setDelegate(nullptr);
    if (m_animationDelegate)
        m_animationDelegate->setPageView(nullptr);
}

ui::View *FlashPageView::card() const
{
    return subviews().isEmpty() ? nullptr : subviews().first().get();
}

void FlashPageView::setFlipView(std::shared_ptr<FlipView> flipView)
{
    // Setting the same view again must not end a drag in progress or change what is shown.
    if (flipView == m_flipView)
        return;
    if (m_flipView)
        m_flipView->removeFromSuperview();
    m_flipView = std::move(flipView);
    // A drag begun on the old flip view must not step the new one: panned ignores its remaining
    // events once this is false.
    m_dragging = false;
    if (m_flipView)
        addSubview(m_flipView); // above the card, which stays the first subview
    // The card's page is pictured for a turn while it lies hidden under the question: it must
    // have drawn by then.
    keepDrawing(card(), m_flipView != nullptr);
    // Without a flip view, or with a hidden one, the card is the only thing to see; otherwise it
    // has to hide under the question.
    showCard(!m_flipView || m_flipView->isHidden());
}

void FlashPageView::keepDrawing(ui::View *view, bool keep)
{
    // On a page without a card the flip view is itself the first subview, so card() can return it;
    // it is left alone here, as in showCard.
    if (!view || view == m_flipView.get())
        return;
    if (auto *native = dynamic_cast<ui::NativeWidgetView *>(view))
        native->setKeepsDrawingWhenHidden(keep);
    for (const auto &child : view->subviews())
        keepDrawing(child.get(), keep);
}

void FlashPageView::setAnimationDelegate(std::shared_ptr<FlashAnimationDelegate> driver)
{
    // The outgoing driver may still be held elsewhere; without its page its cameToRest does
    // nothing, so it cannot reveal the answer of a later flip.
    if (m_animationDelegate)
        m_animationDelegate->setPageView(nullptr);
    m_animationDelegate = std::move(driver);
    if (m_animationDelegate)
        m_animationDelegate->setPageView(this);
    m_dragging = false;
}

void FlashPageView::setBackFrame(std::shared_ptr<AnimationFrame> frame)
{
    m_backFrame = std::move(frame);
}

bool FlashPageView::isAnswerSide() const
{
    // Compares the frame objects, not their pictures, so the back frame set here has to be the
    // very one the flip view steps through.
    return m_flipView && m_backFrame && m_flipView->currentFrame() == m_backFrame.get();
}

void FlashPageView::showCard(bool show)
{
    if (ui::View *c = card(); c && c != m_flipView.get())
        c->setHidden(!show);
}

void FlashPageView::showAnswer()
{
    if (m_flipView)
        m_flipView->setHidden(true);
    showCard(true);
}

bool FlashPageView::isFlipping() const
{
    return m_animationDelegate && m_animationDelegate->animationState() != 0;
}

int FlashPageView::direction() const
{
    return m_animationDelegate ? m_animationDelegate->currentDirection() : 1;
}

// ---- Flipping ----------------------------------------------------------------------------------

void FlashPageView::startFlipAnimation()
{
    ui::View *content = card();
    if (!m_flipView || !m_backFrame || !content || content == m_flipView.get() || isFlipping())
        return;
    // The page as it is now, without the side margins the flip view leaves on either side.
    const qreal s = m_flipView->screenScale();
    // The flip view's left offset is taken as the margin on both sides. With a card 320 wide, an
    // offset of 10 and scale 2, the copy starts at pixel 20 and is (320 - 20) * 2 = 600 pixels
    // wide.
    const qreal m = m_flipView->frame().x();
    const QImage whole = ui::ViewRenderer(s).renderToImage(*content, s);
    const QSizeF size = content->bounds().size();
    const QImage page = whole.copy(QRectF(m * s, 0, (size.width() - 2 * m) * s, size.height() * s).toRect());
    // The picture is on the back frame before the flip view appears and the card hides, so the
    // turn never uncovers an older image.
    m_flipView->replaceFrame(*m_backFrame, page);
    m_flipView->setHidden(false);
    showCard(false);
}

void FlashPageView::startAnimation(int sequenceType, int direction)
{
    if (!m_animationDelegate || !m_flipView || isFlipping())
        return;
    m_animationDelegate->setSequenceType(sequenceType);
    m_animationDelegate->startAnimation(direction);
}

// ---- Dragging ----------------------------------------------------------------------------------

ui::ScrollView *FlashPageView::contentScrollView(ui::View *card)
{
    if (!card)
        return nullptr;
    // Each child is tested before its own descendants, and a whole branch is searched before the
    // next sibling.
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
    // Running this again for the same scroll view adds no second requirement, while a card with a
    // new scroll view gets its own. The weak pointer does not keep an old recogniser alive.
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
    // A tie counts as horizontal: a velocity of (50, 50), or none at all, does not start a turn.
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
    // With content 900 high in a view of 600, a drag down turns the card at offset 0 or less and a
    // drag up from offset 300. Content of 400 gives a limit of -200, so at offset 0 both
    // directions turn it.
    const qreal y = scroll->contentOffset().y();
    if (v.y() > 0)
        return y <= 0;
    return y >= scroll->contentSize().height() - scroll->bounds().height();
}

void FlashPageView::panned(ui::GestureRecognizer &recognizer)
{
    FlashAnimationDelegate *driver = m_animationDelegate.get();
    if (!driver || !m_flipView)
        return;
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began:
        m_dragging = false;
        // The flag is already false here, so the later Changed and Ended events of this drag leave
        // the running flip alone too.
        if (driver->animationState() != 0)
            return; // ignored until the card is at rest
        driver->setSequenceType(2);
        driver->setAnimationLock(true);
        driver->setLockReset(true);
        m_dragging = true;
        startFlipAnimation();
        break;
    case ui::GestureRecognizer::State::Changed: {
        if (!m_dragging || !driver->animationLock())
            return;
        const QPointF t = m_panRecognizer->translationInView(this);
        const int type = m_flipView->animationType();
        if (type != 0 && type != 1)
            return;
        // Type 0 follows the vertical and type 1 the horizontal translation. The translation
        // counts from the start of the drag, so the value replaces the last one: 50 points down
        // give 60, back at 20 points they give 24.
        driver->setTransformValue((type == 0 ? t.y() : t.x()) * kDragFactor, true);
        break;
    }
    case ui::GestureRecognizer::State::Ended:
    case ui::GestureRecognizer::State::Cancelled:
    case ui::GestureRecognizer::State::Failed: {
        if (!m_dragging)
            return;
        // Cleared before the driver is told, because endStateWithSpeed can bring the flip to rest
        // at once and call back into this page.
        m_dragging = false;
        driver->setLockReset(false);
        if (!driver->animationLock())
            return;
        // A cancelled drag settles as a release without speed: left alone, a held half would keep
        // the driver busy and refuse every later flip.
        const double speed = recognizer.state() == ui::GestureRecognizer::State::Ended
            ? std::sqrt(std::abs(m_panRecognizer->velocityInView(this).x())) / 10
            : 0;
        driver->endStateWithSpeed(speed);
        break;
    }
    default:
        break;
    }
}
