#pragma once
// Soft shadows drawn from cached images instead of being rebuilt on every paint. A rounded
// rectangle's shadow is one small blurred image cut in nine slices (corners kept, edges and
// middle stretched), keyed by corner radius, blur radius, colour and device scale, so shadows of
// any size share it. Any other shape (a popover's bubble with its arrow) is blurred once at its
// size and kept under its path, blur, colour and scale. The blur is three box passes (close to a
// Gaussian), so the edge fades smoothly without rings.
// Thread contract: main thread only.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <list>

class QPainter;

namespace ui {

class Layer;

class ShadowCache
{
public:
    static ShadowCache &shared();

    // Paints the layer's shadow under a shape of these bounds (the painter is in the layer's
    // bounds coordinates) at the given device scale.
    void paint(QPainter &painter, const Layer &layer, const QRectF &bounds, qreal scale);

    // How far the shadow reaches past its shape, in points, for a blur radius.
    static qreal reach(qreal radius) { return radius; }
    // The shadow of a picture drawn at `size` points: its coverage (alpha) blurred by `radius`
    // and filled with `color`, `reach(radius)` larger on every side. Not cached: pictures differ.
    // Keeps no state: safe on any thread.
    static QImage blurredImage(
        const QImage &image, const QSizeF &size, qreal radius, qreal scale, const QColor &color);

    // Images built so far (tests check that repeated paints reuse them).
    int builds() const { return m_builds; }
    void clear();

private:
    struct Key
    {
        QRgb color;
        int kind; // 0: nine-slice rounded rectangle, 1: whole path
        qint64 a, b, c, d; // sizes in 1/64 device pixel, and a path hash for kind 1
        bool operator==(const Key &o) const
        {
            return color == o.color && kind == o.kind && a == o.a && b == o.b && c == o.c && d == o.d;
        }
    };
    friend size_t qHash(const Key &k, size_t seed)
    {
        return qHashMulti(seed, k.color, k.kind, k.a, k.b, k.c, k.d);
    }
    const QImage &image(const Key &key, const QPainterPath &shape, qreal margin, const QSizeF &size,
        qreal scale, const QColor &color);
    static QImage tinted(const QImage &mask, qreal margin, qreal scale, const QColor &color);
    static QImage blurred(
        const QPainterPath &shape, const QSizeF &size, qreal margin, qreal scale, const QColor &color);

    QHash<Key, QImage> m_images;
    std::list<Key> m_order; // most recently built or used first
    int m_builds = 0;
};

} // namespace ui
