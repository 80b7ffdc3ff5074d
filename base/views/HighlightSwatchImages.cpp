/*
 * Paints the colour, pen and stroke-width pictures with QPainter. Swatches, buttons and sectors go
 * through Canvas, which opens a cleared image at the screen scale, lets the caller draw in points
 * and ends the painter in finish; strokeRing adds their selection ring. The colour bar uses its
 * own fixed scale, and the wheel comes from ColorWheelImage.
 */
#include "base/views/HighlightSwatchImages.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/RgbaColorForms.h"
#include "base/views/ColorWheelImage.h"
#include "base/views/CvThemeColors.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kSide = 32;
constexpr double kButtonSide = 44;
// Circle and ring share the centre (16, 16). The ring's radius of 14.5 with a stroke of 3 covers
// 13 to 16, which leaves half a point around the 12.5 swatch and just touches the picture's edge.
constexpr QRectF kSwatchCircle(3.5, 3.5, 25, 25);
constexpr QRectF kRing(1.5, 1.5, 29, 29);
constexpr QRectF kButtonCircle(9.5, 9.5, 25, 25);
constexpr QRectF kButtonRing(7.5, 7.5, 29, 29);
constexpr double kRingWidth = 3;

// The main screen's scale; 1 without a shell or when it answers no positive scale.
double screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

// A cleared square picture (32 points unless told) at the main screen's scale, and a painter in
// points over it.
struct Canvas
{
    explicit Canvas(double side = kSide)
        : scale(screenScale())
        , image(QSize(qRound(side * scale), qRound(side * scale)), QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::transparent);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
    }
    ui::Image finish()
    {
        painter.end();
        return ui::Image(image, scale);
    }

    // Declaration order matters: the image is sized from `scale`, and the painter, declared last,
    // is destroyed before the image it paints on.
    const double scale;
    QImage image;
    QPainter painter;
};

void strokeRing(QPainter &p, const QRectF &ring = kRing)
{
    p.setPen(QPen(toQColor(HighlightSwatchImages::markColor()), kRingWidth));
    // Clears the caller's brush, which would otherwise fill the ring's inside over what is already
    // drawn.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
}

} // namespace

RgbaColor HighlightSwatchImages::markColor()
{
    return ColorWheelImage::markColor();
}

ui::Image HighlightSwatchImages::getColorBarImage(const RgbaColor &color)
{
    constexpr qreal scale = 2;
    constexpr QSizeF size(100, 24);
    constexpr qreal corner = 5;
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QPainterPath path;
    // Inset by half a point so that the 1-point border, centred on the path, lies wholly inside
    // the picture.
    path.addRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), corner, corner);
    painter.fillPath(path, toQColor(color));
    painter.setPen(QPen(QColor::fromRgbF(0.8f, 0.8f, 0.8f), 1));
    painter.drawPath(path);
    painter.end();
    return ui::Image(image, scale);
}

ui::Image HighlightSwatchImages::getColorImage(const RgbaColor &color, bool selected)
{
    Canvas canvas;
    QPainter &p = canvas.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(color));
    p.drawEllipse(kSwatchCircle);
    if (selected)
        strokeRing(p);
    return canvas.finish();
}

ui::Image HighlightSwatchImages::getPenColorImage(const RgbaColor &color, bool selected)
{
    Canvas canvas(kButtonSide);
    QPainter &p = canvas.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(RgbaColorForms::opaque(color)));
    p.drawEllipse(kButtonCircle);
    if (selected)
        strokeRing(p, kButtonRing);
    return canvas.finish();
}

ui::Image HighlightSwatchImages::getWidthImage(double diameter, bool selected)
{
    Canvas canvas(kButtonSide);
    QPainter &p = canvas.painter;
    const QPointF centre(kButtonSide / 2, kButtonSide / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(centre, diameter / 2, diameter / 2);
    if (selected) {
        // The ring's radius: a diameter of 6 gives 5, so the stroke runs from 3.5 to 6.5, half a
        // point clear of the disc. Selected discs up to 37 across fit in the 44 points.
        const double ring = (diameter + 4) / 2;
        strokeRing(p, QRectF(centre - QPointF(ring, ring), QSizeF(2 * ring, 2 * ring)));
    }
    return canvas.finish();
}

ui::Image HighlightSwatchImages::getPaletteImage(bool selected)
{
    return ColorWheelImage::image({ selected, InterfaceTheme::defaultHighlightBlendColor() });
}

ui::Image HighlightSwatchImages::getSectorPaletteImage(bool selected)
{
    Canvas canvas;
    QPainter &p = canvas.painter;
    constexpr QPointF kCentre(16, 16);
    constexpr double kRadius = 13;
    const QRectF circle(kCentre - QPointF(kRadius, kRadius), QSizeF(2 * kRadius, 2 * kRadius));
    const struct
    {
        double from;
        QColor color;
    } sectors[] = { { 30, QColor::fromRgbF(1, 0, 0) }, { 150, QColor::fromRgbF(0, 1, 0) },
        { 270, QColor::fromRgbF(0, 0, 1) } };
    p.setPen(Qt::NoPen);
    // drawPie counts in sixteenths of a degree: the red sector starts at -480 and each one spans
    // 1920, a third of a turn.
    for (const auto &sector : sectors) {
        p.setBrush(sector.color);
        // Qt turns counter-clockwise on screen: negative angles turn the way the y-down angles do.
        p.drawPie(circle, qRound(-sector.from * 16), -120 * 16);
    }
    if (selected)
        strokeRing(p);
    // Both sizes stay on painted pixels: radius 12.5 lies within the sectors' 13, and 14.5 reaches
    // the middle of the ring's stroke. Over transparent pixels Multiply would leave the blend
    // colour itself.
    const double diameter = selected ? 29 : 25;
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    // strokeRing leaves its pen set; without this the disc would get an outline of its own.
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(InterfaceTheme::defaultHighlightBlendColor()));
    p.drawEllipse(kCentre, diameter / 2, diameter / 2);
    return canvas.finish();
}
