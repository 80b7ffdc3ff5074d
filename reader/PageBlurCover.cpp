/*
 * Builds and paints the blurred cover laid over a page, and erases parts of it. The functions
 * share no state: the caller keeps the cover from makeCover() and passes it to draw() or
 * revealed(), where a null cover means a plain fill in the page colour. clearStroke() erases only
 * when its painter is in clearing mode, as the one revealed() hands to its callback is.
 */
#include "reader/PageBlurCover.h"

#include "base/media/BlurredCopy.h"
#include "platform/uikit/GraphicsContext.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

QImage PageBlurCover::makeCover(const QImage &picture)
{
    return BlurredCopy::make(picture, kBlurStrength);
}

void PageBlurCover::draw(QPainter &painter, const QRectF &bounds, const QImage &mask, const QImage &cover,
    const QColor &pageColour)
{
    ui::GraphicsContext::drawClippedToMask(painter, bounds, mask, [&](QPainter &p) {
        if (cover.isNull())
            p.fillRect(bounds, pageColour);
        else
            p.drawImage(bounds, cover);
    });
}

QImage PageBlurCover::revealed(const QSizeF &size, double scale, const QImage &cover,
    const QColor &pageColour, const std::function<void(QPainter &)> &clear)
{
    ui::GraphicsContext::ImageContext context(size, false, scale);
    QPainter &p = context.painter();
    const QRectF bounds(QPointF(), size);
    // Source mode replaces the pixels outright; with SourceOver a transparent fill would change
    // nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(bounds, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (cover.isNull())
        p.fillRect(bounds, pageColour);
    else
        p.drawImage(bounds, cover);
    p.save();
    // In this mode the colour is irrelevant and shape alone erases, which is why clearStroke() can
    // paint in black.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    clear(p);
    p.restore();
    return context.image();
}

void PageBlurCover::clearStroke(QPainter &painter, const QList<QPointF> &points, double width)
{
    if (points.isEmpty())
        return;
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    QPen pen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, pen);
    // A single point is a dot: a path of one point strokes nothing.
    if (points.size() == 1) {
        // Without a pen the dot is exactly `width` across, matching the round caps of longer
        // strokes.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(points.first(), width / 2, width / 2);
    }
}

QRectF PageBlurCover::damagedArea(const QList<QPointF> &points, double width)
{
    if (points.isEmpty())
        return {};
    // The stroke's band reaches width / 2 from every point; a square of only kDamageSquare would
    // leave the outer part of a wide band unpainted until the next full redraw.
    const double half = std::max(kDamageSquare, width + 2) / 2;
    // Width 20 gives half = 11, so a point at (50, 50) damages (39, 39, 22, 22); width 4 falls
    // back to the 10-point square.
    QRectF area;
    for (const QPointF &p : points)
        area = area.united(QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half));
    return area;
}
