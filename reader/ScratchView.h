#pragma once
// ScratchView: a transparent overlay that draws the stroke the user scratches over a blurred page:
// thick, faint (the theme's page colour at alpha 0.2), with round caps and joins, left open. The
// reader owns the scratch gesture, drives the view and uncovers the page along the stroke itself;
// the view never takes touches (its users turn user interaction off).
//
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QPainterPath>
#include <QPointF>

#include <memory>

namespace ui {
class ShapeLayer;
}

class ScratchView : public ui::View
{
public:
    explicit ScratchView(const QRectF &frame);
    ~ScratchView() override;

    // Width of the stroke in points (default kDefaultLineWidth).
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);

    // Starts a new stroke at the point; pointCount becomes 1.
    void beginScratch(const QPointF &point);
    // A line to the point, shown at once.
    void appendScratch(const QPointF &point);
    // Shows the stroke as it is (left open).
    void endScratch();
    // The layer shows nothing.
    void clearScratch();

    QPointF startPoint() const { return m_startPoint; }
    qint64 pointCount() const { return m_pointCount; }
    // The stroke the layer shows now, in this view's coordinates; no elements when none.
    QPainterPath path() const;

    static constexpr double kDefaultLineWidth = 20;

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ShapeLayer> drawingLayer;
    QPainterPath simplePath;
    QPointF m_startPoint;
    qint64 m_pointCount = 0;
    double m_lineWidth = kDefaultLineWidth;
};
