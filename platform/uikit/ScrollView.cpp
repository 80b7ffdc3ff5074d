/*
 * Scrolls by moving the origin of the view's bounds, whether the cause is code, a drag, the wheel,
 * a timed animation or a deceleration. These meet in moveContentOffset(), which passes a real
 * change on to the indicators and the delegate through didScroll(). The end of a drag or wheel
 * burst works out a resting offset, lets the delegate alter it, and then usually hands over to
 * ScrollDeceleration, stepped by a clock subscription. Flags such as m_dragging and m_decelerating
 * record which motion is running, and a starting drag, burst or animation first stops the motions
 * before it.
 */
#include "platform/uikit/ScrollView.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ContentTouchDelay.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/ScrollIndicators.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/WheelBurst.h"

#include <cmath>

namespace ui {

namespace {
// Eases in and out, with no speed at either end: 0.25 gives 0.156 and 0.5 gives 0.5. Expects t
// within 0 to 1; the caller clamps it.
double smoothstep(double t)
{
    return t * t * (3 - 2 * t);
}
} // namespace

// The scroll view decides for its own recognizers: a pan begins only along an axis this view can
// move when another scroll view encloses it, and not over content that already has the touch
// when content touches may not be cancelled; a pinch only when there is something to zoom.
class ScrollView::RecognizerDelegate : public GestureRecognizerDelegate
{
public:
    explicit RecognizerDelegate(ScrollView *owner)
        : m_owner(owner)
    {
    }
    bool gestureRecognizerShouldBegin(GestureRecognizer *recognizer) override
    {
        if (recognizer == m_owner->m_pan.get())
            return m_owner->panShouldBegin();
        if (recognizer == m_owner->m_pinch.get())
            return m_owner->zoomingView() && m_owner->m_maximumZoomScale > m_owner->m_minimumZoomScale;
        return true;
    }

private:
    ScrollView *m_owner;
};

ScrollView::ScrollView(const QRectF &frame)
    : View(frame)
{
    setClipsToBounds(true);
    m_recognizerDelegate = std::make_unique<RecognizerDelegate>(this);
    m_pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer &) { handlePan(); });
    m_pan->setMaximumNumberOfTouches(1);
    m_pan->setDelegate(m_recognizerDelegate.get());
    m_pinch = std::make_shared<PinchGestureRecognizer>([this](GestureRecognizer &) { handlePinch(); });
    m_pinch->setDelegate(m_recognizerDelegate.get());
    // The settings are read through a closure, so a later change of either flag is seen without
    // telling the recognizer.
    m_touchDelay = std::make_shared<ContentTouchDelay>(
        kContentTouchDelay, [this] { return m_delaysContentTouches && m_scrollEnabled; },
        [this] {
            // A touch catches a running deceleration, as a finger stops a sliding sheet.
            if (m_decelerating)
                stopDeceleration();
        });
    addGestureRecognizer(m_pan);
    addGestureRecognizer(m_pinch);
    addGestureRecognizer(m_touchDelay);
    m_wheelBurst = std::make_unique<WheelBurst>([this](bool momentum) { wheelBurstEnded(momentum); });
    m_indicators = std::make_unique<ScrollIndicators>(this);
}

void ScrollView::setDelegate(ScrollViewDelegate *delegate)
{
    // The weak token is stored beside the raw pointer so that the delegate's end can be noticed
    // without owning it.
    m_delegate = delegate;
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

ScrollView::~ScrollView()
{
    // The clock callbacks capture this, so each subscription ends here. The deceleration is
    // unsubscribed directly, because finishDeceleration() would send the delegate a message from a
    // view being destroyed. The recognizers are shared and may outlive the view, while their
    // delegate object dies with it, hence the null pointers.
    stopAnimation();
    stopZoomAnimation();
    if (m_decelerationTick)
        AnimationClock::shared().unsubscribe(m_decelerationTick);
    m_pan->setDelegate(nullptr);
    m_pinch->setDelegate(nullptr);
}

void ScrollView::setContentSize(const QSizeF &size)
{
    if (!std::isfinite(size.width()) || !std::isfinite(size.height())) {
        qWarning("ScrollView: refused a content size that is not finite");
        return;
    }
    if (size == m_contentSize)
        return;
    // The offset stays as it is even if the new size puts it past a limit; only the limits change.
    m_contentSize = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets &inset)
{
    if (inset == m_contentInset)
        return;
    m_contentInset = inset;
    // Both limits depend on the inset, so an offset outside the new range is pulled back at once,
    // without animation.
    moveContentOffset(clampedOffset(contentOffset()));
}

QPointF ScrollView::minimumContentOffset() const
{
    return { -m_contentInset.left, -m_contentInset.top };
}

QPointF ScrollView::maximumContentOffset() const
{
    const QSizeF b = bounds().size();
    const QPointF lo = minimumContentOffset();
    // Content 1000 high with a bottom inset of 50 in a view 400 high gives 650. Content smaller
    // than the view falls back to the minimum, so the range is never inverted, which qBound relies
    // on, and the axis counts as not scrollable.
    return { qMax(lo.x(), m_contentSize.width() + m_contentInset.right - b.width()),
        qMax(lo.y(), m_contentSize.height() + m_contentInset.bottom - b.height()) };
}

QPointF ScrollView::clampedOffset(const QPointF &offset) const
{
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    return { qBound(lo.x(), offset.x(), hi.x()), qBound(lo.y(), offset.y(), hi.y()) };
}

bool ScrollView::canScrollHorizontally() const
{
    return maximumContentOffset().x() > minimumContentOffset().x();
}

bool ScrollView::canScrollVertically() const
{
    return maximumContentOffset().y() > minimumContentOffset().y();
}

bool ScrollView::bouncesHorizontally() const
{
    return m_bounces && (canScrollHorizontally() || m_alwaysBounceHorizontal);
}

bool ScrollView::bouncesVertically() const
{
    return m_bounces && (canScrollVertically() || m_alwaysBounceVertical);
}

void ScrollView::setContentOffset(const QPointF &offset)
{
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y())) {
        qWarning("ScrollView: refused content offset (%g, %g)", offset.x(), offset.y());
        return;
    }
    // Outside canvas zooming an offset beyond the limits is accepted. A running animation or
    // deceleration is not stopped and sets its own offset again on its next tick; the overload
    // with the animated flag stops both first.
    moveContentOffset(m_canvasZooming ? clampedOffset(offset) : offset);
}

void ScrollView::moveContentOffset(const QPointF &offset)
{
    // Besides saving work, this ends the recursion when a delegate sets the same offset again from
    // scrollViewDidScroll.
    if (offset == contentOffset())
        return;
    setBounds(QRectF(offset, bounds().size()));
    didScroll();
}

void ScrollView::didScroll()
{
    // The delegate comes last: if it moves the offset again, the nested pass has already placed
    // the indicators for the final offset, and nothing here overwrites that.
    contentOffsetDidChange();
    // The indicators show for the user's scrolling, not for the offset code sets.
    if (m_dragging || m_decelerating || m_zooming || m_zoomBouncing || m_animationTick)
        m_indicators->scrolled();
    else
        m_indicators->update();
    if (delegate())
        delegate()->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y())) {
        qWarning("ScrollView: refused content offset (%g, %g)", offset.x(), offset.y());
        return;
    }
    stopAnimation();
    if (m_decelerating)
        stopDeceleration();
    const QPointF to = m_canvasZooming ? clampedOffset(offset) : offset;
    if (!animated || !View::areAnimationsEnabled()) {
        moveContentOffset(to);
        return;
    }
    animateOffset(to);
}

// Expects no animation to be running: a second subscription would overwrite m_animationTick and
// the first could no longer be ended. setContentOffset() calls stopAnimation() beforehand.
void ScrollView::animateOffset(const QPointF &to)
{
    m_animationFrom = contentOffset();
    m_animationTo = to;
    m_animationStart = AnimationClock::shared().now();
    m_animationTick = AnimationClock::shared().subscribe([this](double now) {
        // Progress comes from the clock, not from the number of ticks, and the clamp makes a late
        // tick land exactly on the target. From 100 to 300, a quarter of the time gives 131.25.
        const double t = qBound(0.0, (now - m_animationStart) / kScrollAnimationDuration, 1.0);
        moveContentOffset(m_animationFrom + (m_animationTo - m_animationFrom) * smoothstep(t));
        if (t >= 1) {
            // Unsubscribed before the delegate is told, so an animation the delegate starts from
            // that message is not stopped here.
            stopAnimation();
            if (delegate())
                delegate()->scrollViewDidEndScrollingAnimation(this);
        }
    });
}

void ScrollView::stopAnimation()
{
    // Stopping early is silent; only a run that reaches its end sends
    // scrollViewDidEndScrollingAnimation.
    if (!m_animationTick)
        return;
    AnimationClock::shared().unsubscribe(m_animationTick);
    m_animationTick = 0;
}

void ScrollView::scrollRectToVisible(const QRectF &rect, bool animated)
{
    const QRectF visible = bounds();
    QPointF offset = visible.topLeft();
    // The left and top edges are tested last, against the offset already shifted, so they win when
    // the rectangle is larger than the view. With 0 to 100 visible and a rectangle from 50 to 200,
    // the right edge asks for 100 and the left edge brings it back to 50.
    if (rect.right() > visible.right())
        offset.rx() = rect.right() - visible.width();
    if (rect.left() < offset.x())
        offset.rx() = rect.left();
    if (rect.bottom() > visible.bottom())
        offset.ry() = rect.bottom() - visible.height();
    if (rect.top() < offset.y())
        offset.ry() = rect.top();
    setContentOffset(clampedOffset(offset), animated);
}

void ScrollView::setScrollEnabled(bool enabled)
{
    if (enabled == m_scrollEnabled)
        return;
    m_scrollEnabled = enabled;
    // Only the pan is switched here; scrollWheel() and the touch delay read m_scrollEnabled
    // themselves.
    m_pan->setEnabled(enabled);
    scrollSettingsDidChange();
}

void ScrollView::setShowsVerticalScrollIndicator(bool on)
{
    if (on == m_showsVertical)
        return;
    m_showsVertical = on;
    // Switching off removes a shown knob at once; switching on does not reveal hidden indicators,
    // which wait for the next scroll.
    m_indicators->update();
    scrollSettingsDidChange();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool on)
{
    if (on == m_showsHorizontal)
        return;
    m_showsHorizontal = on;
    m_indicators->update();
    scrollSettingsDidChange();
}

void ScrollView::flashScrollIndicators()
{
    m_indicators->scrolled();
}

void ScrollView::layoutSubviews()
{
    if (m_canvasZooming) {
        updateZoomLimits();
        if (m_zoomScale < m_minimumZoomScale && zoomingView())
            placeZoom(m_minimumZoomScale, visibleCentre());
    }
    // Comes after the zoom correction, so the knobs are placed for the scale and offset that
    // result from it.
    m_indicators->update();
}

// ---- Deceleration -------------------------------------------------------------------------------

void ScrollView::startDeceleration(const QPointF &velocity, const std::optional<QPointF> &target)
{
    m_decelerating = true;
    // The bounce settings are fixed for the whole run, while the limits are passed in afresh on
    // each tick.
    m_deceleration.start(contentOffset(), velocity, m_decelerationRate, bouncesHorizontally(),
        bouncesVertically(), target, AnimationClock::shared().now());
    // A start during a running deceleration replaces the motion but keeps the subscription, so
    // there is never a second one.
    if (!m_decelerationTick)
        m_decelerationTick
            = AnimationClock::shared().subscribe([this](double now) { decelerationTick(now); });
}

void ScrollView::decelerationTick(double now)
{
    const QPointF offset = m_deceleration.advanceTo(now, { minimumContentOffset(), maximumContentOffset() });
    moveContentOffset(offset);
    if (m_deceleration.isFinished())
        finishDeceleration();
}

void ScrollView::finishDeceleration()
{
    if (m_decelerationTick) {
        AnimationClock::shared().unsubscribe(m_decelerationTick);
        m_decelerationTick = 0;
    }
    // The state is cleared before the message goes out, so the delegate may start a new motion
    // from it, and a repeated call sends nothing.
    const bool was = m_decelerating;
    m_decelerating = false;
    m_wheelCoasting = false;
    if (was && delegate())
        delegate()->scrollViewDidEndDecelerating(this);
}

void ScrollView::stopDeceleration()
{
    if (!m_decelerating)
        return;
    // Wherever the motion stands, but never left outside the limits by a bounce cut short.
    moveContentOffset(clampedOffset(contentOffset()));
    // Follows the clamping move, so that move still counts as the user's scrolling in didScroll()
    // and the delegate hears of it before the end message.
    finishDeceleration();
}

// ---- Drag ---------------------------------------------------------------------------------------

bool ScrollView::panShouldBegin()
{
    if (!m_canCancelContentTouches && m_touchDelay->contentHasTouches())
        return false;
    // Looks through all ancestors, not just the parent; scroll views with scrolling disabled do
    // not count.
    bool nested = false;
    for (View *v = superview(); v && !nested; v = v->superview())
        if (auto *outer = dynamic_cast<ScrollView *>(v); outer && outer->isScrollEnabled())
            nested = true;
    if (!nested)
        return true;
    // Inside another scroll view: only a drag along an axis this view moves on is ours.
    const QPointF t = m_pan->translationInView(superview());
    // A translation of (3, -8) counts as vertical, and so does a tie. Refusing the other axis
    // leaves that drag to the enclosing scroll view.
    const bool horizontal = std::abs(t.x()) > std::abs(t.y());
    return horizontal ? (canScrollHorizontally() || (m_bounces && m_alwaysBounceHorizontal))
                      : (canScrollVertically() || (m_bounces && m_alwaysBounceVertical));
}

QPointF ScrollView::rubberBanded(const QPointF &offset) const
{
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    // Past a limit the content follows at half the finger's distance: with limits 0 and 600, -40
    // becomes -20 and 660 becomes 630. Without bouncing the value stops at the limit, and an axis
    // that cannot move stays at its minimum.
    auto axis = [](qreal v, qreal min, qreal max, bool movable, bool bounces) {
        if (!movable)
            return min;
        if (!bounces)
            return qBound(min, v, max);
        if (v < min)
            return min + (v - min) / 2;
        if (v > max)
            return max + (v - max) / 2;
        return v;
    };
    return { axis(offset.x(), lo.x(), hi.x(), canScrollHorizontally() || bouncesHorizontally(),
                 bouncesHorizontally()),
        axis(offset.y(), lo.y(), hi.y(), canScrollVertically() || bouncesVertically(), bouncesVertically()) };
}

void ScrollView::handlePan()
{
    // This view's own coordinates shift with every offset change, so measuring the finger in them
    // would feed the scrolling back into the translation.
    const View *frameOfReference = superview() ? superview() : this;
    switch (m_pan->state()) {
    case GestureRecognizer::State::Began: {
        stopAnimation();
        if (m_decelerating)
            stopDeceleration();
        m_dragging = true;
        // Read after the stops above, since stopDeceleration() may clamp the offset. Each change
        // is computed from this start and the whole translation, so no error builds up between
        // events.
        m_dragStartOffset = contentOffset();
        m_lockAxis = 0;
        if (m_directionalLock) {
            const QPointF t = m_pan->translationInView(frameOfReference);
            // The absolute values fold all directions into 0 to 90 degrees: a translation of (10,
            // 2) gives about 11. Near 0 the drag is held to the horizontal (1), near 90 to the
            // vertical (2), and in between both axes stay free (0). The 1e-6 lets the exact lock
            // angle count despite rounding.
            const qreal angle = qRadiansToDegrees(std::atan2(std::abs(t.y()), std::abs(t.x())));
            if (angle <= kDirectionalLockAngle + 1e-6)
                m_lockAxis = 1;
            else if (angle >= 90 - kDirectionalLockAngle - 1e-6)
                m_lockAxis = 2;
        }
        if (delegate())
            delegate()->scrollViewWillBeginDragging(this);
        // The distance covered before the pan was recognized is applied at once, not only with the
        // next movement.
        [[fallthrough]];
    }
    case GestureRecognizer::State::Changed: {
        // The translation is measured in the superview's points; the content follows the finger.
        QPointF t = m_pan->translationInView(frameOfReference);
        if (m_lockAxis == 1)
            t.setY(0);
        else if (m_lockAxis == 2)
            t.setX(0);
        moveContentOffset(rubberBanded(m_dragStartOffset - t));
        break;
    }
    case GestureRecognizer::State::Ended:
        // The offset runs against the finger: an upward movement makes it grow, hence the minus.
        endDrag(-m_pan->velocityInView(frameOfReference));
        break;
    case GestureRecognizer::State::Cancelled:
        // A cancelled drag ends without speed but still goes through endDrag(), so an overshoot
        // returns, paging settles and the delegate gets its end messages.
        endDrag({});
        break;
    default:
        break;
    }
}

QPointF ScrollView::pageTarget(const QPointF &from, const QPointF &start, const QPointF &velocity) const
{
    const QSizeF page = bounds().size();
    auto axis = [](qreal pos, qreal startPos, qreal v, qreal size) {
        if (size <= 0)
            return pos;
        // The page the drag began on limits the result to one page either way. With pages of 320,
        // a drag from 320 to 400 ends at 640 when thrown forward, as 1.25 is rounded up, and at
        // 320 when released slowly. The 1e-6 keeps a position that is on a page boundary but for
        // rounding from jumping to the next page.
        const qreal startPage = std::round(startPos / size);
        qreal p;
        if (v > kPagingVelocityThreshold)
            p = std::ceil(pos / size - 1e-6);
        else if (v < -kPagingVelocityThreshold)
            p = std::floor(pos / size + 1e-6);
        else
            p = std::round(pos / size);
        return qBound(startPage - 1, p, startPage + 1) * size;
    };
    // The last page may be only partly filled, so the target is held to the limits.
    return clampedOffset({ axis(from.x(), start.x(), velocity.x(), page.width()),
        axis(from.y(), start.y(), velocity.y(), page.height()) });
}

QPointF ScrollView::restingOffset(const QPointF &from, const QPointF &velocity) const
{
    return clampedOffset({ ScrollDeceleration::projectedEnd(from.x(), velocity.x(), m_decelerationRate),
        ScrollDeceleration::projectedEnd(from.y(), velocity.y(), m_decelerationRate) });
}

void ScrollView::endDrag(const QPointF &fingerVelocity)
{
    QPointF v = fingerVelocity;
    if (m_lockAxis == 1 || !(canScrollHorizontally() || bouncesHorizontally()))
        v.setX(0);
    if (m_lockAxis == 2 || !(canScrollVertically() || bouncesVertically()))
        v.setY(0);
    const QPointF offset = contentOffset();
    std::optional<QPointF> springTarget;
    QPointF target;
    if (m_pagingEnabled) {
        target = pageTarget(offset, m_dragStartOffset, v);
        springTarget = target;
    } else {
        // Only a proposal for the delegate: springTarget stays empty, and free motion finds its
        // own end.
        target = restingOffset(offset, v);
    }
    if (delegate()) {
        const QPointF proposed = target;
        delegate()->scrollViewWillEndDragging(this, v, &target);
        // A changed target replaces free motion by a spring to that place; an untouched one leaves
        // the motion as it was.
        if (target != proposed)
            springTarget = clampedOffset(target);
    }
    const bool fast = std::hypot(v.x(), v.y()) >= kMinimumDecelerationVelocity;
    const bool outside = clampedOffset(offset) != offset;
    // With a target, motion is needed only if the view is not there yet. Without one, either speed
    // or an overshoot calls for it, so a slow release past an edge still springs back.
    const bool willDecelerate = springTarget ? *springTarget != offset : (fast || outside);
    m_dragging = false;
    if (delegate())
        delegate()->scrollViewDidEndDragging(this, willDecelerate);
    if (!willDecelerate)
        return;
    if (delegate())
        delegate()->scrollViewWillBeginDecelerating(this);
    // A speed below the threshold is dropped, which leaves only the spring to the target or the
    // edge.
    startDeceleration(fast ? v : QPointF(), springTarget);
}

// ---- Wheel --------------------------------------------------------------------------------------

bool ScrollView::scrollWheel(Event &event)
{
    // Command-wheel is a zoom: the window turns it into a pinch when nothing on the chain uses it.
    if (wheelZoom(event))
        return true;
    if ((event.modifierFlags() & KeyModifierCommand) || !m_scrollEnabled)
        return View::scrollWheel(event);
    if (event.scrollPhase() == Event::ScrollPhase::Momentum) {
        // Momentum events go to an active burst without moving the content here.
        if (m_wheelBurst->isActive()) {
            m_wheelBurst->feed(event.timestamp(), event.scrollDelta(), event.scrollPhase());
            return true;
        }
        if (m_wheelCoasting)
            return true; // our own deceleration stands in for the system's coasting
        return View::scrollWheel(event);
    }
    // The wheel target is clamped, so wheel scrolling stops at the limits instead of stretching
    // past them as a drag can.
    const QPointF target = clampedOffset(contentOffset() - event.scrollDelta());
    // A burst already under way keeps its events even at the limit, so the outer scroller does not
    // start moving in the middle of it.
    if (target == contentOffset() && !m_wheelBurst->isActive())
        return View::scrollWheel(event); // nothing to scroll here: let an outer scroller have it
    m_wheelCoasting = false;
    if (m_wheelBurst->feed(event.timestamp(), event.scrollDelta(), event.scrollPhase())
        == WheelBurst::Kind::Began) {
        stopAnimation();
        if (m_decelerating)
            stopDeceleration();
        // The start offset is kept for paging, which wheelBurstEnded() limits to one page from
        // here.
        m_dragging = true;
        m_dragStartOffset = contentOffset();
        if (delegate())
            delegate()->scrollViewWillBeginDragging(this);
    }
    // Moved after the begin message, so the delegate hears of the drag before its first scroll.
    moveContentOffset(target);
    return true;
}

void ScrollView::wheelBurstEnded(bool momentum)
{
    // The end of a burst is the end of a drag, in the same order: will end (the delegate may move
    // the resting place), did end, then the motion to that place.
    m_dragging = false;
    const QPointF offset = contentOffset();
    QPointF v;
    if (momentum) {
        v = -m_wheelBurst->velocity();
        // Tests for room to scroll rather than for bouncing, unlike endDrag(): momentum on an axis
        // that cannot scroll is dropped even if that axis always bounces.
        if (!canScrollHorizontally())
            v.setX(0);
        if (!canScrollVertically())
            v.setY(0);
    }
    // A quiet end has no speed left: it rests where it is, or on the nearest page.
    std::optional<QPointF> settle;
    if (m_pagingEnabled)
        settle = pageTarget(offset, m_dragStartOffset, v);
    QPointF target = settle ? *settle : restingOffset(offset, v);
    if (delegate()) {
        const QPointF proposed = target;
        delegate()->scrollViewWillEndDragging(this, v, &target);
        if (target != proposed)
            settle = clampedOffset(target);
    }
    if (!momentum) {
        if (delegate())
            delegate()->scrollViewDidEndDragging(this, false);
        // Compared with the current offset, since the delegate may have moved the view in the
        // calls above. The timed animation does the settling here, and no deceleration messages
        // are sent.
        if (settle && *settle != contentOffset())
            setContentOffset(*settle, true);
        return;
    }
    if (delegate())
        delegate()->scrollViewDidEndDragging(this, true);
    if (delegate())
        delegate()->scrollViewWillBeginDecelerating(this);
    m_wheelCoasting = true;
    startDeceleration(v, settle);
    // Momentum events are swallowed only while our own deceleration runs; finishDeceleration()
    // clears the flag as well.
    m_wheelCoasting = m_decelerating;
}

} // namespace ui
