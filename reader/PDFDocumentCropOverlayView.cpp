/*
 * Keeps the crop window as one rectangle, m_knobRect, in the overlay's own coordinates, and
 * derives the fractions, the knob centres and the cleared hole from it. Setting a crop, resizing
 * and dragging change that rectangle and then ask for a layout and a redraw. A drag comes from a
 * knob's touchesMoved() into knobMoveTo(), which measures against the centres of the opposite
 * knobs and so relies on layoutSubviews() having placed them.
 */
#include "reader/PDFDocumentCropOverlayView.h"

#include "platform/foundation/NotificationCenter.h"
#include "reader/PDFDocumentCropOverlayKnob.h"

#include <QPainter>
#include <cmath>

PDFDocumentCropOverlayView::PDFDocumentCropOverlayView(const QRectF &frame)
    : ui::View(frame)
    , m_knobRect(bounds())
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    // A knob centred on the edge of the bounds sticks out by half its size, 14 points, which
    // clipping would cut off.
    setClipsToBounds(false);
    for (auto *knob : { &m_topKnob, &m_leftKnob, &m_bottomKnob, &m_rightKnob, &m_leftTopKnob,
             &m_leftBottomKnob, &m_rightBottomKnob, &m_rightTopKnob }) {
        *knob = std::make_shared<PDFDocumentCropOverlayKnob>();
        (*knob)->setDelegate(this);
        addSubview(*knob);
    }
}

PDFDocumentCropOverlayView::~PDFDocumentCropOverlayView() = default;

QRectF PDFDocumentCropOverlayView::cropRect() const
{
    // A window at x 20, 50 wide, in an overlay 200 wide gives 0.1 and 0.25. The bounds must have a
    // size, or the divisions yield no finite numbers.
    const QRectF b = bounds();
    return { (m_knobRect.x() - b.left()) / b.width(), (m_knobRect.y() - b.top()) / b.height(),
        m_knobRect.width() / b.width(), m_knobRect.height() / b.height() };
}

void PDFDocumentCropOverlayView::setCropRect(const QRectF &c)
{
    const QRectF b = bounds();
    if (c.x() == 0 && c.y() == 0 && c.width() == 0 && c.height() == 0)
        m_knobRect = b;
    else
        m_knobRect = QRectF(b.left() + c.x() * b.width(), b.top() + c.y() * b.height(), c.width() * b.width(),
            c.height() * b.height());
    setNeedsLayout();
    setNeedsDisplay();
}

// The fractions are read against the old size; an overlay that had no size has none to keep and
// takes the whole new bounds (fractions of an empty rectangle are not numbers).
void PDFDocumentCropOverlayView::boundsSizeChanged(const QSizeF &oldSize)
{
    const QRectF b = bounds();
    // The window was placed against the old size, so the fractions are taken from it: x 20 and
    // width 50 of 100 become 40 and 100 of 200.
    const QRectF old(b.topLeft(), oldSize);
    const QRectF fractions((m_knobRect.x() - old.left()) / old.width(),
        (m_knobRect.y() - old.top()) / old.height(), m_knobRect.width() / old.width(),
        m_knobRect.height() / old.height());
    m_knobRect = b;
    const bool finite = std::isfinite(fractions.x()) && std::isfinite(fractions.y())
        && std::isfinite(fractions.width()) && std::isfinite(fractions.height());
    if (finite)
        setCropRect(fractions);
    else
        setCropRect({});
}

void PDFDocumentCropOverlayView::layoutSubviews()
{
    const QRectF k = m_knobRect;
    // Corners go first, because the side knobs below take the midpoint of two corner centres.
    m_leftTopKnob->setCenter(k.topLeft());
    m_leftBottomKnob->setCenter(k.bottomLeft());
    m_rightTopKnob->setCenter(k.topRight());
    m_rightBottomKnob->setCenter(k.bottomRight());
    const auto mid = [](const QPointF &a, const QPointF &b) { return (a + b) / 2; };
    m_topKnob->setCenter(mid(m_leftTopKnob->center(), m_rightTopKnob->center()));
    m_leftKnob->setCenter(mid(m_leftTopKnob->center(), m_leftBottomKnob->center()));
    m_bottomKnob->setCenter(mid(m_leftBottomKnob->center(), m_rightBottomKnob->center()));
    m_rightKnob->setCenter(mid(m_rightTopKnob->center(), m_rightBottomKnob->center()));
}

void PDFDocumentCropOverlayView::drawRect(QPainter &painter, const QRectF &)
{
    QColor dim(Qt::black);
    dim.setAlphaF(kDimAlpha);
    painter.fillRect(bounds(), dim);
    // Clear mode sets the pixels to zero alpha, which cuts the window out of the dimming already
    // painted; a plain transparent fill would change nothing. The usual mode is restored
    // afterwards for whoever paints next.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(m_knobRect, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool PDFDocumentCropOverlayView::pointInside(const QPointF &, const ui::Event *) const
{
    return true;
}

// Each edge the knob stands on follows the point, first held two knobs away from the opposite
// knob (as placed by the last layout), then inside the bounds, which therefore win when the
// overlay is too small for both.
void PDFDocumentCropOverlayView::knobMoveTo(PDFDocumentCropOverlayKnob *k, const QPointF &p)
{
    // With 28 point knobs the span is 56: if the right knob is at x 200, dragging the left edge to
    // 170 stops it at 144.
    const qreal span = 2 * k->frame().width();
    const QRectF b = bounds();
    qreal left = m_knobRect.left(), top = m_knobRect.top();
    qreal right = m_knobRect.right(), bottom = m_knobRect.bottom();
    const auto is = [k](const auto &...knobs) { return ((k == knobs.get()) || ...); };
    // A corner knob appears in two of these tests and moves two edges; a side knob appears in one,
    // so the other coordinate of its drag is ignored.
    if (is(m_leftTopKnob, m_leftKnob, m_leftBottomKnob))
        left = std::max(std::min(p.x(), m_rightKnob->center().x() - span), b.left());
    if (is(m_leftTopKnob, m_topKnob, m_rightTopKnob))
        top = std::max(std::min(p.y(), m_bottomKnob->center().y() - span), b.top());
    if (is(m_rightTopKnob, m_rightKnob, m_rightBottomKnob))
        right = std::min(std::max(p.x(), m_leftKnob->center().x() + span), b.right());
    if (is(m_leftBottomKnob, m_bottomKnob, m_rightBottomKnob))
        bottom = std::min(std::max(p.y(), m_topKnob->center().y() + span), b.bottom());
    m_knobRect = QRectF(left, top, right - left, bottom - top);
    // The new window must be stored before this post, since observers read it back through
    // cropRect().
    fnd::NotificationCenter::defaultCenter().post(kKnobUpdate, static_cast<const void *>(this));
    setNeedsLayout();
    setNeedsDisplay();
}
