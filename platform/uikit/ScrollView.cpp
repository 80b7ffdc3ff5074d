#include "platform/uikit/ScrollView.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/ScrollViewDelegate.h"

#include <cmath>

namespace ui {

ScrollView::ScrollView(const QRectF &frame)
    : View(frame)
{
    setClipsToBounds(true);
    m_pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer &) { handlePan(); });
    m_pan->setMaximumNumberOfTouches(1);
    m_pinch = std::make_shared<PinchGestureRecognizer>([this](GestureRecognizer &) { handlePinch(); });
    addGestureRecognizer(m_pan);
    addGestureRecognizer(m_pinch);
}

void ScrollView::setDelegate(ScrollViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

ScrollView::~ScrollView()
{
    stopAnimation();
}

void ScrollView::setContentSize(const QSizeF &size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets &inset)
{
    if (inset == m_contentInset)
        return;
    m_contentInset = inset;
    setContentOffset(clampedOffset(contentOffset()));
}

QPointF ScrollView::minimumContentOffset() const
{
    return { -m_contentInset.left, -m_contentInset.top };
}

QPointF ScrollView::maximumContentOffset() const
{
    const QSizeF b = bounds().size();
    const QPointF lo = minimumContentOffset();
    return { qMax(lo.x(), m_contentSize.width() + m_contentInset.right - b.width()),
        qMax(lo.y(), m_contentSize.height() + m_contentInset.bottom - b.height()) };
}

QPointF ScrollView::clampedOffset(const QPointF &offset) const
{
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    return { qBound(lo.x(), offset.x(), hi.x()), qBound(lo.y(), offset.y(), hi.y()) };
}

void ScrollView::setContentOffset(const QPointF &offset)
{
    if (offset == contentOffset())
        return;
    setBounds(QRectF(offset, bounds().size()));
    contentOffsetDidChange();
    if (delegate())
        delegate()->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    stopAnimation();
    if (!animated || !View::areAnimationsEnabled()) {
        setContentOffset(offset);
        return;
    }
    animateOffset(offset);
}

void ScrollView::animateOffset(const QPointF &to)
{
    m_animationFrom = contentOffset();
    m_animationTo = to;
    m_animationStart = AnimationClock::shared().now();
    m_animationTick = AnimationClock::shared().subscribe([this](double now) {
        const double t = qBound(0.0, (now - m_animationStart) / kScrollAnimationDuration, 1.0);
        const double eased = t * t * (3 - 2 * t);
        setContentOffset(m_animationFrom + (m_animationTo - m_animationFrom) * eased);
        if (t >= 1) {
            stopAnimation();
            if (delegate())
                delegate()->scrollViewDidEndScrollingAnimation(this);
        }
    });
}

void ScrollView::stopAnimation()
{
    if (!m_animationTick)
        return;
    AnimationClock::shared().unsubscribe(m_animationTick);
    m_animationTick = 0;
}

void ScrollView::scrollRectToVisible(const QRectF &rect, bool animated)
{
    const QRectF visible = bounds();
    QPointF offset = visible.topLeft();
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
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

void ScrollView::boundsSizeChanged(const QSizeF &)
{
    const QPointF clamped = clampedOffset(contentOffset());
    if (clamped != contentOffset())
        setContentOffset(clamped);
}

// ---- Zoom ---------------------------------------------------------------------------------------

View *ScrollView::zoomingView() const
{
    return delegate() ? delegate()->viewForZoomingInScrollView(const_cast<ScrollView *>(this)) : nullptr;
}

void ScrollView::applyZoom(qreal scale, const QPointF &anchor)
{
    View *zv = zoomingView();
    if (!zv)
        return;
    const qreal s0 = m_zoomScale;
    const qreal s1 = qBound(m_minimumZoomScale, scale, m_maximumZoomScale);
    if (qFuzzyCompare(s0, s1))
        return;
    // The content point under the anchor, in the zooming view's own coordinates, and where the
    // anchor sits on screen (relative to the visible area).
    const QPointF local = zv->convertPointFrom(anchor, this);
    const QPointF onScreen = anchor - contentOffset();

    const QSizeF size = zv->bounds().size();
    zv->setTransform(QTransform::fromScale(s1, s1));
    const QPointF a = zv->layer()->anchorPoint();
    zv->setCenter(QPointF(a.x() * size.width() * s1, a.y() * size.height() * s1));
    m_zoomScale = s1;
    setContentSize(QSizeF(size.width() * s1, size.height() * s1));

    const QPointF after = zv->convertPointTo(local, this);
    setContentOffset(clampedOffset(after - onScreen));
    if (delegate())
        delegate()->scrollViewDidZoom(this);
}

void ScrollView::zoomAboutPoint(qreal scale, const QPointF &point)
{
    applyZoom(scale, point);
}

void ScrollView::setZoomScale(qreal scale)
{
    setZoomScale(scale, false);
}

void ScrollView::setZoomScale(qreal scale, bool)
{
    // Zoom about the middle of the visible area.
    const QRectF b = bounds();
    applyZoom(scale, b.center());
}

void ScrollView::zoomToRect(const QRectF &rect, bool animated)
{
    View *zv = zoomingView();
    if (!zv || rect.isEmpty())
        return;
    const QSizeF b = bounds().size();
    const qreal scale = qBound(
        m_minimumZoomScale, qMin(b.width() / rect.width(), b.height() / rect.height()), m_maximumZoomScale);
    applyZoom(scale, bounds().center());
    const QRectF target = zv->convertRectTo(rect, this);
    const QPointF offset(target.center().x() - b.width() / 2, target.center().y() - b.height() / 2);
    setContentOffset(clampedOffset(offset), animated);
}

// ---- Input --------------------------------------------------------------------------------------

void ScrollView::handlePan()
{
    switch (m_pan->state()) {
    case GestureRecognizer::State::Began:
        stopAnimation();
        m_dragging = true;
        m_dragStartOffset = contentOffset();
        if (delegate())
            delegate()->scrollViewWillBeginDragging(this);
        [[fallthrough]];
    case GestureRecognizer::State::Changed: {
        // The translation is measured in window points; the content follows the finger.
        const QPointF t = m_pan->translationInView(superview() ? superview() : this);
        setContentOffset(clampedOffset(m_dragStartOffset - t));
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
        m_dragging = false;
        if (delegate())
            delegate()->scrollViewDidEndDragging(this, false);
        break;
    default:
        break;
    }
}

void ScrollView::handlePinch()
{
    View *zv = zoomingView();
    if (!zv)
        return;
    switch (m_pinch->state()) {
    case GestureRecognizer::State::Began:
        m_zooming = true;
        m_pinchStartScale = m_zoomScale;
        if (delegate())
            delegate()->scrollViewWillBeginZooming(this, zv);
        [[fallthrough]];
    case GestureRecognizer::State::Changed:
        applyZoom(m_pinchStartScale * m_pinch->scale(), m_pinch->locationInView(this));
        break;
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
        m_zooming = false;
        if (delegate())
            delegate()->scrollViewDidEndZooming(this, zv, m_zoomScale);
        break;
    default:
        break;
    }
}

bool ScrollView::scrollWheel(Event &event)
{
    if (event.modifierFlags() & KeyModifierCommand) {
        View *zv = zoomingView();
        if (zv && m_maximumZoomScale > m_minimumZoomScale) {
            const qreal factor = std::exp(event.scrollDelta().y() / kWheelZoomDivisor);
            if (delegate() && !m_zooming)
                delegate()->scrollViewWillBeginZooming(this, zv);
            applyZoom(m_zoomScale * factor, event.locationInView(this));
            if (delegate())
                delegate()->scrollViewDidEndZooming(this, zv, m_zoomScale);
            return true;
        }
        return View::scrollWheel(event);
    }
    if (!m_scrollEnabled)
        return View::scrollWheel(event);
    const QPointF target = clampedOffset(contentOffset() - event.scrollDelta());
    if (target == contentOffset())
        return View::scrollWheel(event); // nothing to scroll here: let an outer scroller have it
    stopAnimation();
    setContentOffset(target);
    return true;
}

} // namespace ui
