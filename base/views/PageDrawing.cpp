/*
 * Places a page area on a target: draw() takes the angle from rotation() and puts the matrix of
 * pageTransform() on top of the painter's own.
 */
#include "base/views/PageDrawing.h"

#include "platform/pdfkit/PdfPage.h"

#include <QPainter>

int PageDrawing::rotation(const pdfkit::PdfPage &page)
{
    // A C++ remainder keeps its sign, hence the added 360: -90 stays -90, then becomes 270.
    const int angle = ((page.rotationAngle() % 360) + 360) % 360;
    return angle % 90 == 0 ? angle : 0;
}

QRectF PageDrawing::visibleBox(const pdfkit::PdfPage &page)
{
    QRectF media = page.mediaBox();
    if (media.isEmpty())
        media = QRectF(0, 0, 612, 792);
    const QRectF crop = page.cropBox().intersected(media);
    return crop.isEmpty() ? media : crop;
}

QTransform PageDrawing::pageTransform(int r, const QSizeF &size, const QRectF &m)
{
    const qreal w = size.width(), h = size.height();
    // Points pass through these steps in reverse: the last translate acts first and the flip last.
    QTransform t;
    // Page coordinates have y upwards: flip the target first.
    t.translate(0, h);
    t.scale(1, -1);
    if (r != 0)
        t.translate(w / 2, h / 2);
    // A quarter turn swaps the sides: a 612 x 792 area on a 792 x 612 target scales by 1 both
    // ways.
    if (r == 90 || r == 270)
        t.scale(w / m.height(), h / m.width());
    else
        t.scale(w / m.width(), h / m.height());
    if (r != 0) {
        t.rotate(-r);
        t.translate(-m.width() / 2, -m.height() / 2);
    }
    t.translate(-m.x(), -m.y());
    return t;
}

bool PageDrawing::draw(QPainter &painter, const pdfkit::PdfPage *page, const QSizeF &size, const QRectF &m)
{
    if (!page || m.width() <= 0 || m.height() <= 0 || size.isEmpty())
        return false;
    painter.save();
    painter.setWorldTransform(pageTransform(rotation(*page), size, m), true);
    const bool drew = page->draw(painter);
    painter.restore();
    return drew;
}
