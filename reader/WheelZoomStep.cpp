/*
 * Turns one wheel event into a zoom step: apply() works out the new scale from the sign of the
 * vertical delta, not its size, then zoomAboutPointer() sets it and scrolls to keep the pointed-at
 * content in place.
 */
#include "reader/WheelZoomStep.h"

#include "platform/uikit/Event.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"

bool WheelZoomStep::isZoomModifier(ui::KeyModifierFlags flags)
{
    return flags & (ui::KeyModifierControl | ui::KeyModifierAlternate | ui::KeyModifierCommand);
}

qreal WheelZoomStep::nextScale(qreal zoom, qreal dy, qreal minimum, qreal maximum)
{
    // From scale 1.0, one step up gives about 1.43 and one step down 0.7, unless a limit cuts it.
    if (dy > 0)
        return qMin(maximum, zoom / kFactor);
    if (dy < 0)
        return qMax(minimum, zoom * kFactor);
    return zoom;
}

bool WheelZoomStep::apply(ui::ScrollView &scrollView, const ui::Event &event)
{
    const qreal dy = event.scrollDelta().y();
    if (dy == 0)
        return true;
    const qreal scale
        = nextScale(scrollView.zoomScale(), dy, scrollView.minimumZoomScale(), scrollView.maximumZoomScale());
    zoomAboutPointer(scrollView, event.locationInView(&scrollView), scale);
    return true;
}

void WheelZoomStep::zoomAboutPointer(ui::ScrollView &scrollView, const QPointF &pointer, qreal scale)
{
    ui::ScrollViewDelegate *delegate = scrollView.delegate();
    ui::View *zoomingView = delegate ? delegate->viewForZoomingInScrollView(&scrollView) : nullptr;
    if (!zoomingView)
        return;
    const QPointF inVisibleArea = pointer - scrollView.contentOffset();
    // Must be taken before the scale changes: it names the point in the zooming view's own
    // coordinates.
    const QPointF unzoomed = zoomingView->convertPointFrom(pointer, &scrollView);
    scrollView.setZoomScale(scale);
    // A view that centres its content does so in its layout: place it before measuring.
    scrollView.layoutIfNeeded();
    const QPointF zoomed = zoomingView->convertPointTo(unzoomed, &scrollView);
    // A pointer 100 into the visible area whose point now lies at 420 needs offset 320.
    scrollView.setContentOffset(scrollView.clampedOffset(zoomed - inVisibleArea));
}
