/*
 * Paints the wheel in point units onto a bitmap sized for the screen, by scaling the painter once
 * and then working in 32 x 32 coordinates. The order is fixed: slices, then the ring, then the
 * disc, since multiply mode needs the pixels beneath it already painted.
 */
#include "base/views/ColorWheelImage.h"

#include "base/AppServices.h"
#include "base/views/CvThemeColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr double kSide = 32;
// The stroke is centred on radius 14.5, so at width 3 it spans radii 13 to 16, from the slices'
// rim to the picture's edge.
constexpr QRectF kRing(1.5, 1.5, 29, 29);
constexpr double kRingWidth = 3;
constexpr QPointF kCentre(16, 16);
constexpr double kSliceRadius = 13;
constexpr double kDiscDiameter = 25;
constexpr double kSelectedDiscDiameter = 29;

// The main screen's scale; 1 without a shell or when it answers no positive scale.
double screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

// A slice between two angles in radians as a y-down context measures them (clockwise on screen
// from the positive x axis); QPainterPath counts degrees counter-clockwise.
void fillSlice(QPainter &p, double from, double to, const QColor &color)
{
    const QRectF box(
        kCentre.x() - kSliceRadius, kCentre.y() - kSliceRadius, 2 * kSliceRadius, 2 * kSliceRadius);
    QPainterPath path(kCentre);
    // Both angles are negated: the slice from 30 to 150 degrees clockwise starts at -30 and sweeps
    // -120, which lands at the bottom.
    path.arcTo(box, -qRadiansToDegrees(from), -qRadiansToDegrees(to - from));
    path.closeSubpath();
    p.fillPath(path, color);
}

} // namespace

RgbaColor ColorWheelImage::markColor()
{
    return { 1, 0.5, 1, 1 };
}

ui::Image ColorWheelImage::image(const Options &options)
{
    const double scale = screenScale();
    QImage image(QSize(qRound(kSide * scale), qRound(kSide * scale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    fillSlice(p, M_PI / 6, 5 * M_PI / 6, Qt::red);
    fillSlice(p, 5 * M_PI / 6, 3 * M_PI / 2, Qt::green);
    // The end is written as 13/6 pi, a full turn past pi/6, so the sweep stays +120 degrees; plain
    // pi/6 would sweep backwards over the other slices.
    fillSlice(p, 3 * M_PI / 2, 13 * M_PI / 6, Qt::blue);
    if (options.selected) {
        p.setPen(QPen(toQColor(markColor()), kRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(kRing);
    }
    if (options.multiplyDisc) {
        // Selected, radius 14.5 darkens the inner half of the ring too; otherwise 12.5 leaves the
        // slices' outer half point undarkened.
        const double radius = (options.selected ? kSelectedDiscDiameter : kDiscDiameter) / 2;
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(*options.multiplyDisc));
        p.drawEllipse(kCentre, radius, radius);
    }
    p.end();
    return ui::Image(image, scale);
}
