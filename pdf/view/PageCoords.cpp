/*
 * Converts points and rectangles between a page's own coordinates and a displayed view by way of
 * fractions of the page box. Each public call builds a fresh PageFrame from the handle, and toView
 * or toPage then does the arithmetic for the four turns. Rectangles go through as two opposite
 * corners that spanned puts in order again. The screen-space functions reuse the view conversions
 * at one point per unit and add a vertical flip.
 */
#include "pdf/view/PageCoords.h"

#include "pdf/view/PdfView.h"

#include <cmath>

namespace {

struct PageFrame
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    int rotation = 0;
};

PageFrame frameOf(int pageNo, PdfModel *pdf)
{
    // A non-zero answer puts the box back to all zeros, so half-filled values are never used; the
    // rotation is asked for either way.
    PageFrame f;
    if (PdfViewGetPageMediabox(pdf, pageNo, &f.bx, &f.by, &f.bw, &f.bh) != 0)
        f = PageFrame {};
    f.rotation = PdfViewGetPageRotation(pdf, pageNo);
    return f;
}

QPointF toView(const PageFrame &f, QPointF p, QSizeF size)
{
    // u and v are the point's fractions along the unrotated box. With a box of 600 x 800 at the
    // origin, (150, 200) gives 0.25 and 0.25: in a 600 x 800 view at rotation 0 that is (150,
    // 600), in an 800 x 600 view at rotation 90 it is (200, 150).
    const double u = (p.x() - f.bx) / f.bw;
    const double v = (p.y() - f.by) / f.bh;
    const double W = size.width();
    const double H = size.height();
    switch (f.rotation) {
    case 0:
        return { u * W, H - v * H };
    case 90:
        return { v * W, u * H };
    case 180:
        return { W - u * W, v * H };
    default:
        return { W - v * W, H - u * H };
    }
}

QPointF toPage(const PageFrame &f, QPointF p, QSizeF size)
{
    const double px = p.x();
    const double py = p.y();
    const double W = size.width();
    const double H = size.height();
    // Each case undoes the same case of toView, so the two switches must change together.
    switch (f.rotation) {
    case 0:
        return { f.bx + px / W * f.bw, f.by + (H - py) / H * f.bh };
    case 90:
        return { f.bx + py / H * f.bw, f.by + px / W * f.bh };
    case 180:
        return { f.bx + f.bw - px / W * f.bw, f.by + f.bh - (H - py) / H * f.bh };
    default:
        return { f.bx + f.bw - py / H * f.bw, f.by + f.bh - px / W * f.bh };
    }
}

// The rectangle spanned by two converted corners; a corner coordinate that is not a number gives
// way to the other corner's.
QRectF spanned(QPointF a, QPointF b)
{
    const double ax = std::isnan(a.x()) ? b.x() : a.x();
    const double ay = std::isnan(a.y()) ? b.y() : a.y();
    return QRectF(std::min(ax, b.x()), std::min(ay, b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}

QSizeF screenSize(const PageFrame &f)
{
    return (f.rotation == 0 || f.rotation == 180) ? QSizeF(f.bw, f.bh) : QSizeF(f.bh, f.bw);
}

} // namespace

QPointF PageCoords::cvtToView(QPointF point, int pageNo, QSizeF size, PdfModel *pdf)
{
    return toView(frameOf(pageNo, pdf), point, size);
}

QPointF PageCoords::viewToCvt(QPointF point, int pageNo, QSizeF size, PdfModel *pdf)
{
    return toPage(frameOf(pageNo, pdf), point, size);
}

QRectF PageCoords::cvtRectToView(QRectF rect, int pageNo, QSizeF size, PdfModel *pdf)
{
    const PageFrame f = frameOf(pageNo, pdf);
    // The flip of y swaps which corner is the upper one, so the corners are ordered only after
    // conversion.
    return spanned(toView(f, rect.topLeft(), size),
        toView(f, QPointF(rect.x() + rect.width(), rect.y() + rect.height()), size));
}

QRectF PageCoords::viewRectToCvt(QRectF rect, int pageNo, QSizeF size, PdfModel *pdf)
{
    const PageFrame f = frameOf(pageNo, pdf);
    return spanned(toPage(f, rect.topLeft(), size),
        toPage(f, QPointF(rect.x() + rect.width(), rect.y() + rect.height()), size));
}

QSizeF PageCoords::getPDFScreenSize(int pageNo, PdfModel *pdf)
{
    return screenSize(frameOf(pageNo, pdf));
}

QRectF PageCoords::transPdfRectRotation(QRectF rect, int pageNo, PdfModel *pdf)
{
    const QSizeF screen = getPDFScreenSize(pageNo, pdf);
    // The view rectangle hangs from its top edge, so the flip subtracts the height too: on a page
    // 800 high, y 580 with height 20 becomes 800 - 580 - 20 = 200.
    QRectF r = cvtRectToView(rect, pageNo, screen, pdf);
    r.moveTop(screen.height() - r.y() - r.height());
    return r;
}

QRectF PageCoords::untransPdfRectRotation(QRectF rect, int pageNo, PdfModel *pdf)
{
    const QSizeF screen = getPDFScreenSize(pageNo, pdf);
    // The flip is its own inverse, but here it has to come before the conversion, which expects y
    // downwards.
    rect.moveTop(screen.height() - rect.y() - rect.height());
    return viewRectToCvt(rect, pageNo, screen, pdf);
}

QPointF PageCoords::transPdfPointRotation(QPointF point, int pageNo, PdfModel *pdf)
{
    const QSizeF screen = getPDFScreenSize(pageNo, pdf);
    const QPointF p = cvtToView(point, pageNo, screen, pdf);
    return { p.x(), screen.height() - p.y() };
}

QPointF PageCoords::untransPdfPointRotation(QPointF point, int pageNo, PdfModel *pdf)
{
    const QSizeF screen = getPDFScreenSize(pageNo, pdf);
    return viewToCvt(QPointF(point.x(), screen.height() - point.y()), pageNo, screen, pdf);
}

QRectF PageCoords::mediaRect(int pageNo, PdfModel *pdf)
{
    const PageFrame f = frameOf(pageNo, pdf);
    return QRectF(f.bx, f.by, f.bw, f.bh);
}
