#include "reader/PDFDocumentCropOverlayKnob.h"

#include "platform/uikit/Touch.h"

#include <QPainter>

PDFDocumentCropOverlayKnob::PDFDocumentCropOverlayKnob(const QRectF &frame)
    : ui::View(frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    setAlpha(0.8);
}

void PDFDocumentCropOverlayKnob::setDelegate(PDFDocumentCropOverlayKnobDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

void PDFDocumentCropOverlayKnob::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(b.center(), kDotDiameter / 2, kDotDiameter / 2);
}

// Both locations are read in the knob's own coordinates, so the step is the finger's motion
// whatever the knob's position; the centre then moves by that step in the superview.
void PDFDocumentCropOverlayKnob::touchesMoved(const ui::TouchSet &touches, ui::Event &)
{
    if (touches.isEmpty())
        return;
    const ui::Touch *touch = touches.first();
    const QPointF step = touch->locationInView(this) - touch->previousLocationInView(this);
    if (PDFDocumentCropOverlayKnobDelegate *d = delegate())
        d->knobMoveTo(this, center() + step);
}
