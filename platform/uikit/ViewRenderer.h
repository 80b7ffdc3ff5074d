#pragma once
// Paints a view tree with QPainter: per view its shadow, background, border and corner clipping
// from the layer, its contents image, its cached drawRect image (multiplied onto the backdrop when
// the layer's compositing filter asks), its sublayers, then its subviews by z position. Uses presentation
// values, so what is painted is what animations show. Free-standing sublayers may carry 3-D
// transforms: a plain layer flattens them into its plane, a transform layer keeps them in depth. Views marked
// to paint above native widgets are left out of the lower plane and painted alone on the upper plane. Thread
// contract: main thread only.
#include <QImage>
#include <QList>
#include <QMatrix4x4>
#include <QRectF>
#include <QRegion>

class QPainter;

namespace ui {

class Layer;
class View;

class ViewRenderer
{
public:
    enum class Plane { Lower, Upper, Both };

    explicit ViewRenderer(qreal deviceScale = 1)
        : m_scale(deviceScale)
    {
    }

    // Paints root (usually a Window) with its window coordinates mapped to the painter's current
    // coordinates, limited to dirty (window coordinates; empty means everything).
    void render(View &root, QPainter &painter, const QRectF &dirty, Plane plane = Plane::Lower);
    // The same over a region: each of its rectangles is painted on its own (clipped), unless
    // one pass over their bounding rectangle is cheaper. One paint pass of the backing budget.
    void render(View &root, QPainter &painter, const QRegion &dirty, Plane plane = Plane::Lower);
    // Paints only the given subtrees (the upper plane's views), each placed by its transform to
    // the window, over a region in window coordinates. Their ancestors are not painted.
    void renderSubtrees(const QList<View *> &views, QPainter &painter, const QRegion &dirty);
    // Renders a view and its subviews into a new image of its bounds size (at its own origin,
    // ignoring its own transform and position).
    QImage renderToImage(View &view, qreal scale = 1);

    // Paints a free-standing layer and its sublayers (no views), its bounds coordinates mapped to
    // the painter's current ones; shape layers stay vector in a PDF.
    void renderLayerTree(Layer &layer, QPainter &painter);

    // Counters of the last render call, for benchmarks and tests.
    int viewsPainted() const { return m_painted; }

private:
    void renderArea(View &root, QPainter &painter, const QRectF &dirty, Plane plane);
    void paintView(
        View &view, QPainter &painter, const QRectF &dirtyInParent, bool upperOnly, bool insideUpper);
    void paintLayerLook(Layer &layer, QPainter &painter, const QRectF &bounds);
    void paintSublayers(Layer &layer, QPainter &painter);
    void paintDepthSorted(Layer &holder, const QMatrix4x4 &toPlane, QPainter &painter);
    void paintFace(
        Layer &layer, const QMatrix4x4 &m, const QTransform &flat, qreal opacity, QPainter &painter);
    void paintOwnContent(View &view, QPainter &painter, const QRectF &bounds, const QRectF &dirty);
    static void paintBackgroundPattern(const Layer &layer, QPainter &painter, const QRectF &bounds);
    void paintMultiplied(View &view, QPainter &painter, const QRectF &bounds, const QRectF &area);
    void paintViewContent(View &view, QPainter &painter, const QRectF &bounds, const QRectF &dirty);
    void paintScreenContent(View &view, QPainter &painter, const QRectF &bounds, const QRectF &dirty);

    qreal m_scale;
    Plane m_plane = Plane::Lower;
    int m_painted = 0;
};

} // namespace ui
