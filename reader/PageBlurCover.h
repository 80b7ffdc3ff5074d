#pragma once
// The cover of the cover-and-reveal study mode, as pieces a page view puts together: the blurred
// copy of a page picture (made off the main thread), the cover drawn inside the notes' areas only,
// and the copies of the cover with a note or a scratch stroke made transparent.
//
// Thread contract: makeCover() on any thread (it touches nothing but its image);
// the rest on the main thread, with the page view's painter or images.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>

class QPainter;

class PageBlurCover
{
public:
    // Strength of the blur the cover gets (BlurredCopy).
    static constexpr double kBlurStrength = 0.5;
    // Side of the square each scratch point damages at least (points).
    static constexpr double kDamageSquare = 10;

    // The blurred copy of a page picture; keeps its size and device pixel ratio. Null for null.
    static QImage makeCover(const QImage &picture);

    // Draws the cover over `bounds` only where `mask` is white (the notes' areas): `cover`
    // stretched over the bounds, or `pageColour` while there is no cover yet.
    static void draw(QPainter &painter, const QRectF &bounds, const QImage &mask, const QImage &cover,
        const QColor &pageColour);
    // A transparent image of `size` at `scale` holding the current cover (or the page colour), with
    // what `clear` paints made transparent (the painter is in the clearing composition mode).
    static QImage revealed(const QSizeF &size, double scale, const QImage &cover, const QColor &pageColour,
        const std::function<void(QPainter &)> &clear);
    // Clears a stroke through `points` (the first is moved to, lines to the others) of `width`
    // with round caps and joins.
    static void clearStroke(QPainter &painter, const QList<QPointF> &points, double width);
    // The area a stroke damages: the squares around its points, each as large as the stroke is
    // wide (kDamageSquare at least), united. Empty without points.
    static QRectF damagedArea(const QList<QPointF> &points, double width);
};
