#pragma once
// The image geometry of page paints: a drawing layer's picture cut to one page, a page's earlier
// paint merged with a new one, and a paint trimmed to its drawn pixels.
//
// A page paint is {"uiImage": QImage (device pixel ratio = its scale), "pdf_rect": QRectF in PDF
// page coordinates that the image covers exactly, "pdf_page": int}; empty is none. The merge and
// the trim work in the page's upright frame (the page at unit zoom with its rotation applied,
// origin lower left, y up), which `PaintFrame` converts to and from; both answer none when no pixel
// is drawn. A merged paint holds at most `maxArea` square points, its aspect kept.
// Thread contract: reentrant, no state.
#include "drawing/HighlightObject.h"

#include <QImage>
#include <QRectF>
#include <QVariantMap>

#include <functional>

class PdfModel;

struct PaintFrame
{
    // A rectangle of PDF page coordinates into the page's upright frame, and back.
    std::function<QRectF(const QRectF &rect, int pageNo)> toUpright;
    std::function<QRectF(const QRectF &rect, int pageNo)> fromUpright;
    // Pixels per point of the images made.
    qreal scale = 1;
    // Whether images are scaled with smoothing (the page drawing uses the nearest pixel).
    bool smooth = false;
    // 1280 x 720 square points.
    double maxArea = 921600;

    // The frame of a PDF's pages (null: page coordinates as they are, unrotated).
    static PaintFrame ofPdf(PdfModel *pdf, qreal scale);
};

class PagePaints
{
public:
    static inline const QString kUiImage = QStringLiteral("uiImage");
    static inline const QString kPdfRect = QStringLiteral("pdf_rect");
    static inline const QString kPdfPage = QStringLiteral("pdf_page");

    static QVariantMap paint(const QImage &image, const QRectF &pdfRect, int pageNo);
    static bool isPaint(const QVariantMap &paint);

    // The layer's picture with everything outside `clip` (layer points) made transparent; the
    // picture itself when the clip covers the whole layer.
    static QImage clipImage(const QImage &image, const QSizeF &layerSize, const QRectF &clip);
    // The earlier paint (empty: none) with the new one drawn over the union of their rectangles at
    // the new one's resolution, the new one replacing the earlier inside its own rectangle; trimmed.
    // A new paint without picture or rectangle gives the earlier one as it was.
    static QVariantMap combineImage(
        const QVariantMap &earlier, const QVariantMap &current, const PaintFrame &frame);
    // The paint cut to the rectangle of its drawn pixels (alpha not 0), at scale 1.
    static QVariantMap trimImage(const QVariantMap &paint, const PaintFrame &frame);
    // The layer's picture (`layerSize` points) made of the objects' paints, each where its page
    // rectangle lies in the layer; null when no object has a paint.
    static QImage composeLayer(
        const QList<HighlightObject> &objects, const QSizeF &layerSize, const PaintFrame &frame);
    // The layer's picture cut into the objects' pages: each object whose page area meets the layer
    // gets its earlier paint merged with its share; a page wholly outside keeps its paint.
    static void cutIntoPages(const QImage &layer, const QSizeF &layerSize, QList<HighlightObject> &objects,
        const PaintFrame &frame);
    // A picture drawn into `target` (points of a `height`-point context, y up), as the context
    // flipped upward draws it.
    static QRectF flipped(const QRectF &target, double height);
};
