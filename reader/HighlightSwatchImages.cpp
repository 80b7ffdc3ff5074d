#include "reader/HighlightSwatchImages.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kSide = 32;
constexpr QRectF kSwatchCircle(3.5, 3.5, 25, 25);
constexpr QRectF kRing(1.5, 1.5, 29, 29);
constexpr double kRingWidth = 3;
constexpr QPointF kCentre(16, 16);
constexpr double kSliceRadius = 13;

QColor qcolor(const RgbaColor &c)
{
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// The main screen's scale; 1 without a shell or when it answers no positive scale.
double screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

// A cleared 32 x 32 point picture at the main screen's scale, and a painter in points over it.
struct Canvas
{
    Canvas()
        : scale(screenScale())
        , image(QSize(qRound(kSide * scale), qRound(kSide * scale)), QImage::Format_ARGB32_Premultiplied)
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

    const double scale;
    QImage image;
    QPainter painter;
};

void strokeRing(QPainter &p)
{
    p.setPen(QPen(qcolor(HighlightSwatchImages::markColor()), kRingWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(kRing);
}

// A slice between two angles in radians as a y-down context measures them (clockwise on screen
// from the positive x axis); QPainterPath counts degrees counter-clockwise.
void fillSlice(QPainter &p, double from, double to, const QColor &color)
{
    const QRectF box(
        kCentre.x() - kSliceRadius, kCentre.y() - kSliceRadius, 2 * kSliceRadius, 2 * kSliceRadius);
    QPainterPath path(kCentre);
    path.arcTo(box, -qRadiansToDegrees(from), -qRadiansToDegrees(to - from));
    path.closeSubpath();
    p.fillPath(path, color);
}

} // namespace

RgbaColor HighlightSwatchImages::markColor()
{
    return { 1, 0.5, 1, 1 };
}

ui::Image HighlightSwatchImages::getColorImage(const RgbaColor &color, bool selected)
{
    Canvas canvas;
    QPainter &p = canvas.painter;
    p.setPen(Qt::NoPen);
    p.setBrush(qcolor(color));
    p.drawEllipse(kSwatchCircle);
    if (selected)
        strokeRing(p);
    return canvas.finish();
}

ui::Image HighlightSwatchImages::getPaletteImage(bool selected)
{
    Canvas canvas;
    QPainter &p = canvas.painter;
    fillSlice(p, M_PI / 6, 5 * M_PI / 6, Qt::red);
    fillSlice(p, 5 * M_PI / 6, 3 * M_PI / 2, Qt::green);
    fillSlice(p, 3 * M_PI / 2, 13 * M_PI / 6, Qt::blue);
    if (selected)
        strokeRing(p);
    const double diameter = selected ? 29 : 25;
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.setPen(Qt::NoPen);
    p.setBrush(qcolor(InterfaceTheme::defaultHighlightBlendColor()));
    p.drawEllipse(kCentre, diameter / 2, diameter / 2);
    return canvas.finish();
}
