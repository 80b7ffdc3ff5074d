#pragma once
// One visible page of the drawing editor's layer: the page, the page paint the editor holds for it
// (a dictionary {"uiImage": QImage, "pdf_rect": QRectF in page coordinates, "pdf_page": page}, or
// empty for none), the whole layer in that page's coordinates and the page's area in the layer.
#include <QRectF>
#include <QVariantMap>

struct HighlightObject
{
    int pdfPageNo = 0;
    QVariantMap paintNote;
    QRectF pdfPaintRect;
    QRectF pageClipRect;
};
