#pragma once
// A view whose bounds origin (contentOffset) moves over a larger content area, by a one-finger pan
// (a mouse drag), the wheel or code; with a zooming view from the delegate it also zooms by pinch,
// by Command-wheel (zooming about the pointer: the content point under it stays under it) and by
// code. Offsets are kept within the content plus insets; there is no bounce or deceleration on
// the desktop, so dragging ends with willDecelerate false.
// Thread contract: main thread only.
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/View.h"

#include <memory>

namespace ui {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollViewDelegate;

class ScrollView : public View
{
public:
    static constexpr double kScrollAnimationDuration = 0.3;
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
    void setContentOffset(const QPointF &offset, bool animated);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets &inset);
    // The offsets reachable with the current content, bounds and insets.
    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;
    QPointF clampedOffset(const QPointF &offset) const;
    void scrollRectToVisible(const QRectF &rect, bool animated);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool on) { m_showsVertical = on; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool on) { m_showsHorizontal = on; }

    qreal zoomScale() const { return m_zoomScale; }
    void setZoomScale(qreal scale);
    void setZoomScale(qreal scale, bool animated);
    qreal minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(qreal scale) { m_minimumZoomScale = scale; }
    qreal maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(qreal scale) { m_maximumZoomScale = scale; }
    // Zooms so the rectangle (in the zooming view's coordinates) fills the bounds.
    void zoomToRect(const QRectF &rect, bool animated);
    // Zooms to `scale` keeping the point (in this view's bounds coordinates) where it is on screen.
    void zoomAboutPoint(qreal scale, const QPointF &point);

    bool isDragging() const { return m_dragging; }
    bool isTracking() const { return m_dragging; }
    bool isDecelerating() const { return false; }
    bool isZooming() const { return m_zooming; }
    bool isZoomBouncing() const { return false; }

    PanGestureRecognizer *panGestureRecognizer() const { return m_pan.get(); }
    PinchGestureRecognizer *pinchGestureRecognizer() const { return m_pinch.get(); }

    bool scrollWheel(Event &event) override;

protected:
    void boundsSizeChanged(const QSizeF &oldSize) override;
    // Called after every offset change, before the delegate hears of it.
    virtual void contentOffsetDidChange() { }

private:
    View *zoomingView() const;
    void applyZoom(qreal scale, const QPointF &anchor);
    void handlePan();
    void handlePinch();
    void animateOffset(const QPointF &to);
    void stopAnimation();

    ScrollViewDelegate *m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLifetime;
    QSizeF m_contentSize;
    EdgeInsets m_contentInset;
    bool m_scrollEnabled = true;
    bool m_showsVertical = true;
    bool m_showsHorizontal = true;
    qreal m_zoomScale = 1;
    qreal m_minimumZoomScale = 1;
    qreal m_maximumZoomScale = 1;
    bool m_dragging = false;
    bool m_zooming = false;
    QPointF m_dragStartOffset;
    qreal m_pinchStartScale = 1;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<PinchGestureRecognizer> m_pinch;
    int m_animationTick = 0;
    double m_animationStart = 0;
    QPointF m_animationFrom;
    QPointF m_animationTo;
};

} // namespace ui
