#pragma once
// One page of a PdfDocument: its boxes, rotation and dictionary, and drawing its content in page
// coordinates (PDF user space, y upwards) through a painter whose transform the caller sets.
// Thread contract: as PdfDocument; the page keeps its document alive.

#include "platform/pdfkit/PdfObject.h"

#include <QRectF>

class QPainter;

namespace pdfkit {

class PdfPage
{
public:
    PdfPage(PdfDocumentDataPtr document, int number, PdfObject dictionary);

    int number() const { return m_number; }
    // The page's "Rotate" as stored (inherited from the page tree when absent on the page), a
    // multiple of 90; callers treat 360 as 0.
    int rotationAngle() const;
    // "MediaBox" (inherited); an empty rectangle when the page has none.
    QRectF mediaBox() const;
    // "CropBox" clipped to the media box; the media box when the page has none.
    QRectF cropBox() const;
    // The crop box, or US Letter when the crop box is empty: the area a drawing of the page covers.
    QRectF layoutBox() const;
    PdfObject dictionary() const { return m_dictionary; }
    const PdfDocumentDataPtr &document() const { return m_document; }

    // Draws the page's content and annotations in page coordinates through the painter's current
    // transform and clip, over what the painter already holds (the page leaves its background
    // transparent). Draws nothing for a locked document or when MuPDF cannot interpret the page;
    // false then. On a PdfOutput's painter the page is placed into the output as vectors instead.
    bool draw(QPainter &painter) const;

private:
    PdfDocumentDataPtr m_document;
    int m_number;
    PdfObject m_dictionary;
};

} // namespace pdfkit
