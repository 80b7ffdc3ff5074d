#pragma once
// A view whose bounds origin (contentOffset) moves over a larger content area, by a one-finger pan
// (a mouse drag), by wheel and touch pad bursts or by code; with a zooming view from the delegate
// it also zooms by pinch (a touch pad pinch and Command-wheel drive the pinch too) and by code.
//
// Motion, as the touch interface does it:
//   dragging      the content follows the finger; past an edge it moves half the overshoot when
//                 the axis bounces (rubber band), else it stops at the edge;
//   decelerating  after the finger lifts with speed the velocity decays by the deceleration rate
//                 per millisecond; an edge with bounce is passed and sprung back from; a release
//                 past an edge springs back; with paging the offset settles on the page the
//                 velocity points to, never more than one page from where the drag began;
//   wheel bursts  are drags (WheelBurst): will-begin at the first event; 0.15 s after the last
//                 will-end (no speed; the delegate may move the resting place) and did-end without
//                 deceleration, then an animated settle on the nearest page when paging (or on the
//                 delegate's place); or, when the system starts momentum events, will-end with the
//                 burst's speed and did-end with deceleration, as a flick.
// Nesting: a scroll view inside another takes a drag only when it can scroll along the drag's main
// axis and leaves the rest to the outer one; wheel events go to the innermost view that can move.
// Each view reports itself to the delegate.
// Content touches: with delaysContentTouches the touched subview hears of a touch only 0.15 s
// after it began (or when it ends sooner), so a quick drag never highlights a button; once a drag
// begins the subview's touches are cancelled, unless canCancelContentTouches is off, in which case
// a touch the subview already has never becomes a drag.
// The scroll view is the delegate of its own pan and pinch recognizers; do not replace it.
// Thread contract: main thread only.
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/ScrollDeceleration.h"
#include "platform/uikit/View.h"

#include <memory>

namespace ui {

class ContentTouchDelay;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollIndicators;
class ScrollViewDelegate;
class WheelBurst;

class ScrollView : public View
{
public:
    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kZoomAnimationDuration = 0.3;
    // Velocity multipliers per millisecond of deceleration.
    static constexpr qreal kDecelerationRateNormal = 0.998;
    static constexpr qreal kDecelerationRateFast = 0.99;
    // Content touches wait this long for a drag to begin.
    static constexpr double kContentTouchDelay = 0.15;
    // Below this release speed (points per second) a drag ends without deceleration.
    static constexpr qreal kMinimumDecelerationVelocity = 10;
    // Above this speed a paging drag moves on to the next page even when short.
    static constexpr qreal kPagingVelocityThreshold = 200;
    // Directional lock: a drag that starts within this angle (degrees) of an axis keeps to it.
    static constexpr qreal kDirectionalLockAngle = 30;
    // Command-wheel zoom: the scale is multiplied by exp(delta.y / kWheelZoomDivisor).
    static constexpr qreal kWheelZoomDivisor = 200;

    explicit ScrollView(const QRectF &frame = {});
    ~ScrollView() override;

    // Null once the delegate is destroyed: a delegate that is gone is never called.
    ScrollViewDelegate *delegate() const { return m_delegateLifetime.expired() ? nullptr : m_delegate; }
    void setDelegate(ScrollViewDelegate *delegate);

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size);
    QPointF contentOffset() const { return bounds().topLeft(); }
    void setContentOffset(const QPointF &offset);
    // Stops a running deceleration or animation first.
    void setContentOffset(const QPointF &offset, bool animated);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets &inset);
    // The offsets reachable with the current content, bounds and insets, computed on every call.
    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;
    QPointF clampedOffset(const QPointF &offset) const;
    void scrollRectToVisible(const QRectF &rect, bool animated);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool on);
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool on);
    // Shows the indicators now; they fade out kIndicatorFadeDelay after the last scroll.
    void flashScrollIndicators();

    qreal decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(qreal rate) { m_decelerationRate = rate; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool on) { m_bounces = on; }
    // Off by default, so wheel and touch pad zooms stop at the limits; an owner that wants the
    // elastic feel of a pinch past them turns it on.
    bool bouncesZoom() const { return m_bouncesZoom; }
    void setBouncesZoom(bool on) { m_bouncesZoom = on; }
    // Bounce (and drag) along an axis even when the content is no larger than the bounds.
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceVertical = on; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool on) { m_alwaysBounceHorizontal = on; }
    // Pages are the bounds size on either axis.
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool on) { m_pagingEnabled = on; }
    bool isDirectionalLockEnabled() const { return m_directionalLock; }
    void setDirectionalLockEnabled(bool on) { m_directionalLock = on; }
    bool delaysContentTouches() const { return m_delaysContentTouches; }
    void setDelaysContentTouches(bool on) { m_delaysContentTouches = on; }
    bool canCancelContentTouches() const { return m_canCancelContentTouches; }
    void setCanCancelContentTouches(bool on) { m_canCancelContentTouches = on; }

    qreal zoomScale() const { return m_zoomScale; }
    void setZoomScale(qreal scale);
    // Animated: over kZoomAnimationDuration about the middle of the visible area, didZoom on every
    // frame and didEndZooming at the end.
    void setZoomScale(qreal scale, bool animated);
    qreal minimumZoomScale() const { return m_minimumZoomScale; }
    // Limits and zooms that are not finite and positive are refused (logged); zooms by code are
    // clamped to the limits.
    void setMinimumZoomScale(qreal scale);
    qreal maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(qreal scale);
    // Zooms so the rectangle (in the zooming view's coordinates) fits the bounds, centred. Animated,
    // scale and visible centre move together over kZoomAnimationDuration; either way the delegate
    // hears will-begin zooming first and did-end zooming at the end.
    void zoomToRect(const QRectF &rect, bool animated);
    // Zooms to `scale` keeping the point (in this view's bounds coordinates) where it is on screen.
    void zoomAboutPoint(qreal scale, const QPointF &point);
    // A canvas (a huge zooming view seen whole at the minimum): every layout makes the minimum zoom
    // the smaller of bounds width / zooming view width and bounds height / zooming view height,
    // never above the maximum; a resize keeps the canvas point in the middle and the scale (a view
    // at its minimum stays at the new minimum); offsets set by code are kept within the content.
    // Off by default: a document view keeps its offset and may be placed outside its content.
    bool isCanvasZooming() const { return m_canvasZooming; }
    void setCanvasZooming(bool on);
    // With a factor (0.7 for the map), a wheel turned with Command, Option or Control held zooms:
    // up (positive delta) divides the scale by it (zooms in, as the desktop does and as the
    // window's pinch from the wheel does), down multiplies, about the pointer, within the limits.
    // 0 (the default) leaves Command-wheel to the window's pinch.
    qreal wheelZoomFactor() const { return m_wheelZoomFactor; }
    void setWheelZoomFactor(qreal factor) { m_wheelZoomFactor = factor; }

    bool isDragging() const { return m_dragging; }
    bool isTracking() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    // Ends a deceleration where it is (inside the limits); the delegate hears didEndDecelerating.
    void stopDeceleration();
    bool isZooming() const { return m_zooming; }
    bool isZoomBouncing() const { return m_zoomBouncing; }

    PanGestureRecognizer *panGestureRecognizer() const { return m_pan.get(); }
    // Shared, so others can wait for its failure (requireGestureRecognizerToFail).
    std::shared_ptr<PanGestureRecognizer> sharedPanGestureRecognizer() const { return m_pan; }
    PinchGestureRecognizer *pinchGestureRecognizer() const { return m_pinch.get(); }

    bool scrollWheel(Event &event) override;
    void layoutSubviews() override;

protected:
    void boundsSizeChanged(const QSizeF &oldSize) override;
    // Called after every offset change, before the delegate hears of it.
    virtual void contentOffsetDidChange() { }
    // Called after scrolling was turned on or off or an indicator was shown or hidden.
    virtual void scrollSettingsDidChange() { }

private:
    class RecognizerDelegate;
    friend class RecognizerDelegate;

    View *zoomingView() const;
    // Sets the offset as given (rubber band and bounce may leave the limits); didScroll follows.
    void moveContentOffset(const QPointF &offset);
    void applyZoom(qreal scale, const QPointF &anchor);
    void setZoomTransform(View *zv, qreal scale);
    // Scale and the zooming view's unscaled point shown in the middle of the bounds (clamped).
    void placeZoom(qreal scale, const QPointF &centre);
    QPointF visibleCentre() const;
    void updateZoomLimits();
    void finishZoomAnimation();
    bool wheelZoom(Event &event);
    qreal elasticZoom(qreal scale) const;
    void handlePan();
    void handlePinch();
    bool panShouldBegin();
    void endDrag(const QPointF &velocity);
    void animateOffset(const QPointF &to);
    void stopAnimation();
    void stopZoomAnimation();
    void animateZoom(qreal to, const QPointF &anchor, bool bounce);
    void startDeceleration(const QPointF &velocity, const std::optional<QPointF> &target);
    void decelerationTick(double now);
    void finishDeceleration();
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    bool bouncesHorizontally() const;
    bool bouncesVertically() const;
    QPointF rubberBanded(const QPointF &offset) const;
    QPointF pageTarget(const QPointF &from, const QPointF &start, const QPointF &velocity) const;
    // Where deceleration from `from` at `velocity` comes to rest, inside the limits.
    QPointF restingOffset(const QPointF &from, const QPointF &velocity) const;
    void wheelBurstEnded(bool momentum);
    void didScroll();

    ScrollViewDelegate *m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLifetime;
    QSizeF m_contentSize;
    EdgeInsets m_contentInset;
    bool m_scrollEnabled = true;
    bool m_showsVertical = true;
    bool m_showsHorizontal = true;
    qreal m_decelerationRate = kDecelerationRateNormal;
    bool m_bounces = true;
    bool m_bouncesZoom = false;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_pagingEnabled = false;
    bool m_directionalLock = false;
    bool m_delaysContentTouches = true;
    bool m_canCancelContentTouches = true;
    qreal m_zoomScale = 1;
    qreal m_minimumZoomScale = 1;
    qreal m_maximumZoomScale = 1;
    bool m_dragging = false;
    bool m_zooming = false;
    bool m_zoomBouncing = false;
    bool m_decelerating = false;
    // Directional lock of the running drag: 0 none, 1 horizontal only, 2 vertical only.
    int m_lockAxis = 0;
    QPointF m_dragStartOffset;
    qreal m_pinchStartScale = 1;
    std::unique_ptr<RecognizerDelegate> m_recognizerDelegate;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<PinchGestureRecognizer> m_pinch;
    std::shared_ptr<ContentTouchDelay> m_touchDelay;
    std::unique_ptr<WheelBurst> m_wheelBurst;
    std::unique_ptr<ScrollIndicators> m_indicators;
    bool m_wheelCoasting = false; // decelerating in place of the system's momentum events
    ScrollDeceleration m_deceleration;
    int m_decelerationTick = 0;
    int m_animationTick = 0;
    double m_animationStart = 0;
    QPointF m_animationFrom;
    QPointF m_animationTo;
    int m_zoomTick = 0;
    double m_zoomStart = 0;
    qreal m_zoomFrom = 1;
    qreal m_zoomTo = 1;
    QPointF m_zoomAnchor;
    QPointF m_rectFrom;
    QPointF m_rectTo;
    bool m_canvasZooming = false;
    qreal m_wheelZoomFactor = 0;
};

} // namespace ui
