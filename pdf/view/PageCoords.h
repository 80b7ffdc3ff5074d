#pragma once
// Conversions between page coordinates (PDF points of the cropped page box, y upwards) and the
// view coordinates of a page view (origin top-left, y downwards, view size = page as displayed),
// plus the page's "screen space" (the displayed page at one point per unit, origin bottom-left)
// used when page pieces are composed into images. These are the only such conversions the system
// uses; page views, the reader, the note line and exporters all call them.
// The page box and rotation are asked of the handle on every call; nothing is cached.
// Rotation 0, 90, 180 or 270 (360 arrives as 0); any other value converts as 270.
// Thread contract: any thread holding a use count of the handle.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class PdfModel;

class PageCoords
{
public:
    static QPointF cvtToView(QPointF point, int pageNo, QSizeF size, PdfModel *pdf);
    static QPointF viewToCvt(QPointF point, int pageNo, QSizeF size, PdfModel *pdf);
    // Both corners converted; origin = the smaller coordinate per axis, size >= 0.
    static QRectF cvtRectToView(QRectF rect, int pageNo, QSizeF size, PdfModel *pdf);
    static QRectF viewRectToCvt(QRectF rect, int pageNo, QSizeF size, PdfModel *pdf);

    // (bw, bh) for rotations 0 and 180, (bh, bw) for 90 and 270.
    static QSizeF getPDFScreenSize(int pageNo, PdfModel *pdf);
    static QRectF transPdfRectRotation(QRectF rect, int pageNo, PdfModel *pdf);
    static QRectF untransPdfRectRotation(QRectF rect, int pageNo, PdfModel *pdf);
    static QPointF transPdfPointRotation(QPointF point, int pageNo, PdfModel *pdf);
    static QPointF untransPdfPointRotation(QPointF point, int pageNo, PdfModel *pdf);

    // The page box (x, y, width, height) the conversions use.
    static QRectF mediaRect(int pageNo, PdfModel *pdf);

private:
    PageCoords() = delete;
};
