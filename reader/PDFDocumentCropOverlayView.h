#pragma once
// The interactive frame of the page crop editor: it lies over the page picture with room around
// it, dims everything outside a crop window and lets the user drag the window's four edges and four
// corners with eight knobs. It reports the window as fractions of its own bounds (y downwards) and
// posts KnobUpdate (sender: the overlay, no user info) once for every knob move.
//
// Invariant kept by dragging: the window is at least two knobs (56 points) wide and high and stays
// inside the bounds; when the bounds are too small for both, the bounds win. Windows set through
// setCropRect() are taken as given.
// Thread contract: main thread only.
#include "platform/uikit/View.h"
#include "reader/PDFDocumentCropOverlayKnobDelegate.h"

class PDFDocumentCropOverlayKnob;

class PDFDocumentCropOverlayView : public ui::View, public PDFDocumentCropOverlayKnobDelegate
{
public:
    static inline const QString kKnobUpdate = QStringLiteral("KnobUpdate");
    static constexpr qreal kDimAlpha = 0.2;

    explicit PDFDocumentCropOverlayView(const QRectF &frame = {});
    ~PDFDocumentCropOverlayView() override;

    // The window as fractions of the bounds. An all-zero rectangle selects the whole bounds.
    QRectF cropRect() const;
    void setCropRect(const QRectF &fractions);
    // The window in the overlay's own coordinates.
    QRectF knobRect() const { return m_knobRect; }

    PDFDocumentCropOverlayKnob *topKnob() const { return m_topKnob.get(); }
    PDFDocumentCropOverlayKnob *leftKnob() const { return m_leftKnob.get(); }
    PDFDocumentCropOverlayKnob *bottomKnob() const { return m_bottomKnob.get(); }
    PDFDocumentCropOverlayKnob *rightKnob() const { return m_rightKnob.get(); }
    PDFDocumentCropOverlayKnob *leftTopKnob() const { return m_leftTopKnob.get(); }
    PDFDocumentCropOverlayKnob *leftBottomKnob() const { return m_leftBottomKnob.get(); }
    PDFDocumentCropOverlayKnob *rightBottomKnob() const { return m_rightBottomKnob.get(); }
    PDFDocumentCropOverlayKnob *rightTopKnob() const { return m_rightTopKnob.get(); }

    void layoutSubviews() override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    // Every point: knobs on the window's edge hang over the bounds and still take touches.
    bool pointInside(const QPointF &point, const ui::Event *event) const override;
    // The drag: moves the edges the knob stands on, then keeps the invariant.
    void knobMoveTo(PDFDocumentCropOverlayKnob *knob, const QPointF &point) override;

protected:
    // Keeps the window's fractions across a resize.
    void boundsSizeChanged(const QSizeF &oldSize) override;

private:
    std::shared_ptr<PDFDocumentCropOverlayKnob> m_topKnob;
    std::shared_ptr<PDFDocumentCropOverlayKnob> m_leftKnob;
    std::shared_ptr<PDFDocumentCropOverlayKnob> m_bottomKnob;
    std::shared_ptr<PDFDocumentCropOverlayKnob> m_rightKnob;
    std::shared_ptr<PDFDocumentCropOverlayKnob> m_leftTopKnob;
    std::shared_ptr<PDFDocumentCropOverlayKnob> m_leftBottomKnob;
    std::shared_ptr<PDFDocumentCropOverlayKnob> m_rightBottomKnob;
    std::shared_ptr<PDFDocumentCropOverlayKnob> m_rightTopKnob;
    QRectF m_knobRect;
};
