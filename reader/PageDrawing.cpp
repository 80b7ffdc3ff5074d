/*
 * Draws a PDF page into a target of a given size, turned by the page's own rotation and stretched
 * so that the box `m` fills it.
 */
#include "reader/PageDrawing.h"

#include "platform/pdfkit/PdfPage.h"

#include <QPainter>

int PageDrawing::rotation(const pdfkit::PdfPage &page)
{
    // Negative angles wrap round, so -90 becomes 270. An angle such as 45 counts as 0.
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

bool PageDrawing::draw(QPainter &painter, const pdfkit::PdfPage *page, const QSizeF &size, const QRectF &m)
{
    if (!page || m.width() <= 0 || m.height() <= 0 || size.isEmpty())
        return false;
    const qreal w = size.width(), h = size.height();
    const int r = rotation(*page);
    painter.save();
    // Page coordinates have y upwards: flip the target first.
    painter.translate(0, h);
    painter.scale(1, -1);
    if (r != 0)
        painter.translate(w / 2, h / 2);
    // On a quarter turn the box's height runs along the target's width, so the divisors swap.
    if (r == 90 || r == 270)
        painter.scale(w / m.height(), h / m.width());
    else
        painter.scale(w / m.width(), h / m.height());
    if (r != 0) {
        painter.rotate(-r);
        painter.translate(-m.width() / 2, -m.height() / 2);
    }
    painter.translate(-m.x(), -m.y());
    const bool drew = page->draw(painter);
    painter.restore();
    return drew;
}
