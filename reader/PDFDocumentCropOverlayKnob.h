#pragma once
// One of the eight handles of the crop overlay: a 28 x 28 point view showing a small red dot.
// It does not move itself: a drag asks its delegate to move its centre by the touch's motion, and
// the delegate decides where the window's edges go and lays the knobs out again.
// Thread contract: main thread only.
#include "platform/uikit/View.h"
#include "reader/PDFDocumentCropOverlayKnobDelegate.h"

class PDFDocumentCropOverlayKnob : public ui::View
{
public:
    static constexpr qreal kSize = 28;
    static constexpr qreal kDotDiameter = 10;

    explicit PDFDocumentCropOverlayKnob(const QRectF &frame = QRectF(0, 0, kSize, kSize));

    // Null once the delegate is gone or cleared.
    PDFDocumentCropOverlayKnobDelegate *delegate() const
    {
        return m_delegateLifetime.expired() ? nullptr : m_delegate;
    }
    void setDelegate(PDFDocumentCropOverlayKnobDelegate *delegate);

    void drawRect(QPainter &painter, const QRectF &rect) override;
    void touchesMoved(const ui::TouchSet &touches, ui::Event &event) override;

private:
    PDFDocumentCropOverlayKnobDelegate *m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLifetime;
};
