// The zooming half of ScrollView: pinch, code, wheel steps, rectangles, and the canvas behaviour
// (limits fitted to the bounds, centre kept across resizes).
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"

#include <cmath>
#include <limits>

namespace ui {

namespace {
double smoothstep(double t)
{
    return t * t * (3 - 2 * t);
}

bool finite(qreal v)
{
    return std::isfinite(v);
}
} // namespace

View *ScrollView::zoomingView() const
{
    return delegate() ? delegate()->viewForZoomingInScrollView(const_cast<ScrollView *>(this)) : nullptr;
}

void ScrollView::setMinimumZoomScale(qreal scale)
{
    if (!finite(scale) || scale <= 0) {
        qWarning("ScrollView: refused minimum zoom scale %g", scale);
        return;
    }
    m_minimumZoomScale = scale;
}

void ScrollView::setMaximumZoomScale(qreal scale)
{
    if (!finite(scale) || scale <= 0) {
        qWarning("ScrollView: refused maximum zoom scale %g", scale);
        return;
    }
    m_maximumZoomScale = scale;
}

void ScrollView::setCanvasZooming(bool on)
{
    if (on == m_canvasZooming)
        return;
    m_canvasZooming = on;
    setNeedsLayout();
}

void ScrollView::updateZoomLimits()
{
    View *zv = zoomingView();
    if (!zv)
        return;
    const QSizeF content = zv->bounds().size();
    const QSizeF b = bounds().size();
    if (content.width() <= 0 || content.height() <= 0 || b.width() <= 0 || b.height() <= 0)
        return;
    m_minimumZoomScale
        = qMin(m_maximumZoomScale, qMin(b.width() / content.width(), b.height() / content.height()));
}

void ScrollView::setZoomTransform(View *zv, qreal scale)
{
    const QSizeF size = zv->bounds().size();
    zv->setTransform(QTransform::fromScale(scale, scale));
    const QPointF a = zv->layer()->anchorPoint();
    zv->setCenter(QPointF(a.x() * size.width() * scale, a.y() * size.height() * scale));
    m_zoomScale = scale;
    setContentSize(QSizeF(size.width() * scale, size.height() * scale));
}

void ScrollView::applyZoom(qreal s1, const QPointF &anchor)
{
    View *zv = zoomingView();
    if (!zv || !(s1 > 0) || !finite(s1) || !finite(anchor.x()) || !finite(anchor.y()))
        return;
    if (qFuzzyCompare(m_zoomScale, s1))
        return;
    // The content point under the anchor, in the zooming view's own coordinates, and where the
    // anchor sits on screen (relative to the visible area).
    const QPointF local = zv->convertPointFrom(anchor, this);
    const QPointF onScreen = anchor - contentOffset();
    setZoomTransform(zv, s1);
    const QPointF after = zv->convertPointTo(local, this);
    moveContentOffset(clampedOffset(after - onScreen));
    if (delegate())
        delegate()->scrollViewDidZoom(this);
}

void ScrollView::placeZoom(qreal scale, const QPointF &centre)
{
    View *zv = zoomingView();
    if (!zv)
        return;
    const bool changed = !qFuzzyCompare(m_zoomScale, scale);
    if (changed)
        setZoomTransform(zv, scale);
    const QSizeF b = bounds().size();
    moveContentOffset(
        clampedOffset(QPointF(centre.x() * scale - b.width() / 2, centre.y() * scale - b.height() / 2)));
    if (changed && delegate())
        delegate()->scrollViewDidZoom(this);
}

QPointF ScrollView::visibleCentre() const
{
    const QPointF c = bounds().center();
    return m_zoomScale > 0 ? c / m_zoomScale : c;
}

qreal ScrollView::elasticZoom(qreal scale) const
{
    // Past a limit the zoom moves half as far, counted in doublings, as the fingers ask.
    if (scale > m_maximumZoomScale)
        return m_maximumZoomScale * std::sqrt(scale / m_maximumZoomScale);
    if (scale < m_minimumZoomScale && scale > 0)
        return m_minimumZoomScale * std::sqrt(scale / m_minimumZoomScale);
    return scale;
}

void ScrollView::zoomAboutPoint(qreal scale, const QPointF &point)
{
    if (!finite(scale) || !finite(point.x()) || !finite(point.y())) {
        qWarning("ScrollView: refused zoom %g about (%g, %g)", scale, point.x(), point.y());
        return;
    }
    applyZoom(qBound(m_minimumZoomScale, scale, m_maximumZoomScale), point);
}

void ScrollView::setZoomScale(qreal scale)
{
    setZoomScale(scale, false);
}

void ScrollView::setZoomScale(qreal scale, bool animated)
{
    if (!finite(scale)) {
        qWarning("ScrollView: refused zoom scale %g", scale);
        return;
    }
    stopZoomAnimation();
    const qreal target = qBound(m_minimumZoomScale, scale, m_maximumZoomScale);
    if (!animated || !View::areAnimationsEnabled() || !zoomingView()) {
        // Zoom about the middle of the visible area.
        applyZoom(target, bounds().center());
        return;
    }
    animateZoom(target, bounds().center(), false);
}

void ScrollView::animateZoom(qreal to, const QPointF &anchor, bool bounce)
{
    stopZoomAnimation();
    m_zoomFrom = m_zoomScale;
    m_zoomTo = to;
    m_zoomAnchor = anchor - contentOffset(); // kept where it is on screen
    m_zoomStart = AnimationClock::shared().now();
    m_zoomBouncing = bounce;
    m_zoomTick = AnimationClock::shared().subscribe([this](double now) {
        const double t = qBound(0.0, (now - m_zoomStart) / kZoomAnimationDuration, 1.0);
        applyZoom(m_zoomFrom + (m_zoomTo - m_zoomFrom) * smoothstep(t), contentOffset() + m_zoomAnchor);
        if (t < 1)
            return;
        finishZoomAnimation();
    });
}

void ScrollView::finishZoomAnimation()
{
    stopZoomAnimation();
    m_zoomBouncing = false;
    m_zooming = false;
    View *zv = zoomingView();
    if (delegate() && zv)
        delegate()->scrollViewDidEndZooming(this, zv, m_zoomScale);
}

void ScrollView::stopZoomAnimation()
{
    if (!m_zoomTick)
        return;
    AnimationClock::shared().unsubscribe(m_zoomTick);
    m_zoomTick = 0;
    m_zoomBouncing = false;
}

void ScrollView::zoomToRect(const QRectF &rect, bool animated)
{
    View *zv = zoomingView();
    if (!finite(rect.x()) || !finite(rect.y()) || !finite(rect.width()) || !finite(rect.height())) {
        qWarning("ScrollView: refused zoom to a rectangle that is not finite");
        return;
    }
    if (!zv || rect.isEmpty())
        return;
    stopZoomAnimation();
    const QSizeF b = bounds().size();
    const qreal scale = qBound(
        m_minimumZoomScale, qMin(b.width() / rect.width(), b.height() / rect.height()), m_maximumZoomScale);
    // The rectangle's middle in the zooming view's unscaled coordinates.
    const QPointF centre = zv->frame().topLeft() / qMax(m_zoomScale, 1e-12) + rect.center();
    // Scale and visible centre move together, so the rectangle grows into place rather than
    // jumping to its scale first and sliding after.
    m_zooming = true;
    if (delegate())
        delegate()->scrollViewWillBeginZooming(this, zv);
    if (!animated || !View::areAnimationsEnabled()) {
        placeZoom(scale, centre);
        m_zooming = false;
        if (delegate())
            delegate()->scrollViewDidEndZooming(this, zv, m_zoomScale);
        return;
    }
    m_zoomFrom = m_zoomScale;
    m_zoomTo = scale;
    m_rectFrom = visibleCentre();
    m_rectTo = centre;
    m_zoomStart = AnimationClock::shared().now();
    m_zoomTick = AnimationClock::shared().subscribe([this](double now) {
        const double t = qBound(0.0, (now - m_zoomStart) / kZoomAnimationDuration, 1.0);
        const double e = smoothstep(t);
        placeZoom(m_zoomFrom + (m_zoomTo - m_zoomFrom) * e, m_rectFrom + (m_rectTo - m_rectFrom) * e);
        if (t >= 1)
            finishZoomAnimation();
    });
}

bool ScrollView::wheelZoom(Event &event)
{
    constexpr KeyModifierFlags kZoomKeys = KeyModifierCommand | KeyModifierAlternate | KeyModifierControl;
    if (m_wheelZoomFactor <= 0 || !(event.modifierFlags() & kZoomKeys) || !zoomingView())
        return false;
    // X turns a wheel held with Alt into a sideways one: its turn counts as the vertical one.
    qreal dy = event.scrollDelta().y();
    if (dy == 0 && (event.modifierFlags() & KeyModifierAlternate))
        dy = event.scrollDelta().x();
    if (dy == 0)
        return true;
    // As on every desktop: the wheel turned up zooms in (by the factor's inverse), down zooms out,
    // about the pointer.
    const qreal wanted = dy > 0 ? m_zoomScale / m_wheelZoomFactor : m_zoomScale * m_wheelZoomFactor;
    zoomAboutPoint(wanted, event.locationInView(this));
    return true;
}

void ScrollView::boundsSizeChanged(const QSizeF &oldSize)
{
    View *zv = m_canvasZooming ? zoomingView() : nullptr;
    if (!zv) {
        const QPointF clamped = clampedOffset(contentOffset());
        if (clamped != contentOffset())
            moveContentOffset(clamped);
        return;
    }
    // A canvas keeps the point in the middle and the scale; one at its minimum stays at the new
    // minimum, so a window made smaller still shows the whole canvas.
    const QPointF centre
        = (contentOffset() + QPointF(oldSize.width() / 2, oldSize.height() / 2)) / m_zoomScale;
    const bool atMinimum = m_zoomScale <= m_minimumZoomScale + std::numeric_limits<float>::epsilon();
    updateZoomLimits();
    const qreal scale
        = atMinimum ? m_minimumZoomScale : qBound(m_minimumZoomScale, m_zoomScale, m_maximumZoomScale);
    placeZoom(scale, centre);
}

// ---- Pinch --------------------------------------------------------------------------------------

void ScrollView::handlePinch()
{
    View *zv = zoomingView();
    if (!zv)
        return;
    switch (m_pinch->state()) {
    case GestureRecognizer::State::Began:
        stopZoomAnimation();
        m_zooming = true;
        m_pinchStartScale = m_zoomScale;
        if (delegate())
            delegate()->scrollViewWillBeginZooming(this, zv);
        [[fallthrough]];
    case GestureRecognizer::State::Changed: {
        const qreal wanted = m_pinchStartScale * m_pinch->scale();
        applyZoom(
            m_bouncesZoom ? elasticZoom(wanted) : qBound(m_minimumZoomScale, wanted, m_maximumZoomScale),
            m_pinch->locationInView(this));
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
        m_zooming = false;
        const qreal limited = qBound(m_minimumZoomScale, m_zoomScale, m_maximumZoomScale);
        if (!qFuzzyCompare(limited, m_zoomScale)) {
            // Past a limit: spring back about the fingers; the delegate hears the end after it.
            animateZoom(limited, m_pinch->locationInView(this), true);
            break;
        }
        if (delegate())
            delegate()->scrollViewDidEndZooming(this, zv, m_zoomScale);
        break;
    }
    default:
        break;
    }
}

} // namespace ui
