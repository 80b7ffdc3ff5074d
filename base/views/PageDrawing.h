#pragma once
// The one way the reader's page pictures place a PDF page: the shown area of the page (page
// coordinates, y upwards) fills a target of a given size (y downwards), turned by the page's
// rotation. The render operation, the plain page view and the tiled page view all draw through it.
// Thread contract: stateless; any thread (the page serialises on its document).
#include <QRectF>
#include <QSizeF>
#include <QTransform>

class QPainter;

namespace pdfkit {
class PdfPage;
}

class PageDrawing
{
public:
    // The page's "Rotate" as 0, 90, 180 or 270: whole turns (360 included) count as 0, negative
    // angles turn the other way, and an angle that is no multiple of 90 counts as 0.
    static int rotation(const pdfkit::PdfPage &page);
    // The page's media box (612 x 792 when it has none or an empty one) cut to its crop box; the
    // media box alone when the crop box is missing or does not meet it.
    static QRectF visibleBox(const pdfkit::PdfPage &page);

    // Draws `mediaRect` of the page into (0, 0, size) of the painter's current coordinates, turned
    // by the page's rotation: for 90 and 270 the rectangle's height spans the target's width.
    // Draws nothing for a missing page or an empty rectangle or size (never an infinite scale).
    // The painter's state is unchanged afterwards. False when nothing was drawn.
    // The transform draw() applies: page coordinates of `mediaRect` onto (0, 0, size), turned by
    // `rotation` (0, 90, 180 or 270). Marks over the page (search hits) go through it.
    static QTransform pageTransform(int rotation, const QSizeF &size, const QRectF &mediaRect);
    static bool draw(
        QPainter &painter, const pdfkit::PdfPage *page, const QSizeF &size, const QRectF &mediaRect);
};
