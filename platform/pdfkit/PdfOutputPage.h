#pragma once
// What a PdfOutput records of one output page until it composes the file: the page's size, what is
// drawn into it in z order (segments of the overlay file, pieces drawn apart and placed pages) and
// its links.

#include "platform/pdfkit/PdfDocumentData.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <vector>

namespace pdfkit {

struct PdfOutputItem
{
    int overlayPage = -1; // a segment: its page in the overlay file (from 0); -1 for a placed page
    QString pieceFile; // a piece drawn apart: the file whose one page lies over the output page as is
    int overlaySegment = 0; // which segment of that overlay page, in drawing order (from 0)
    bool multiply = false; // drawn with the multiply blend mode
    PdfDocumentDataPtr source; // a placed page: its document, page number and crop box
    int pageNumber = 0;
    QRectF cropBox;
    QTransform toDevice; // a placed page's space to the output page (points, y down)
    QRectF clip; // device rectangle the placed page is clipped to; null for none
};

struct PdfOutputLink
{
    QRectF rect; // device rectangle (points, y down)
    QByteArray uri;
};

struct PdfOutputPage
{
    QSizeF size;
    std::vector<PdfOutputItem> items;
    std::vector<PdfOutputLink> links;
};

} // namespace pdfkit
