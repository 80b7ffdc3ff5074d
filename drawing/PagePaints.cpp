/*
 * Moves paint images between PDF pages and one drawing layer that may span several pages.
 * composeLayer draws the stored paints into the layer; cutIntoPages clips the layer to each page
 * and lets combineImage join the result with the page's earlier paint, after which trimImage cuts
 * away the transparent border. Placement is computed on upright rectangles with y up, which
 * PaintFrame converts from and to the page's rotation, and is flipped just before drawing.
 */
#include "drawing/PagePaints.h"

#include "pdf/view/PageCoords.h"

#include <QPainter>
#include <cmath>

PaintFrame PaintFrame::ofPdf(PdfModel *pdf, qreal scale)
{
    PaintFrame frame;
    // A scale of 0 or below would give empty images, so it falls back to 1.
    frame.scale = scale > 0 ? scale : 1;
    if (pdf) {
        // The lambdas keep the bare pointer, so the model must outlive the frame and its copies.
        frame.toUpright = [pdf](const QRectF &rect, int pageNo) {
            return PageCoords::transPdfRectRotation(rect, pageNo, pdf);
        };
        frame.fromUpright = [pdf](const QRectF &rect, int pageNo) {
            return PageCoords::untransPdfRectRotation(rect, pageNo, pdf);
        };
    } else {
        frame.toUpright = [](const QRectF &rect, int) { return rect; };
        frame.fromUpright = [](const QRectF &rect, int) { return rect; };
    }
    return frame;
}

QVariantMap PagePaints::paint(const QImage &image, const QRectF &pdfRect, int pageNo)
{
    return { { kUiImage, image }, { kPdfRect, pdfRect }, { kPdfPage, pageNo } };
}

bool PagePaints::isPaint(const QVariantMap &paint)
{
    return !paint.value(kUiImage).value<QImage>().isNull() && !paint.value(kPdfRect).toRectF().isEmpty();
}

QRectF PagePaints::flipped(const QRectF &target, double height)
{
    // The flip undoes itself: in height 100, y = 10 with height 20 becomes 70, and 70 becomes 10
    // again.
    return QRectF(target.x(), height - target.y() - target.height(), target.width(), target.height());
}

QImage PagePaints::clipImage(const QImage &image, const QSizeF &layerSize, const QRectF &clip)
{
    const QRectF bounds(QPointF(0, 0), layerSize);
    const QRectF kept = bounds.intersected(clip);
    // With nothing to cut off, the image is returned as it is and no pixels are redrawn.
    if (kept == bounds || image.isNull())
        return image;
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRect(kept);
    // The whole image is drawn under the clip, so the kept part stays in place and the result has
    // the size of the input; the rest stays transparent.
    painter.drawImage(bounds, image);
    return out;
}

QVariantMap PagePaints::combineImage(
    const QVariantMap &earlier, const QVariantMap &current, const PaintFrame &frame)
{
    // Without a usable new paint the earlier one stays untouched, not even trimmed.
    if (!isPaint(current))
        return earlier;
    const QImage newImage = current.value(kUiImage).value<QImage>();
    const int newPage = current.value(kPdfPage).toInt();
    const QRectF c = frame.toUpright(current.value(kPdfRect).toRectF(), newPage);
    // Image points per page unit of the new paint; the joined image takes this density. An image
    // 200 points wide on 100 units gives 2, so a union of 150 by 100 units becomes 300 by 200
    // points.
    const float f = float(newImage.width() / newImage.devicePixelRatio()) / float(c.width());

    const bool hasEarlier = isPaint(earlier);
    QRectF p;
    if (hasEarlier)
        p = frame.toUpright(earlier.value(kPdfRect).toRectF(), earlier.value(kPdfPage).toInt());
    const QRectF u = hasEarlier ? p.united(c) : c;

    float sw = f * float(u.width()), sh = f * float(u.height());
    if (double(sw) * double(sh) > frame.maxArea) {
        // The square root spreads the reduction over both sides and keeps the proportions: an area
        // four times the limit halves each side.
        const float shrink = std::sqrt(sw * sh / float(frame.maxArea));
        sw /= shrink;
        sh /= shrink;
    }
    const QSize pixels(
        qMax(1, int(std::lround(sw * frame.scale))), qMax(1, int(std::lround(sh * frame.scale))));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(frame.scale);
    out.fill(Qt::transparent);
    const auto placed = [&](const QRectF &r) {
        // Position and size are taken as fractions of the union, so the mapping still holds after
        // the shrink above.
        const QRectF upward((r.x() - u.x()) / u.width() * sw, (r.y() - u.y()) / u.height() * sh,
            r.width() / u.width() * sw, r.height() / u.height() * sh);
        return flipped(upward, sh);
    };
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, frame.smooth);
    // In Source mode the new image replaces the earlier one wherever it lies, transparent pixels
    // included. That lets erased strokes disappear; normal blending would let them show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (hasEarlier)
        painter.drawImage(placed(p), earlier.value(kUiImage).value<QImage>());
    painter.drawImage(placed(c), newImage);
    // Ends painting before the image is copied into the result.
    painter.end();
    return trimImage(paint(out, frame.fromUpright(u, newPage), newPage), frame);
}

QVariantMap PagePaints::trimImage(const QVariantMap &source, const PaintFrame &frame)
{
    const QImage image = source.value(kUiImage).value<QImage>();
    if (image.isNull())
        return {};
    // In this format the fourth byte of each pixel is its alpha, whatever the byte order of the
    // machine.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int w = rgba.width(), h = rgba.height();
    const auto drawn = [&](int x, int y) { return rgba.constScanLine(y)[x * 4 + 3] != 0; };
    const auto rowDrawn = [&](int y, int right) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < right; ++x)
            if (line[x * 4 + 3] != 0)
                return true;
        return false;
    };
    // The edges are searched in the order bottom, right, top, left, each scan limited to what the
    // earlier ones left. An image with no drawn pixel ends here with an empty map, so the later
    // scans are sure to meet one.
    int bottom = h;
    while (bottom > 0 && !rowDrawn(bottom - 1, w))
        --bottom;
    if (bottom == 0)
        return {};
    const auto columnDrawn = [&](int x, int top, int end) {
        for (int y = top; y < end; ++y)
            if (drawn(x, y))
                return true;
        return false;
    };
    int right = w;
    while (right > 0 && !columnDrawn(right - 1, 0, bottom))
        --right;
    int top = 0;
    while (top < bottom && !rowDrawn(top, right))
        ++top;
    int left = 0;
    while (left < right && !columnDrawn(left, top, bottom))
        ++left;

    QImage crop = image.copy(left, top, right - left, bottom - top);
    // From here on the image is measured in plain pixels; its size on the page comes from the
    // rectangle alone.
    crop.setDevicePixelRatio(1);
    const int pageNo = source.value(kPdfPage).toInt();
    const QRectF r = frame.toUpright(source.value(kPdfRect).toRectF(), pageNo);
    // Rows count from the top but the rectangle's y points up, so rows cut at the bottom raise y.
    // With h = 100, bottom = 80 and a rectangle 50 high, y grows by 10.
    const QRectF trimmed(r.x() + left * r.width() / w, r.y() + (h - bottom) * r.height() / h,
        r.width() * (right - left) / w, r.height() * (bottom - top) / h);
    return paint(crop, frame.fromUpright(trimmed, pageNo), pageNo);
}

QImage PagePaints::composeLayer(
    const QList<HighlightObject> &objects, const QSizeF &v, const PaintFrame &frame)
{
    QImage layer(qMax(1, int(std::ceil(v.width() * frame.scale))),
        qMax(1, int(std::ceil(v.height() * frame.scale))), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(frame.scale);
    layer.fill(Qt::transparent);
    bool drawn = false;
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, frame.smooth);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const HighlightObject &object : objects) {
        if (!isPaint(object.paintNote))
            continue;
        const QRectF a = frame.toUpright(
            object.paintNote.value(kPdfRect).toRectF(), object.paintNote.value(kPdfPage).toInt());
        const QRectF b = frame.toUpright(object.pdfPaintRect, object.pdfPageNo);
        // Also keeps the divisions below from dividing by zero.
        if (b.isEmpty())
            continue;
        // The object's pdfPaintRect stands for the whole layer, so the paint lands at its relative
        // place in it and may reach beyond the edges, where it is cut off.
        const QRectF upward((a.x() - b.x()) / b.width() * v.width(),
            (a.y() - b.y()) / b.height() * v.height(), a.width() / b.width() * v.width(),
            a.height() / b.height() * v.height());
        painter.drawImage(flipped(upward, v.height()), object.paintNote.value(kUiImage).value<QImage>());
        drawn = true;
    }
    painter.end();
    // A null image tells the caller that no paint was drawn, as opposed to a transparent layer.
    return drawn ? layer : QImage();
}

void PagePaints::cutIntoPages(
    const QImage &layer, const QSizeF &layerSize, QList<HighlightObject> &objects, const PaintFrame &frame)
{
    const QRectF bounds(QPointF(0, 0), layerSize);
    for (HighlightObject &object : objects) {
        // A page the layer does not touch keeps its paint.
        if (!object.pageClipRect.intersects(bounds))
            continue;
        const QVariantMap current
            = paint(clipImage(layer, layerSize, object.pageClipRect), object.pdfPaintRect, object.pdfPageNo);
        // Earlier paint outside pdfPaintRect survives, while inside it the layer wins. If nothing
        // drawn remains, the page's paint becomes an empty map.
        object.paintNote = combineImage(object.paintNote, current, frame);
    }
}
