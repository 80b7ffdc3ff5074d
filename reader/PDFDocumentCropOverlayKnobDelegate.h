#pragma once
// What a crop knob asks of its owner: to move the knob's centre to a point. Held weakly: every
// delegate carries a lifetime token that dies with it, so a knob outliving its overlay (held by a
// touch in flight) never calls it.
// Thread contract: main thread only.
#include <QPointF>

#include <memory>

class PDFDocumentCropOverlayKnob;

class PDFDocumentCropOverlayKnobDelegate
{
public:
    PDFDocumentCropOverlayKnobDelegate() = default;
    // A copy is another delegate with its own lifetime.
    PDFDocumentCropOverlayKnobDelegate(const PDFDocumentCropOverlayKnobDelegate &) { }
    PDFDocumentCropOverlayKnobDelegate &operator=(const PDFDocumentCropOverlayKnobDelegate &)
    {
        return *this;
    }
    virtual ~PDFDocumentCropOverlayKnobDelegate() = default;
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    // `point` is where the knob's centre should go, in the delegate's (the overlay's) coordinates.
    virtual void knobMoveTo(PDFDocumentCropOverlayKnob *knob, const QPointF &point) = 0;

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};
