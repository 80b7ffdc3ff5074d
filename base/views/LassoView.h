#pragma once
// LassoView: a transparent overlay that draws the lasso (free-hand, or tapped point by point) or
// the rectangle the user is making, dashed in the theme's tint colour, with a circle of radius 10
// around the lasso's start that marks where a tap closes it. The gesture handler of its user owns
// the gesture, drives the view and reads the shape back through path(); the view never takes
// touches (its users turn user interaction off).
//
// Two paths: the one being built (simplePath) and the one the lasso layer shows. beginScribble
// starts a new built path but the layer keeps the previous shape until the next append, so a new
// lasso never flashes an empty overlay.
//
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QPainterPath>
#include <QPointF>

#include <memory>

namespace ui {
class ShapeLayer;
}

class LassoView : public ui::View
{
public:
    // What a tap of the point-by-point lasso did.
    enum class Tap { Began, Appended, Closed };

    explicit LassoView(const QRectF &frame);
    ~LassoView() override;

    // ---- Free-hand lasso ------------------------------------------------------------------
    // Starts a new path at the point and moves the start marker there; pointCount becomes 1.
    void beginScribble(const QPointF &point);
    // A straight line to the point, shown at once.
    void appendScribble(const QPointF &point);
    // Closes the path back to the start point and shows it.
    void endScribble();
    // The lasso layer shows nothing; the start marker stays until the view goes.
    void clearScribble();

    // ---- Point-by-point lasso ---------------------------------------------------------------
    // A tap: begins the lasso when it has no point yet; closes it (endScribble) when the tap lies
    // within kCloseRadius of the start and more than two points are in; else appends the point.
    // The caller makes the selection from path() after Closed.
    Tap tapPoint(const QPointF &point);

    // ---- Rectangle --------------------------------------------------------------------------
    // Remembers the first corner; nothing is drawn yet.
    void startRect(const QPointF &point);
    // The rectangle with corners startPoint and the point replaces the path and shows;
    // pointCount is left as it was.
    void endRect(const QPointF &point);

    bool isRect() const { return m_isRect; }
    QPointF startPoint() const { return m_startPoint; }
    qint64 pointCount() const { return m_pointCount; }
    // The shape the lasso layer shows now, in this view's coordinates; a path without elements
    // when it shows none. A closed lasso of one point is a single move to that point.
    QPainterPath path() const;
    // The path of the start marker (a circle of kCloseRadius; none before the first begin).
    QPainterPath startMarkerPath() const;

    // A tap closer than this to the start closes the lasso; the marker shows the area.
    static constexpr double kCloseRadius = 10;

    void layoutSubviews() override;

private:
    void show(const QPainterPath &path);

    std::shared_ptr<ui::ShapeLayer> startposLayer;
    std::shared_ptr<ui::ShapeLayer> drawingLayer;
    QPainterPath simplePath;
    QPointF m_startPoint;
    qint64 m_pointCount = 0;
    bool m_isRect = false;
};
